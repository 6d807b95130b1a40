#pragma once
// A private headless Mutter for one test, with virtual monitors Meta-0,
// Meta-1, … of the given sizes, on a runtime folder of its own (mode 0700)
// and a session bus of its own, where its D-Bus interfaces answer: the idle
// monitor (org.gnome.Mutter.IdleMonitor), the remote-desktop interface
// through which Input() makes keys and pointer motion, and the display
// configuration through which EnableMonitors() unplugs and plugs monitors. No layer-shell; no
// input devices until Input() runs. It runs as root, as the test does.
// Stopped by the destructor.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/session_bus.h"

namespace testing_support {

class MutterServer : public BusCompositor {
 public:
  MutterServer();

  // mutter, dbus-daemon, dbus-send, and python3 with its D-Bus module for
  // Input().
  static bool Available();

  // Starts Mutter with one virtual monitor per entry of `monitors`
  // ("1280x720"), laid out left to right; waits until it accepts clients and
  // serves its D-Bus interfaces.
  bool Start(const std::vector<std::string>& monitors = {"1280x720", "800x600"});

  // The name Mutter gives the monitor with index `index` (0 for the first).
  static std::string MonitorName(int index) { return "Meta-" + std::to_string(index); }

  // Input through a remote-desktop session that lasts while `steps` run:
  // "key 57", "button 272", "motion 40 0", "sleep 300", separated by spaces
  // (see mutter_input.py). True when Mutter took them all.
  bool Input(const std::string& steps) const;
  // Only the monitors named (MonitorName) on, left to right in that order;
  // the others off, their wl_output gone as if unplugged (see
  // mutter_monitors.py). True when Mutter applied it.
  bool EnableMonitors(const std::vector<std::string>& names) const;
};

}  // namespace testing_support
