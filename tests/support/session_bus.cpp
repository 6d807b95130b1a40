#include "tests/support/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/run_command.h"
#include "tests/support/spawn_program.h"

namespace testing_support {
namespace {

// A session bus that lets everyone talk and own names, as the standard
// session configuration does, without its service folders: a name no one
// owns stays unowned instead of starting a desktop service.
std::string Configuration(const std::string& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

}  // namespace

SessionBus::~SessionBus() { Stop(); }

bool SessionBus::Start(const std::string& folder) {
  const std::string config = folder + "/bus.conf";
  {
    std::ofstream out(config);
    out << Configuration(folder + "/bus");
    if (!out.flush()) return false;
  }
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string configArg = "--config-file=" + config;
  const std::string printArg = "--print-address=" + std::to_string(fds[1]);
  pid_ = fork();
  if (pid_ < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid_ == 0) {
    close(fds[0]);
    setpgid(0, 0);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", "--nosyslog", configArg.c_str(),
           printArg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // The daemon prints its address once it listens.
  std::string address;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (poll(&p, 1, 200) > 0) {
      char c;
      if (read(fds[0], &c, 1) <= 0 || c == '\n') break;
      address += c;
    }
  }
  close(fds[0]);
  if (address.empty()) {
    Stop();
    return false;
  }
  address_ = address;
  return true;
}

void SessionBus::Stop() {
  StopProcessGroup(&pid_, 2000);
  address_.clear();
}

bool SessionBus::HasOwner(const std::string& name) const {
  if (address_.empty()) return false;
  std::string reply;
  const int status = RunCommand("dbus-send --bus='" + address_ +
                                    "' --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                                    "org.freedesktop.DBus.NameHasOwner string:'" +
                                    name + "' 2>/dev/null",
                                &reply);
  return status == 0 && reply.find("boolean true") != std::string::npos;
}

pid_t StartCompositorProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment, const std::string& logFile) {
  // Its own process group: Stop reaches whatever it starts, and a signal for
  // the test's group leaves it alone.
  return ForkExec(program, args, environment, logFile, true, true);
}

void StopProcessGroup(pid_t* pid, int graceMilliseconds) {
  if (*pid <= 0) return;
  if (graceMilliseconds > 0) kill(-*pid, SIGTERM);
  for (int waited = 0; waited < graceMilliseconds; waited += 20) {
    // Not reaped yet (WNOWAIT): while it stays a zombie its group id cannot
    // be taken by another process, so the SIGKILL below reaches only what it
    // started and left behind.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(*pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == *pid) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-*pid, SIGKILL);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

std::string CommandLineEnvironment(const std::vector<std::string>& environment) {
  std::string line;
  for (const std::string& variable : environment) {
    const size_t equals = variable.find('=');
    line += (line.empty() ? "" : " ") + variable.substr(0, equals + 1) + "'" + variable.substr(equals + 1) + "'";
  }
  return line;
}

BusCompositor::BusCompositor(const std::string& tag) : tag_(tag), folder_(tag) {}

BusCompositor::~BusCompositor() { Stop(); }

bool BusCompositor::StartBus() {
  const std::string& folder = folder_.Path();
  if (folder.empty() || chmod(folder.c_str(), 0700) != 0) return false;
  return bus_.Start(folder);
}

bool BusCompositor::StartCompositor(const std::string& program, const std::vector<std::string>& args,
                                    const std::vector<std::string>& extraEnvironment,
                                    const std::vector<std::string>& busNames) {
  const std::string& folder = folder_.Path();
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder,
                                          "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address(), "LANG=C.UTF-8"};
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  pid_ = StartCompositorProcess(program, args, environment, LogFile());
  if (pid_ < 0) return false;
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    struct stat info {};
    bool up = stat((folder + "/" + WaylandDisplay()).c_str(), &info) == 0;
    for (const std::string& name : busNames) up = up && bus_.HasOwner(name);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Stop();
  return false;
}

void BusCompositor::Stop() {
  StopProcessGroup(&pid_, 5000);
  bus_.Stop();
}

void BusCompositor::Kill() {
  StopProcessGroup(&pid_, 0);
  bus_.Stop();
}

std::vector<std::string> BusCompositor::ClientEnvironment() const {
  return {"XDG_RUNTIME_DIR=" + folder_.Path(), "WAYLAND_DISPLAY=" + WaylandDisplay(),
          "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address()};
}

std::string BusCompositor::Environment() const { return CommandLineEnvironment(ClientEnvironment()); }

int BusCompositor::Run(const std::string& command, std::string* output) const {
  std::string ignored;
  return RunCommand("env " + Environment() + " " + command, output ? output : &ignored);
}

}  // namespace testing_support
