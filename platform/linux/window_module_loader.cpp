// The program's side of the window-system modules: loading one and asking it
// for its calls.
#include <string>

#include "platform/error_sink.h"
#include "platform/libraries.h"
#include "platform/linux/window_module.h"

namespace platform {
namespace {

void ReportFromModule(const char* layer, const char* cause) { ReportError(layer, cause); }

}  // namespace

const WindowModuleCalls* LoadWindowModule(const WindowModuleInfo& module) {
  static const WindowModuleHost host = {ReportFromModule, PostMessage, NotifyWindowDestroyed};
  std::string why;
  const WindowModuleCalls* calls =
      LoadModuleCalls<WindowModuleCalls>(module.file, module.entry, &host, module.version, &why);
  if (!calls) ReportError(module.layer, std::string("cannot load ") + module.file + ": " + why);
  return calls;
}

}  // namespace platform
