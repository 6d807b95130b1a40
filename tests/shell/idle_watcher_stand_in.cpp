// Stands in for the idle watcher in the dialog's tests: takes the session's
// watcher lock as the watcher does, appends one line to $HL_STAND_IN_REPORT
// telling how it was started, and waits for SIGTERM (which ends it). A second
// one, finding the lock held, notes that and ends.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/linux/idle_watcher_lock.h"

namespace {

std::string Link(const char* path) {
  char target[PATH_MAX];
  const ssize_t n = readlink(path, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
}

}  // namespace

int main(int argc, char** argv) {
  const platform::IdleWatcherLock lock = platform::TakeIdleWatcherLock();
  std::string line = "pid=" + std::to_string(getpid()) +
                     " lock=" + (lock == platform::IdleWatcherLock::kTaken ? "taken" : "not-taken") +
                     " sid=" + std::to_string(getsid(0)) + " stdin=" + Link("/proc/self/fd/0") +
                     " stdout=" + Link("/proc/self/fd/1") + " args=";
  for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
  line += "\n";
  if (const char* report = std::getenv("HL_STAND_IN_REPORT")) {
    const int fd = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (write(fd, line.data(), line.size()) < 0) return 4;
      close(fd);
    }
  }
  if (lock != platform::IdleWatcherLock::kTaken) return 3;
  for (;;) pause();
}
