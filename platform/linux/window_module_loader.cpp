// The program's side of the window-system modules: loading one, asking it for
// its calls, and connecting or disconnecting its backend.
#include <map>
#include <string>

#include "platform/error_sink.h"
#include "platform/libraries.h"
#include "platform/linux/window_module.h"

namespace platform {
namespace {

void ReportFromModule(const char* layer, const char* cause) { ReportError(layer, cause); }

const WindowModuleCalls* LoadWindowModule(const WindowModuleInfo& module) {
  static const WindowModuleHost host = {ReportFromModule, PostMessage, NotifyWindowDestroyed};
  std::string why;
  const WindowModuleCalls* calls =
      LoadModuleCalls<WindowModuleCalls>(module.file, module.entry, &host, module.version, &why);
  if (!calls) ReportError(module.layer, std::string("cannot load ") + module.file + ": " + why);
  return calls;
}

// Each module is looked for once: a run that cannot load it says so once.
const WindowModuleCalls* Module(const WindowModuleInfo& module) {
  static std::map<std::string, const WindowModuleCalls*> loaded;
  const auto found = loaded.find(module.file);
  if (found != loaded.end()) return found->second;
  return loaded[module.file] = LoadWindowModule(module);
}

}  // namespace

bool ConnectWindowModule(const WindowModuleInfo& module, WindowSystem** windows, GlWindowBackend** gl) {
  const WindowModuleCalls* calls = Module(module);
  return calls && calls->connect(windows, gl);
}

void DisconnectWindowModule(const WindowModuleInfo& module) {
  if (const WindowModuleCalls* calls = Module(module)) calls->disconnect();
}

}  // namespace platform
