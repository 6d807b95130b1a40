#pragma once
// The idle watcher's sources, one per system, each in the folder that owns
// that connection; linux/idle_monitor_choice.cpp picks one.
#include <memory>
#include <string>

#include "platform/idle_monitor.h"

namespace platform {

struct IdleSourceConnection {
  std::unique_ptr<IdleMonitor> monitor;
  bool otherDaemon = false;  // another screen-saver daemon serves the display
  std::string why;           // without a monitor: what is missing
};

// ext-idle-notify-v1, else org_kde_kwin_idle, on $WAYLAND_DISPLAY.
IdleSourceConnection ConnectWaylandIdleMonitor();
// org.gnome.Mutter.IdleMonitor on the session bus.
IdleSourceConnection ConnectMutterIdleMonitor();
// MIT-SCREEN-SAVER on $DISPLAY.
IdleSourceConnection ConnectX11IdleMonitor();

// The session bus's address ($DBUS_SESSION_BUS_ADDRESS, else
// $XDG_RUNTIME_DIR/bus when it exists); empty when there is none.
std::string SessionBusAddress();

// Hands a fatal loss to the watcher's handler, then ends the process.
[[noreturn]] void IdleMonitorConnectionLost(const char* why);

}  // namespace platform
