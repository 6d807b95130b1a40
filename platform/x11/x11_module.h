#pragma once
// The calls between the program and its X11 module (harbor-lights-x11.so),
// which is loaded when a mode first needs the window system. A run that only
// renders offscreen never loads Xlib and GLX, and the GL driver it loads then
// binds its symbols against fewer libraries. No X11 header here.
#include <cstdint>

#include "platform/gl_window_context.h"
#include "platform/window_system.h"

namespace platform {

constexpr int kX11ModuleVersion = 1;
constexpr const char* kX11ModuleEntry = "HarborLightsX11Module";
constexpr const char* kX11ModuleFile = "harbor-lights-x11.so";

// What the program lends the module: the reports and the message queue its
// backend feeds.
struct X11ModuleHost {
  void (*reportError)(const char* layer, const char* cause);
  bool (*postMessage)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
  void (*notifyWindowDestroyed)(WindowHandle window);
};

// What the module offers; `version` is kX11ModuleVersion.
struct X11ModuleCalls {
  int version;
  // Opens the display $DISPLAY names and makes the backend, which stands in
  // for both the window system and WGL; false, the cause reported, when the
  // display cannot be opened.
  bool (*connect)(WindowSystem** windows, GlWindowBackend** gl);
  // Destroys the windows the backend made and closes the display.
  void (*disconnect)();
};

using X11ModuleEntry = const X11ModuleCalls* (*)(const X11ModuleHost* host);

}  // namespace platform
