#include "tests/support/mutter_server.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/run_command.h"

namespace testing_support {
namespace {

// Debian's python3 with python3-dbus, whatever else is first on PATH.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kInputScript = HL_SOURCE_DIR_PATH "/tests/support/mutter_input.py";
constexpr const char* kMonitorScript = HL_SOURCE_DIR_PATH "/tests/support/mutter_monitors.py";

}  // namespace

MutterServer::MutterServer() : folder_("mutter") {}

MutterServer::~MutterServer() { Stop(); }

bool MutterServer::Available() {
  return ToolsAvailable("mutter dbus-daemon dbus-send") &&
         RunCommand(std::string(kPython) + " -c 'import dbus' >/dev/null 2>&1").status == 0;
}

bool MutterServer::Start(const std::vector<std::string>& monitors) {
  const std::string& folder = folder_.Path();
  if (folder.empty() || chmod(folder.c_str(), 0700) != 0) return false;
  if (!bus_.Start(folder)) return false;
  std::vector<std::string> args = {"--headless", "--wayland", "--no-x11", "--wayland-display", WaylandDisplay()};
  for (const std::string& monitor : monitors) {
    args.push_back("--virtual-monitor");
    args.push_back(monitor);
  }
  std::string mutter;
  if (RunCommand("command -v mutter", &mutter) != 0) return false;
  while (!mutter.empty() && mutter.back() == '\n') mutter.pop_back();
  pid_ = StartCompositorProcess(mutter, args,
                                {"PATH=/usr/bin:/bin", "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder,
                                 "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address(), "LANG=C.UTF-8"},
                                LogFile());
  if (pid_ < 0) return false;
  // Up when its socket is there and its interfaces are on the bus (the
  // remote-desktop one comes last of those the tests use).
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    struct stat info {};
    if (stat((folder + "/" + WaylandDisplay()).c_str(), &info) == 0 &&
        bus_.HasOwner("org.gnome.Mutter.IdleMonitor") && bus_.HasOwner("org.gnome.Mutter.RemoteDesktop")) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Stop();
  return false;
}

void MutterServer::Stop() {
  StopProcessGroup(&pid_, 5000);
  bus_.Stop();
}

void MutterServer::Kill() {
  StopProcessGroup(&pid_, 0);
  bus_.Stop();
}

std::vector<std::string> MutterServer::ClientEnvironment() const {
  return {"XDG_RUNTIME_DIR=" + folder_.Path(), "WAYLAND_DISPLAY=" + WaylandDisplay(),
          "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address()};
}

std::string MutterServer::Environment() const { return CommandLineEnvironment(ClientEnvironment()); }

int MutterServer::Run(const std::string& command, std::string* output) const {
  std::string ignored;
  return RunCommand("env " + Environment() + " " + command, output ? output : &ignored);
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
