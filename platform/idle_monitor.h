#pragma once
// The idle watcher's one view of the session: "tell me when the session has
// been idle N ms, and when it is active again". One source per system sits
// behind it (the Wayland idle protocols, GNOME's idle monitor on the session
// bus, the X server's MIT-SCREEN-SAVER), each speaking to that system over
// the one connection it owns. The watcher waits in poll() on Descriptor()
// with the timeout Timeout() gives: no source ticks on a timer of its own.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace platform {

enum class IdleEvent {
  kNone,    // nothing for the watcher yet
  kIdle,    // the session has been idle as long as the watch asked
  kActive,  // after kIdle: the user is back
  kLost,    // the connection went away (LostReason() says how)
};

class IdleMonitor {
 public:
  virtual ~IdleMonitor() = default;

  // The protocol or service, for messages: "ext-idle-notify-v1", ….
  virtual const char* Name() const = 0;
  // The descriptor to poll for reading.
  virtual int Descriptor() const = 0;
  // Starts a watch, replacing any earlier one: kIdle once the session has
  // been idle `milliseconds`, then kActive at the next input. False when the
  // system refused it (LostReason() then says why).
  virtual bool Watch(uint32_t milliseconds) = 0;
  // Ends the watch: no more events until the next Watch().
  virtual void Unwatch() = 0;
  // How long the watcher may sleep in poll() before calling Dispatch() with
  // nothing to read: -1 for as long as it takes. Derived from the source's
  // state (the X server's idle counter), never a fixed tick.
  virtual int Timeout() = 0;
  // Reads what came on the connection (if anything) and reports the next
  // event. Called after poll() returned, for input or a timeout; an event
  // that stays pending is reported by the next call, so the watcher calls
  // it until kNone.
  virtual IdleEvent Dispatch() = 0;
  // One line: why the connection was lost or the watch refused.
  virtual std::string LostReason() const = 0;
};

// A source whose connection hands over events as they come (the Wayland
// protocols, the session bus): it queues what it reads and never needs a
// timeout of its own.
class QueuedIdleMonitor : public IdleMonitor {
 public:
  int Timeout() override { return -1; }
  IdleEvent Dispatch() override {
    if (pending_.empty() && !lost_) Read();
    if (!pending_.empty()) {
      const IdleEvent event = pending_.front();
      pending_.pop_front();
      return event;
    }
    return lost_ ? IdleEvent::kLost : IdleEvent::kNone;
  }
  std::string LostReason() const override { return reason_; }

 protected:
  // Reads what the connection holds, queueing events in pending_; on a lost
  // connection sets lost_ and reason_.
  virtual void Read() = 0;

  std::deque<IdleEvent> pending_;
  bool lost_ = false;
  std::string reason_;
};

// What the session offers, in order of preference: ext-idle-notify-v1,
// org_kde_kwin_idle (Wayland), GNOME's idle monitor (session bus), then
// MIT-SCREEN-SAVER (X11, outside a Wayland session).
struct IdleMonitorChoice {
  std::unique_ptr<IdleMonitor> monitor;
  // Another screen-saver daemon already serves the display: the watcher
  // steps aside (`why` says which).
  bool otherDaemon = false;
  // Without a monitor: one line saying what is missing, or which daemon runs.
  std::string why;
};

IdleMonitorChoice ConnectIdleMonitor();

// Called when a source finds its connection gone inside a library call that
// cannot return (Xlib's I/O errors): the watcher ends its saver and says
// why. The process ends after it in any case.
using IdleMonitorFatal = void (*)(const char* why);
void SetIdleMonitorFatal(IdleMonitorFatal handler);

}  // namespace platform
