#include "app/linux/idle_watcher.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/linux/idle_watcher_lock.h"

namespace hl {

IdleCycle::IdleCycle(platform::IdleMonitor* monitor, const IdleWatcherOptions& options,
                     std::function<IdleSettings()> settings)
    : monitor_(monitor), options_(options), settings_(std::move(settings)) {}

bool IdleCycle::Begin() { return StartWait(); }

// Each wait reads the settings afresh: a change made while the last one ran
// counts from here.
bool IdleCycle::StartWait() {
  const IdleSettings stored = settings_();
  if (options_.sessionStart && !stored.active) {
    ended_ = true;
    return false;
  }
  const uint32_t seconds = options_.idleAfterSeconds ? options_.idleAfterSeconds : stored.timeoutSeconds;
  waitMs_ = seconds * 1000u;
  phase_ = Phase::kWaitingIdle;
  activeSinceIdle_ = false;
  if (!monitor_->Watch(waitMs_)) refused_ = true;
  return true;
}

bool IdleCycle::OnEvent(platform::IdleEvent event) {
  switch (phase_) {
    case Phase::kWaitingIdle:
      if (event != platform::IdleEvent::kIdle) return false;
      phase_ = Phase::kSaverRunning;
      return true;
    case Phase::kSaverRunning:
      // The input that ends the saver, most often; noted for when it has.
      if (event == platform::IdleEvent::kActive) activeSinceIdle_ = true;
      return false;
    case Phase::kWaitingActive:
      if (event == platform::IdleEvent::kActive) {
        monitor_->Unwatch();
        StartWait();  // the caller ends the run when it Ended()
      }
      return false;
  }
  return false;
}

bool IdleCycle::OnSaverEnded() {
  if (activeSinceIdle_) {
    monitor_->Unwatch();
    return StartWait();
  }
  // Still idle (a crash, a saver that found another): the watch stays, for
  // the user's return.
  phase_ = Phase::kWaitingActive;
  return true;
}

namespace {

constexpr int kSaverGraceMs = 3000;

pid_t saverPid = -1;  // the saver child, while it runs; for the fatal handler too

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// Ends the saver child, if one runs: SIGTERM, a grace period, then SIGKILL;
// reaped either way.
void EndSaver() {
  if (saverPid <= 0) return;
  kill(saverPid, SIGTERM);
  for (int waited = 0; waited < kSaverGraceMs; waited += 20) {
    if (waitpid(saverPid, nullptr, WNOHANG) == saverPid) {
      saverPid = -1;
      return;
    }
    SleepMs(20);
  }
  kill(saverPid, SIGKILL);
  waitpid(saverPid, nullptr, 0);
  saverPid = -1;
}

void OnFatalLoss(const char* why) {
  EndSaver();
  std::fprintf(stderr, "harbor-lights: %s\n", why);
}

// `<program> /s`, with the signal mask the watcher was started with (the
// watcher changes no signal's disposition, so those pass on as they were).
pid_t StartSaver(const std::string& program, const sigset_t& original) {
  const pid_t pid = fork();
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &original, nullptr);
    const char* argv[] = {program.c_str(), "/s", nullptr};
    execv(program.c_str(), const_cast<char* const*>(argv));
    std::fprintf(stderr, "harbor-lights: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
  }
  return pid;
}

// How the saver ended, when it did not simply finish; empty when it did.
std::string Failure(int status) {
  if (WIFSIGNALED(status)) return std::string("was ended by signal ") + strsignal(WTERMSIG(status));
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "";
}

}  // namespace

int RunIdleWatcher(const IdleWatcherOptions& options) {
  if (platform::TakeIdleWatcherLock() == platform::IdleWatcherLock::kHeldByAnother) {
    const pid_t other = platform::RunningIdleWatcher();
    std::fprintf(stderr, "harbor-lights: an idle watcher already runs in this session%s\n",
                 other > 0 ? (" (process " + std::to_string(other) + ")").c_str() : "");
    return 0;
  }
  // The signals come through a descriptor, polled with the idle source's.
  sigset_t watched, original;
  sigemptyset(&watched);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&watched, s);
  sigprocmask(SIG_BLOCK, &watched, &original);
  const int signals = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) {
    std::fprintf(stderr, "harbor-lights: cannot watch signals: %s\n", std::strerror(errno));
    return 1;
  }

  platform::IdleMonitorChoice choice = platform::ConnectIdleMonitor();
  if (choice.otherDaemon) {
    std::fprintf(stderr, "harbor-lights: %s; the idle watcher leaves it to it\n", choice.why.c_str());
    return 0;
  }
  if (!choice.monitor) {
    std::fprintf(stderr, "harbor-lights: %s\n", choice.why.c_str());
    return 1;
  }
  platform::IdleMonitor& monitor = *choice.monitor;
  platform::SetIdleMonitorFatal(OnFatalLoss);

  IdleCycle cycle(&monitor, options);
  if (!cycle.Begin()) return 0;
  while (true) {
    if (cycle.WatchRefused()) {
      EndSaver();
      std::fprintf(stderr, "harbor-lights: %s\n", monitor.LostReason().c_str());
      return 1;
    }
    pollfd fds[2] = {{signals, POLLIN, 0}, {monitor.Descriptor(), POLLIN, 0}};
    if (poll(fds, 2, monitor.Timeout()) < 0 && errno != EINTR) {
      EndSaver();
      std::fprintf(stderr, "harbor-lights: poll: %s\n", std::strerror(errno));
      return 1;
    }
    signalfd_siginfo info;
    while (read(signals, &info, sizeof info) == sizeof info) {
      if (info.ssi_signo != SIGCHLD) {
        EndSaver();
        return 0;
      }
    }
    int status = 0;
    if (saverPid > 0 && waitpid(saverPid, &status, WNOHANG) == saverPid) {
      saverPid = -1;
      const std::string failure = Failure(status);
      if (!failure.empty()) {
        std::fprintf(stderr, "harbor-lights: the saver %s; it starts again at the next idle time\n", failure.c_str());
      }
      if (!cycle.OnSaverEnded()) return 0;
    }
    for (platform::IdleEvent event; (event = monitor.Dispatch()) != platform::IdleEvent::kNone;) {
      if (event == platform::IdleEvent::kLost) {
        EndSaver();
        std::fprintf(stderr, "harbor-lights: %s\n", monitor.LostReason().c_str());
        platform::SetIdleMonitorFatal(nullptr);  // said once; the rest is tearing down
        return 1;
      }
      if (cycle.OnEvent(event)) {
        saverPid = StartSaver(options.program, original);
        if (saverPid < 0) {
          std::fprintf(stderr, "harbor-lights: cannot start the saver: %s\n", std::strerror(errno));
          if (!cycle.OnSaverEnded()) return 0;
        }
      }
    }
    // --session-start, and the saver was switched off meanwhile.
    if (cycle.Ended()) return 0;
  }
}

}  // namespace hl
