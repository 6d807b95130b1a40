#pragma once
// Whether the idle watcher (harbor-lights --idle) starts with the user's
// session, and whether one runs now: what the settings dialog does once its
// "Start the saver after N minutes of inactivity" row is stored. Linux only:
// on Windows the system itself starts the saver, and the dialog there has no
// such row.
namespace platform {

// On: adds the watcher to the programs the session starts (an XDG autostart
// entry that runs this program with --idle --session-start) and starts one
// now, detached, unless one already runs in this session. Off: removes that
// entry and ends the watcher that runs. False, after one line through the
// error sink, when a step failed; the steps after it are still taken.
bool StartIdleWatcherWithSession(bool on);

}  // namespace platform
