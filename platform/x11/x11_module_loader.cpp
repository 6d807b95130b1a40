// The program's side of the X11 window system: the module is loaded when a
// run first connects to X11, and its backend handed to the window calls.
#include <string>

#include "platform/error_sink.h"
#include "platform/libraries.h"
#include "platform/linux/window_modules.h"
#include "platform/x11/x11_module.h"

namespace platform {
namespace {

void ReportFromModule(const char* layer, const char* cause) { ReportError(layer, cause); }

const X11ModuleCalls* LoadModule() {
  static const X11ModuleCalls* calls = nullptr;
  static bool tried = false;
  if (tried) return calls;
  tried = true;
  static const X11ModuleHost host = {ReportFromModule, PostMessage, NotifyWindowDestroyed};
  std::string why;
  calls = LoadModuleCalls<X11ModuleCalls>(kX11ModuleFile, kX11ModuleEntry, &host, kX11ModuleVersion, &why);
  if (!calls) ReportError("X11", std::string("cannot load ") + kX11ModuleFile + ": " + why);
  return calls;
}

}  // namespace

bool ConnectX11Module(WindowSystem** windows, GlWindowBackend** gl) {
  const X11ModuleCalls* x11 = LoadModule();
  return x11 && x11->connect(windows, gl);
}

void DisconnectX11Module() {
  if (const X11ModuleCalls* x11 = LoadModule()) x11->disconnect();
}

}  // namespace platform
