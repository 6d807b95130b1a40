// The Wayland module's one exported symbol, and its way back to the program:
// the backend's reports and messages go through what the program lends.
#include "platform/error_sink.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_module.h"

namespace platform {
namespace {
const WaylandModuleHost* host = nullptr;
}  // namespace

void ReportError(const std::string& layer, const std::string& cause) {
  if (host) host->reportError(layer.c_str(), cause.c_str());
}

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  return host && host->postMessage(window, message, wParam, lParam);
}

void NotifyWindowDestroyed(WindowHandle window) {
  if (host) host->notifyWindowDestroyed(window);
}

}  // namespace platform

extern "C" __attribute__((visibility("default"))) const platform::WaylandModuleCalls* HarborLightsWaylandModule(
    const platform::WaylandModuleHost* host) {
  static const platform::WaylandModuleCalls calls = {platform::kWaylandModuleVersion, platform::ConnectWayland,
                                                     platform::DisconnectWayland};
  platform::host = host;
  return &calls;
}
