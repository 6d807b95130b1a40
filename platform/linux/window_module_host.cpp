// A window-system module's way back to the program: the backend's reports
// and messages go through what the program lends.
#include "platform/error_sink.h"
#include "platform/linux/window_module.h"

namespace platform {
namespace {
const WindowModuleHost* host = nullptr;
}  // namespace

void LendModuleHost(const WindowModuleHost* lent) { host = lent; }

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
