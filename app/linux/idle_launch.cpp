#include "app/linux/idle_launch.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/libraries.h"

namespace hl {
namespace {

constexpr const char* kWatcherProgram = "harbor-lights-idle";

// As the modules are found: an installed program runs only the installed
// watcher; one that runs elsewhere (the build tree, a copy) the one beside
// itself first.
std::vector<std::string> WatcherCandidates() {
  const std::string installed = std::string(HL_MODULE_INSTALL_DIR) + "/" + kWatcherProgram;
  const std::string directory = platform::ProgramDirectory();
  if (directory == HL_PROGRAM_INSTALL_DIR) return {installed};
  return {directory + "/" + kWatcherProgram, installed};
}

std::string ThisProgram() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::vector<std::string> IdleWatcherArguments(const std::string& program, const LongOptions& options) {
  return {kWatcherProgram, program, std::to_string(options.idleAfterSeconds), options.sessionStart ? "1" : "0"};
}

int ExecIdleWatcher(const LongOptions& options) {
  const std::string program = ThisProgram();
  if (program.empty()) {
    std::fprintf(stderr, "harbor-lights: --idle cannot find its own program file\n");
    return 1;
  }
  const std::vector<std::string> args = IdleWatcherArguments(program, options);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string reason = "not found";
  for (const std::string& candidate : WatcherCandidates()) {
    execv(candidate.c_str(), argv.data());
    if (errno != ENOENT) reason = candidate + ": " + std::strerror(errno);
  }
  std::fprintf(stderr, "harbor-lights: cannot run the idle watcher %s (%s)\n", kWatcherProgram, reason.c_str());
  return 1;
}

}  // namespace hl
