#pragma once
// One idle watcher per session. The watcher holds an exclusive lock on
// $XDG_RUNTIME_DIR/harbor-lights-idle.<display>.lock for its whole life and
// keeps its process id in that file, so that a second watcher in the same
// session finds it, and the settings dialog can end it. <display> is
// $WAYLAND_DISPLAY when set, else $DISPLAY, slashes turned to '_'.
#include <sys/types.h>

#include <string>

namespace platform {

enum class IdleWatcherLock {
  kTaken,          // ours now, until the process ends
  kHeldByAnother,  // a watcher already runs in this session
  kUnavailable,    // no runtime folder or display: nothing to go by
};

// The lock file of this session; empty when $XDG_RUNTIME_DIR or both display
// variables are missing.
std::string IdleWatcherLockPath();

// Takes the lock for the rest of the process's life (it goes with the
// process, however it ends) and writes our process id into the file.
IdleWatcherLock TakeIdleWatcherLock();

// The process id of the watcher that holds the lock of this session, or 0
// when none does.
pid_t RunningIdleWatcher();

}  // namespace platform
