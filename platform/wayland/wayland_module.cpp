// The Wayland module's one exported symbol.
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_module.h"

extern "C" __attribute__((visibility("default"))) const platform::WindowModuleCalls* HarborLightsWaylandModule(
    const platform::WindowModuleHost* host) {
  static const platform::WindowModuleCalls calls = {platform::kWaylandModule.version, platform::ConnectWayland,
                                                    platform::DisconnectWayland};
  platform::LendModuleHost(host);
  return &calls;
}
