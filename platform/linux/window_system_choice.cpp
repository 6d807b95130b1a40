// ConnectWindowSystem on Linux: the X11 or the Wayland module, as chosen.
#include "platform/window_system_choice.h"

#include <cstdlib>

#include "platform/linux/window_module.h"
#include "platform/wayland/wayland_module.h"
#include "platform/x11/x11_module.h"
#include "platform/window_system.h"

namespace platform {
namespace {

WindowSystemKind forced = WindowSystemKind::kSession;
WindowSystemKind connectedKind = WindowSystemKind::kSession;  // kSession: not connected

const WindowModuleInfo& ModuleFor(WindowSystemKind kind) {
  return kind == WindowSystemKind::kWayland ? kWaylandModule : kX11Module;
}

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
  if (!ConnectWindowModule(ModuleFor(kind), &windows, &gl)) return false;
  UseWindowSystem(windows);
  UseGlWindowBackend(gl);
  connectedKind = kind;
  return true;
}

void DisconnectWindowSystem() {
  if (connectedKind == WindowSystemKind::kSession) return;
  UseWindowSystem(nullptr);
  UseGlWindowBackend(nullptr);
  DisconnectWindowModule(ModuleFor(connectedKind));
  connectedKind = WindowSystemKind::kSession;
}

}  // namespace platform
