#include "tests/support/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/run_command.h"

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
  // Made before the fork: after it, only calls that are safe in a child of a
  // threaded process.
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Its own process group: Stop reaches whatever it starts, and a signal
    // for the test's group leaves it alone.
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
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

}  // namespace testing_support
