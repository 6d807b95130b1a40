#pragma once
// The X11 module (harbor-lights-x11.so): its name, file and entry for the
// calls of platform/linux/window_module.h. No X11 header here.
#include "platform/linux/window_module.h"

namespace platform {

constexpr WindowModuleInfo kX11Module = {"X11", "harbor-lights-x11.so", "HarborLightsX11Module", 1};

}  // namespace platform
