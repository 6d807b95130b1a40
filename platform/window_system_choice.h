#pragma once
// Which window system a Linux run connects to. A session is a Wayland one
// when $WAYLAND_DISPLAY names a compositor, an X11 one otherwise; the entry
// point may force either, and the modes that draw on a window another program
// names (an X window id) always take X11.
namespace platform {

enum class WindowSystemKind {
  kSession,  // as the session is: Wayland when $WAYLAND_DISPLAY is set, else X11
  kX11,
  kWayland,
};

// Before the first ConnectWindowSystem; kSession undoes a choice.
void ChooseWindowSystem(WindowSystemKind kind);

// What ConnectWindowSystem will connect to (kX11 or kWayland), read from the
// environment when nothing was forced.
WindowSystemKind ChosenWindowSystem();

}  // namespace platform
