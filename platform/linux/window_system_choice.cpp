// ConnectWindowSystem on Linux: the X11 or the Wayland module, as chosen.
#include "platform/window_system_choice.h"

#include <cstdlib>

#include "platform/linux/window_modules.h"
#include "platform/window_system.h"

namespace platform {
namespace {

WindowSystemKind forced = WindowSystemKind::kSession;
WindowSystemKind connectedKind = WindowSystemKind::kSession;  // kSession: not connected

}  // namespace

void ChooseWindowSystem(WindowSystemKind kind) { forced = kind; }

WindowSystemKind ChosenWindowSystem() {
  if (forced != WindowSystemKind::kSession) return forced;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland ? WindowSystemKind::kWayland : WindowSystemKind::kX11;
}

bool ConnectWindowSystem() {
  if (connectedKind != WindowSystemKind::kSession) return true;
  const WindowSystemKind kind = ChosenWindowSystem();
  WindowSystem* windows = nullptr;
  GlWindowBackend* gl = nullptr;
  const bool connected = kind == WindowSystemKind::kWayland ? ConnectWaylandModule(&windows, &gl)
                                                            : ConnectX11Module(&windows, &gl);
  if (!connected) return false;
  UseWindowSystem(windows);
  UseGlWindowBackend(gl);
  connectedKind = kind;
  return true;
}

void DisconnectWindowSystem() {
  if (connectedKind == WindowSystemKind::kSession) return;
  UseWindowSystem(nullptr);
  UseGlWindowBackend(nullptr);
  if (connectedKind == WindowSystemKind::kWayland) {
    DisconnectWaylandModule();
  } else {
    DisconnectX11Module();
  }
  connectedKind = WindowSystemKind::kSession;
}

}  // namespace platform
