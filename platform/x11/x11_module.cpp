// The X11 module's one exported symbol, and its way back to the program: the
// backend's reports and messages go through what the program lends.
#include "platform/error_sink.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_module.h"

namespace platform {
namespace {
const X11ModuleHost* host = nullptr;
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

extern "C" __attribute__((visibility("default"))) const platform::X11ModuleCalls* HarborLightsX11Module(
    const platform::X11ModuleHost* host) {
  static const platform::X11ModuleCalls calls = {platform::kX11ModuleVersion, platform::ConnectX11,
                                                 platform::DisconnectX11};
  platform::host = host;
  return &calls;
}
