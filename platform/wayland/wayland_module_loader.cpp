// The program's side of the Wayland window system: the module is loaded when
// a run first connects to a compositor, and its backend handed to the window
// calls.
#include "platform/linux/window_modules.h"
#include "platform/wayland/wayland_module.h"

namespace platform {
namespace {

const WindowModuleCalls* Module() {
  static const WindowModuleCalls* const calls = LoadWindowModule(kWaylandModule);
  return calls;
}

}  // namespace

bool ConnectWaylandModule(WindowSystem** windows, GlWindowBackend** gl) {
  const WindowModuleCalls* wayland = Module();
  return wayland && wayland->connect(windows, gl);
}

void DisconnectWaylandModule() {
  if (const WindowModuleCalls* wayland = Module()) wayland->disconnect();
}

}  // namespace platform
