// Which idle source the session offers, in order of preference: the Wayland
// protocols in a Wayland session, GNOME's idle monitor in a GNOME session of
// either kind, the X server's MIT-SCREEN-SAVER in an X11 session. The X
// server of a Wayland session (Xwayland) sees only its own clients' input,
// so it is never asked there.
#include <unistd.h>

#include <cstdlib>

#include "platform/idle_monitor.h"
#include "platform/linux/idle_sources.h"

namespace platform {
namespace {

IdleMonitorFatal fatalHandler = nullptr;

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

void SetIdleMonitorFatal(IdleMonitorFatal handler) { fatalHandler = handler; }

void IdleMonitorConnectionLost(const char* why) {
  if (fatalHandler) fatalHandler(why);
  _exit(1);
}

IdleMonitorChoice ConnectIdleMonitor() {
  IdleMonitorChoice choice;
  std::string missing;
  auto note = [&](const std::string& why) { missing += (missing.empty() ? "" : "; ") + why; };
  const bool wayland = Set("WAYLAND_DISPLAY");
  if (wayland) {
    IdleSourceConnection c = ConnectWaylandIdleMonitor();
    if (c.monitor) {
      choice.monitor = std::move(c.monitor);
      return choice;
    }
    note(c.why);
  }
  // On X11, first whether another daemon already serves the display.
  IdleSourceConnection x11;
  if (!wayland) {
    x11 = Set("DISPLAY") ? ConnectX11IdleMonitor() : IdleSourceConnection{nullptr, false, "no X display"};
    if (x11.otherDaemon) {
      choice.otherDaemon = true;
      choice.why = x11.why;
      return choice;
    }
  }
  IdleSourceConnection gnome = ConnectMutterIdleMonitor();
  if (gnome.monitor) {
    choice.monitor = std::move(gnome.monitor);
    return choice;
  }
  if (x11.monitor) {
    choice.monitor = std::move(x11.monitor);
    return choice;
  }
  note(gnome.why);
  if (!wayland) note(x11.why);
  choice.why = "no idle source to watch: " + missing;
  return choice;
}

}  // namespace platform
