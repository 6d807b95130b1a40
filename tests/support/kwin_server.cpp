#include "tests/support/kwin_server.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tests/support/run_command.h"

namespace testing_support {
namespace {

constexpr const char* kInstalledKwin = "/usr/bin/kwin_wayland";
// Debian's python3 with python3-dbus and python3-pil, whatever else is first
// on PATH.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kScreenshotScript = HL_SOURCE_DIR_PATH "/tests/support/kwin_screenshot.py";

}  // namespace

KwinServer::KwinServer() : BusCompositor("kwin") {}

bool KwinServer::Available() {
  return access(kInstalledKwin, X_OK) == 0 && ToolsAvailable("dbus-daemon dbus-send") &&
         RunCommand(std::string(kPython) + " -c 'import dbus, PIL' >/dev/null 2>&1").status == 0;
}

bool KwinServer::Start(int width, int height, int outputs) {
  if (!StartBus()) return false;
  const std::string& folder = RuntimeFolder();
  std::error_code error;
  std::filesystem::create_directory(folder + "/bin", error);
  const std::string kwin = folder + "/bin/kwin_wayland";
  // A plain copy carries no file capability.
  if (!std::filesystem::copy_file(kInstalledKwin, kwin, error)) return false;
  // Up when its socket is there and it serves its screenshots on the bus.
  return StartCompositor(kwin,
                         {"--virtual", "--width", std::to_string(width), "--height", std::to_string(height),
                          "--output-count", std::to_string(outputs), "--socket", WaylandDisplay(), "--no-lockscreen"},
                         {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"}, {"org.kde.KWin"});
}

bool KwinServer::Screenshot(const std::string& output, const std::string& path) const {
  return Run(std::string(kPython) + " '" + kScreenshotScript + "' '" + path + "'" +
             (output.empty() ? "" : " '" + output + "'") + " 2>/dev/null") == 0;
}

}  // namespace testing_support
