#pragma once
// One full-screen saver per Wayland session: the first /s holds a lock on a
// file in $XDG_RUNTIME_DIR named after the compositor's socket until it ends;
// a second finds it held. (On X11 the saver's grabs keep a second one out.)

namespace hl {

enum class SessionSaverLock {
  kTaken,          // ours now, until the process ends
  kHeldByAnother,  // a saver already runs in this session
  kUnavailable,    // no runtime folder or no lock there: nothing to go by
};

SessionSaverLock TakeSessionSaverLock();

}  // namespace hl
