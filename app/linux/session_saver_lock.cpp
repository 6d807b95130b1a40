#include "app/linux/session_saver_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace hl {

SessionSaverLock TakeSessionSaverLock() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!runtime || !*runtime || !display || !*display) return SessionSaverLock::kUnavailable;
  // WAYLAND_DISPLAY may be a path of its own; its slashes cannot be in a name.
  std::string name = display;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::string path = std::string(runtime) + "/harbor-lights-saver." + name + ".lock";
  // Kept open for the rest of the run: the lock goes with the process,
  // however it ends.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return SessionSaverLock::kUnavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return SessionSaverLock::kTaken;
  const bool held = errno == EWOULDBLOCK;
  close(fd);
  return held ? SessionSaverLock::kHeldByAnother : SessionSaverLock::kUnavailable;
}

}  // namespace hl
