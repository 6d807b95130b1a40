#include "tests/support/kwin_server.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "tests/support/run_command.h"

namespace testing_support {
namespace {

constexpr const char* kInstalledKwin = "/usr/bin/kwin_wayland";
// Debian's python3 with python3-dbus and python3-pil, whatever else is first
// on PATH.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kScreenshotScript = HL_SOURCE_DIR_PATH "/tests/support/kwin_screenshot.py";

}  // namespace

KwinServer::KwinServer() : folder_("kwin") {}

KwinServer::~KwinServer() { Stop(); }

bool KwinServer::Available() {
  return access(kInstalledKwin, X_OK) == 0 && ToolsAvailable("dbus-daemon dbus-send") &&
         RunCommand(std::string(kPython) + " -c 'import dbus, PIL' >/dev/null 2>&1").status == 0;
}

bool KwinServer::Start(int width, int height, int outputs) {
  const std::string& folder = folder_.Path();
  if (folder.empty() || chmod(folder.c_str(), 0700) != 0) return false;
  std::error_code error;
  std::filesystem::create_directory(folder + "/bin", error);
  const std::string kwin = folder + "/bin/kwin_wayland";
  // A plain copy carries no file capability.
  if (!std::filesystem::copy_file(kInstalledKwin, kwin, error)) return false;
  if (!bus_.Start(folder)) return false;
  pid_ = StartCompositorProcess(kwin,
                                {"--virtual", "--width", std::to_string(width), "--height", std::to_string(height),
                                 "--output-count", std::to_string(outputs), "--socket", WaylandDisplay(),
                                 "--no-lockscreen"},
                                {"PATH=/usr/bin:/bin", "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder,
                                 "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address(), "LANG=C.UTF-8",
                                 "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"},
                                LogFile());
  if (pid_ < 0) return false;
  // Up when its socket is there and it serves its screenshots on the bus.
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    struct stat info {};
    if (stat((folder + "/" + WaylandDisplay()).c_str(), &info) == 0 && bus_.HasOwner("org.kde.KWin")) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Stop();
  return false;
}

void KwinServer::Stop() {
  StopProcessGroup(&pid_, 5000);
  bus_.Stop();
}

void KwinServer::Kill() {
  StopProcessGroup(&pid_, 0);
  bus_.Stop();
}

std::vector<std::string> KwinServer::ClientEnvironment() const {
  return {"XDG_RUNTIME_DIR=" + folder_.Path(), "WAYLAND_DISPLAY=" + WaylandDisplay(),
          "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address()};
}

std::string KwinServer::Environment() const { return CommandLineEnvironment(ClientEnvironment()); }

int KwinServer::Run(const std::string& command, std::string* output) const {
  std::string ignored;
  return RunCommand("env " + Environment() + " " + command, output ? output : &ignored);
}

bool KwinServer::Screenshot(const std::string& output, const std::string& path) const {
  return Run(std::string(kPython) + " '" + kScreenshotScript + "' '" + path + "'" +
             (output.empty() ? "" : " '" + output + "'") + " 2>/dev/null") == 0;
}

}  // namespace testing_support
