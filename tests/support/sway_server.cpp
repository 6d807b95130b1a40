#include "tests/support/sway_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/run_command.h"

namespace testing_support {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The IPC socket sway makes in its runtime folder: sway-ipc.<uid>.<pid>.sock.
std::string IpcSocket(const std::string& folder) {
  std::string found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.rfind("sway-ipc.", 0) == 0) found = folder + "/" + name;
    }
    closedir(dir);
  }
  return found;
}

}  // namespace

SwayServer::SwayServer() : folder_("sway") {}

SwayServer::~SwayServer() { Stop(); }

bool SwayServer::Available() { return ToolsAvailable("sway swaymsg grim wtype setpriv"); }

bool SwayServer::Start(const std::string& mode, const std::string& extraConfig) {
  const std::string& folder = folder_.Path();
  if (folder.empty()) return false;
  if (!folder_.Write("sway.conf", "output HEADLESS-1 mode " + mode + "\ndefault_border none\n" + extraConfig + "\n")) {
    return false;
  }
  if (chown(folder.c_str(), kNobody, kNoGroup) != 0 || chmod(folder.c_str(), 0700) != 0) return false;
  const std::string config = folder_.File("sway.conf");
  const std::string log = folder_.File("sway.log");
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    setpgid(0, 0);
    const std::string home = "HOME=" + folder, runtime = "XDG_RUNTIME_DIR=" + folder;
    // The log goes to a file nobody may write: opened before the switch.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "-i",
           "PATH=/usr/bin:/bin", home.c_str(), runtime.c_str(), "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
           "WLR_LIBINPUT_NO_DEVICES=1", "WLR_HEADLESS_OUTPUTS=1", "sway", "-c", config.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    struct stat info {};
    if (stat((folder + "/wayland-1").c_str(), &info) == 0 && !IpcSocket(folder).empty() &&
        Message("-t get_outputs")) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Stop();
  return false;
}

void SwayServer::Stop() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Kill();
}

void SwayServer::Kill() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string SwayServer::Environment() const {
  return "XDG_RUNTIME_DIR='" + folder_.Path() + "' WAYLAND_DISPLAY=wayland-1 SWAYSOCK='" +
         IpcSocket(folder_.Path()) + "'";
}

int SwayServer::Run(const std::string& command, std::string* output) const {
  std::string ignored;
  return RunCommand("env " + Environment() + " " + command, output ? output : &ignored);
}

bool SwayServer::Message(const std::string& arguments, std::string* output) const {
  return Run("swaymsg " + arguments + " 2>/dev/null", output) == 0;
}

bool SwayServer::Screenshot(const std::string& output, const std::string& path) const {
  return Run("grim -o " + output + " '" + path + "' 2>/dev/null") == 0;
}

}  // namespace testing_support
