#pragma once
// The calls between the program and a window-system module (the X11 one,
// harbor-lights-x11.so, or the Wayland one, harbor-lights-wayland.so). A
// module is loaded when a mode first needs its window system, so a run that
// only renders offscreen loads neither, and the GL driver then binds its
// symbols against fewer libraries. No window-system header here.
#include <cstdint>

#include "platform/gl_window_context.h"
#include "platform/window_system.h"

namespace platform {

// What the program lends a module: the reports and the message queue its
// backend feeds.
struct WindowModuleHost {
  void (*reportError)(const char* layer, const char* cause);
  bool (*postMessage)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
  void (*notifyWindowDestroyed)(WindowHandle window);
};

// What a module offers; `version` is its WindowModuleInfo's.
struct WindowModuleCalls {
  int version;
  // Connects to the display or compositor the environment names and makes
  // the backend, which stands in for both the window system and WGL; false,
  // the cause reported, when there is none.
  bool (*connect)(WindowSystem** windows, GlWindowBackend** gl);
  // Destroys the windows the backend made and closes the connection.
  void (*disconnect)();
};

using WindowModuleEntry = const WindowModuleCalls* (*)(const WindowModuleHost* host);

// A module's name in reports, its file, its one exported symbol and the
// version of these calls it must offer.
struct WindowModuleInfo {
  const char* layer;
  const char* file;
  const char* entry;
  int version;
};

// The module's side: keeps what the program lends, for the reports and
// messages of the backend (window_module_host.cpp, linked into each module).
void LendModuleHost(const WindowModuleHost* host);

// The program's side: loads the module at the first call (once, whether or
// not it loads; one line reported when it cannot be loaded or offers another
// version) and connects its backend, or disconnects it.
bool ConnectWindowModule(const WindowModuleInfo& module, WindowSystem** windows, GlWindowBackend** gl);
void DisconnectWindowModule(const WindowModuleInfo& module);

}  // namespace platform
