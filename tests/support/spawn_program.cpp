#include "tests/support/spawn_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::string& errorFile) {
  return ForkExec(program, args, environment, errorFile, false, false);
}

pid_t ForkExec(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, const std::string& errorFile, bool outputToo,
               bool ownGroup) {
  // Everything the child needs is made before the fork: after it, only calls
  // that are safe in a child of a threaded process.
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (ownGroup) setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) {
      dup2(err, 2);
      if (outputToo) dup2(err, 1);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool WaitFor(const std::function<bool()>& condition, double seconds, int pauseMilliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    Pause(pauseMilliseconds);
  }
  return condition();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<pid_t> Children(pid_t parent) {
  std::vector<pid_t> children;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* entry = readdir(dir)) {
      const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
      if (pid <= 0) continue;
      const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int ppid = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z') {
        children.push_back(pid);
      }
    }
    closedir(dir);
  }
  return children;
}

bool Ended(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  return status.empty() || status.find("State:\tZ") != std::string::npos;
}

namespace {

// The sanitizer build's settings reach the program as they reach us.
std::vector<std::string> WithSanitizerOptions(std::vector<std::string> environment) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

}  // namespace

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                               std::vector<std::string> environment, const std::string& errorFile, double deadline)
    : errorFile_(errorFile), deadline_(deadline) {
  pid_ = SpawnProgram(program, args, WithSanitizerOptions(std::move(environment)), errorFile);
}

ProgramProcess::~ProgramProcess() {
  if (pid_ <= 0 || reaped_) return;
  // A saver it ran is not left to the compositor's or the server's end.
  for (pid_t child : Children(pid_)) kill(child, SIGKILL);
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool ProgramProcess::Reap(int options) {
  if (pid_ <= 0) return false;
  if (!reaped_ && waitpid(pid_, &status_, options) == pid_) reaped_ = true;
  return reaped_;
}

int ProgramProcess::Wait(double seconds) {
  if (!WaitFor([&] { return Reap(WNOHANG); }, seconds)) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool ProgramProcess::Running() { return pid_ > 0 && !Reap(WNOHANG); }

void ProgramProcess::Signal(int number) {
  if (pid_ > 0 && !reaped_) kill(pid_, number);
}

pid_t ProgramProcess::FirstChild(double seconds) {
  pid_t child = 0;
  WaitFor(
      [&] {
        const std::vector<pid_t> children = Children(Pid());
        child = children.empty() ? 0 : children[0];
        return child != 0;
      },
      seconds);
  return child;
}

}  // namespace testing_support
