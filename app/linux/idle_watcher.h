#pragma once
// harbor-lights --idle: stays in the background of the session, runs the
// full-screen saver (this program's /s, as a child) once the session has
// been idle for the stored time, and waits again when it ends.
//
// The watcher runs as a small program of its own (harbor-lights-idle,
// beside the modules): `harbor-lights --idle` execs it, so that the process
// that waits for hours maps no GL, EGL or window-system drawing library. The
// saver is a separate process anyway.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/idle_monitor.h"
#include "shell/idle_settings.h"

namespace hl {

struct IdleWatcherOptions {
  std::string program;         // the harbor-lights to run as `<program> /s`
  uint32_t idleAfterSeconds = 0;  // --idle-after; 0: the stored ScreenSaveTimeOut
  bool sessionStart = false;   // --session-start: obeys ScreenSaveActive
};

// The watcher's decisions, apart from processes and poll(), so that they can
// be driven with made-up events. The cycle: wait for idle → run the saver →
// once it has ended and the session has been active, wait again (with the
// settings read afresh). A saver that ends while the session is still idle
// (it crashed, or found another saver) is not started again before the
// user has come back and the session has gone idle once more.
class IdleCycle {
 public:
  IdleCycle(platform::IdleMonitor* monitor, const IdleWatcherOptions& options,
            std::function<IdleSettings()> settings = LoadIdleSettings);

  // Starts the first wait; false when the watcher should end quietly
  // (--session-start and the saver is switched off).
  bool Begin();
  // An event of the monitor; true when the saver should start now.
  bool OnEvent(platform::IdleEvent event);
  // The saver has ended (however); false when the watcher should end quietly.
  bool OnSaverEnded();
  // False when a Watch() was refused: the caller ends with the monitor's reason.
  bool WatchRefused() const { return refused_; }
  // True once a wait found the saver switched off under --session-start.
  bool Ended() const { return ended_; }

  bool SaverRunning() const { return phase_ == Phase::kSaverRunning; }
  // The length of the current wait, in milliseconds (0 while none runs).
  uint32_t WaitMilliseconds() const { return phase_ == Phase::kWaitingIdle ? waitMs_ : 0; }

 private:
  enum class Phase { kWaitingIdle, kSaverRunning, kWaitingActive };
  bool StartWait();

  platform::IdleMonitor* monitor_;
  IdleWatcherOptions options_;
  std::function<IdleSettings()> settings_;
  Phase phase_ = Phase::kWaitingIdle;
  bool activeSinceIdle_ = false;
  bool refused_ = false;
  bool ended_ = false;
  uint32_t waitMs_ = 0;
};

// The whole run: the one-per-session lock, the idle source, the loop, the
// saver child and the signals. The process's exit status.
int RunIdleWatcher(const IdleWatcherOptions& options);

}  // namespace hl
