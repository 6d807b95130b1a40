#pragma once
// The program's side of the window-system modules: each loader loads its
// module at the first call and hands back the backend it makes.
#include "platform/gl_window_context.h"
#include "platform/window_system.h"

namespace platform {

bool ConnectX11Module(WindowSystem** windows, GlWindowBackend** gl);
void DisconnectX11Module();
bool ConnectWaylandModule(WindowSystem** windows, GlWindowBackend** gl);
void DisconnectWaylandModule();

}  // namespace platform
