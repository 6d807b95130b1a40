// The program's side of the Wayland window system: the module is loaded when
// a run first connects to a compositor, and its backend handed to the window
// calls.
#include <string>

#include "platform/error_sink.h"
#include "platform/libraries.h"
#include "platform/linux/window_modules.h"
#include "platform/wayland/wayland_module.h"

namespace platform {
namespace {

void ReportFromModule(const char* layer, const char* cause) { ReportError(layer, cause); }

const WaylandModuleCalls* LoadModule() {
  static const WaylandModuleCalls* calls = nullptr;
  static bool tried = false;
  if (tried) return calls;
  tried = true;
  static const WaylandModuleHost host = {ReportFromModule, PostMessage, NotifyWindowDestroyed};
  std::string why;
  calls = LoadModuleCalls<WaylandModuleCalls>(kWaylandModuleFile, kWaylandModuleEntry, &host, kWaylandModuleVersion,
                                              &why);
  if (!calls) ReportError("Wayland", std::string("cannot load ") + kWaylandModuleFile + ": " + why);
  return calls;
}

}  // namespace

bool ConnectWaylandModule(WindowSystem** windows, GlWindowBackend** gl) {
  const WaylandModuleCalls* wayland = LoadModule();
  return wayland && wayland->connect(windows, gl);
}

void DisconnectWaylandModule() {
  if (const WaylandModuleCalls* wayland = LoadModule()) wayland->disconnect();
}

}  // namespace platform
