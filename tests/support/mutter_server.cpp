#include "tests/support/mutter_server.h"

#include "tests/support/run_command.h"

namespace testing_support {
namespace {

// Debian's python3 with python3-dbus, whatever else is first on PATH.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kInputScript = HL_SOURCE_DIR_PATH "/tests/support/mutter_input.py";
constexpr const char* kMonitorScript = HL_SOURCE_DIR_PATH "/tests/support/mutter_monitors.py";

}  // namespace

MutterServer::MutterServer() : BusCompositor("mutter") {}

bool MutterServer::Available() {
  return ToolsAvailable("mutter dbus-daemon dbus-send") &&
         RunCommand(std::string(kPython) + " -c 'import dbus' >/dev/null 2>&1").status == 0;
}

bool MutterServer::Start(const std::vector<std::string>& monitors) {
  if (!StartBus()) return false;
  std::vector<std::string> args = {"--headless", "--wayland", "--no-x11", "--wayland-display", WaylandDisplay()};
  for (const std::string& monitor : monitors) {
    args.push_back("--virtual-monitor");
    args.push_back(monitor);
  }
  std::string mutter;
  if (RunCommand("command -v mutter", &mutter) != 0) return false;
  while (!mutter.empty() && mutter.back() == '\n') mutter.pop_back();
  // Up when its socket is there and its interfaces are on the bus (the
  // remote-desktop one comes last of those the tests use).
  return StartCompositor(mutter, args, {}, {"org.gnome.Mutter.IdleMonitor", "org.gnome.Mutter.RemoteDesktop"});
}

bool MutterServer::Input(const std::string& steps) const {
  return Run(std::string(kPython) + " '" + kInputScript + "' " + steps + " >/dev/null 2>&1") == 0;
}

bool MutterServer::EnableMonitors(const std::vector<std::string>& names) const {
  std::string arguments;
  for (const std::string& name : names) arguments += " '" + name + "'";
  return Run(std::string(kPython) + " '" + kMonitorScript + "'" + arguments + " >/dev/null 2>&1") == 0;
}

}  // namespace testing_support
