// The X11 module's one exported symbol.
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_module.h"

extern "C" __attribute__((visibility("default"))) const platform::WindowModuleCalls* HarborLightsX11Module(
    const platform::WindowModuleHost* host) {
  static const platform::WindowModuleCalls calls = {platform::kX11Module.version, platform::ConnectX11,
                                                    platform::DisconnectX11};
  platform::LendModuleHost(host);
  return &calls;
}
