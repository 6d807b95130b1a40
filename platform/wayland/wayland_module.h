#pragma once
// The calls between the program and its Wayland module
// (harbor-lights-wayland.so), loaded when a mode needs the window system and
// the session is a Wayland one. Same shape as the X11 module's calls; no
// Wayland header here.
#include <cstdint>

#include "platform/gl_window_context.h"
#include "platform/window_system.h"

namespace platform {

constexpr int kWaylandModuleVersion = 1;
constexpr const char* kWaylandModuleEntry = "HarborLightsWaylandModule";
constexpr const char* kWaylandModuleFile = "harbor-lights-wayland.so";

struct WaylandModuleHost {
  void (*reportError)(const char* layer, const char* cause);
  bool (*postMessage)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
  void (*notifyWindowDestroyed)(WindowHandle window);
};

struct WaylandModuleCalls {
  int version;
  // Connects to the compositor $WAYLAND_DISPLAY names and makes the backend;
  // false, the cause reported, when there is none.
  bool (*connect)(WindowSystem** windows, GlWindowBackend** gl);
  void (*disconnect)();
};

using WaylandModuleEntry = const WaylandModuleCalls* (*)(const WaylandModuleHost* host);

}  // namespace platform
