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

#include "tests/support/scratch_folder.h"
#include "tests/support/session_bus.h"

namespace testing_support {

class MutterServer {
 public:
  MutterServer();
  ~MutterServer();
  MutterServer(const MutterServer&) = delete;
  MutterServer& operator=(const MutterServer&) = delete;

  // mutter, dbus-daemon, dbus-send, and python3 with its D-Bus module for
  // Input().
  static bool Available();

  // Starts Mutter with one virtual monitor per entry of `monitors`
  // ("1280x720"), laid out left to right; waits until it accepts clients and
  // serves its D-Bus interfaces.
  bool Start(const std::vector<std::string>& monitors = {"1280x720", "800x600"});
  void Stop();  // SIGTERM, then wait
  void Kill();  // SIGKILL, as if the compositor died

  // The name Mutter gives the monitor with index `index` (0 for the first).
  static std::string MonitorName(int index) { return "Meta-" + std::to_string(index); }

  // The environment a client needs ("NAME=value" each): XDG_RUNTIME_DIR,
  // WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS.
  std::vector<std::string> ClientEnvironment() const;
  // The same as one command-line prefix: "XDG_RUNTIME_DIR='…' …".
  std::string Environment() const;
  // Runs `command` with that environment; its status and standard output.
  int Run(const std::string& command, std::string* output = nullptr) const;
  // Input through a remote-desktop session that lasts while `steps` run:
  // "key 57", "button 272", "motion 40 0", "sleep 300", separated by spaces
  // (see mutter_input.py). True when Mutter took them all.
  bool Input(const std::string& steps) const;
  // Only the monitors named (MonitorName) on, left to right in that order;
  // the others off, their wl_output gone as if unplugged (see
  // mutter_monitors.py). True when Mutter applied it.
  bool EnableMonitors(const std::vector<std::string>& names) const;

  pid_t Pid() const { return pid_; }
  const std::string& RuntimeFolder() const { return folder_.Path(); }
  const std::string& BusAddress() const { return bus_.Address(); }
  std::string WaylandDisplay() const { return "wayland-1"; }
  std::string LogFile() const { return folder_.File("mutter.log"); }

 private:
  ScratchFolder folder_;
  SessionBus bus_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
