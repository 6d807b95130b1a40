// The program's side of the X11 window system: the module is loaded when a
// run first connects to X11, and its backend handed to the window calls.
#include "platform/linux/window_modules.h"
#include "platform/x11/x11_module.h"

namespace platform {
namespace {

const WindowModuleCalls* Module() {
  static const WindowModuleCalls* const calls = LoadWindowModule(kX11Module);
  return calls;
}

}  // namespace

bool ConnectX11Module(WindowSystem** windows, GlWindowBackend** gl) {
  const WindowModuleCalls* x11 = Module();
  return x11 && x11->connect(windows, gl);
}

void DisconnectX11Module() {
  if (const WindowModuleCalls* x11 = Module()) x11->disconnect();
}

}  // namespace platform
