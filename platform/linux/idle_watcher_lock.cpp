#include "platform/linux/idle_watcher_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string IdleWatcherLockPath() {
  const std::string runtime = Variable("XDG_RUNTIME_DIR");
  std::string display = Variable("WAYLAND_DISPLAY");
  if (display.empty()) display = Variable("DISPLAY");
  if (runtime.empty() || display.empty()) return "";
  for (char& c : display) {
    if (c == '/') c = '_';
  }
  return runtime + "/harbor-lights-idle." + display + ".lock";
}

IdleWatcherLock TakeIdleWatcherLock() {
  const std::string path = IdleWatcherLockPath();
  if (path.empty()) return IdleWatcherLock::kUnavailable;
  // Kept open for the rest of the run.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return IdleWatcherLock::kUnavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? IdleWatcherLock::kHeldByAnother : IdleWatcherLock::kUnavailable;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The lock still keeps a second watcher out; only ending this one from
    // the dialog needs the number.
  }
  return IdleWatcherLock::kTaken;
}

pid_t RunningIdleWatcher() {
  const std::string path = IdleWatcherLockPath();
  if (path.empty()) return 0;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  pid_t pid = 0;
  // Held: somebody runs. A file left by a watcher that ended is not held.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      if (value > 0 && end != text && (*end == '\n' || *end == '\0')) pid = static_cast<pid_t>(value);
    }
  }
  close(fd);
  return pid;
}

}  // namespace platform
