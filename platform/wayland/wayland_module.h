#pragma once
// The Wayland module (harbor-lights-wayland.so), loaded instead of the X11 one
// when the session is a Wayland one: its name, file and entry for the calls of
// platform/linux/window_module.h. No Wayland header here.
#include "platform/linux/window_module.h"

namespace platform {

constexpr WindowModuleInfo kWaylandModule = {"Wayland", "harbor-lights-wayland.so", "HarborLightsWaylandModule", 1};

}  // namespace platform
