// The idle watcher's source on X11: the MIT-SCREEN-SAVER extension's idle
// counter (the time since the last input of any device; XResetScreenSaver,
// as `xdg-screensaver reset` and players call it, sets it back to zero).
//
// The server's own saver timer (`xset s`) is the user's and stays as it is,
// so nothing here waits for the extension's notify events: while a watch
// runs, the watcher sleeps in poll() for exactly the time the counter still
// needs to reach the watch's length, and looks again when that has passed.
// Once idle, the user's return is an alarm of the SYNC extension on the
// server's IDLETIME counter (the same time since the last input), set to go
// off when the counter falls back: any device, pointer warps and resets
// included, whatever grabs the saver holds. XInput's raw events would miss
// warps, which is how some tools move the pointer.
//
// NOTE: a client that calls XScreenSaverSuspend(True) (a video player)
// changes nothing the extension reports: the counter runs on and the state
// stays "off". The server only keeps its own timer from firing. So the
// suspensions are followed as they are made, through the RECORD extension:
// every client's ScreenSaverSuspend requests, counted per client as the
// server counts them, and dropped when that client leaves. A suspension made
// before the watcher started is not seen.
//
// Browsers and players on a bare X11 session ask org.freedesktop.ScreenSaver
// on the session bus instead; where no desktop answers it, this source does
// (linux/screensaver_inhibit_service.h), and its inhibitions hold the saver
// off as the suspensions do.
#include "platform/linux/idle_sources.h"
#include "platform/linux/screensaver_inhibit_service.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/sync.h>
#include <X11/extensions/record.h>
#include <X11/extensions/saver.h>
#include <X11/extensions/scrnsaver.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace platform {
namespace {

constexpr int kScreenSaverSuspendRequest = 5;  // X_ScreenSaverSuspend, MIT-SCREEN-SAVER 1.1

int OnIoError(Display*) {
  // Xlib found the server gone in the middle of a call: it cannot go on, and
  // the watcher must still end its saver and say why.
  IdleMonitorConnectionLost("X11: the X server closed the connection");
}

// Whether a connection's socket has reached its end: the server is gone.
// Checked before each use, so that Xlib's own I/O error (which ends the
// process) is the rare case of a server dying in the middle of a request.
bool ConnectionClosed(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR)) return true;
  char byte;
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

class X11IdleMonitor : public IdleMonitor {
 public:
  X11IdleMonitor(Display* display, Display* recordControl, Display* recordData)
      : display_(display), recordControl_(recordControl), recordData_(recordData) {}

  ~X11IdleMonitor() override {
    // NOTE: XRecordDisableContext would wait for the data connection, which
    // is busy with the recording: closing the control connection first
    // frees the context and ends the recording, and then the data
    // connection closes too. A server that is gone takes no goodbye at all:
    // Xlib would only meet the closed connection again.
    if (info_) XFree(info_);
    if (epoll_ >= 0) close(epoll_);
    if (lost_) return;
    if (recordControl_) XCloseDisplay(recordControl_);
    if (recordData_) XCloseDisplay(recordData_);
    XCloseDisplay(display_);
  }

  bool Init(std::string* why) {
    root_ = DefaultRootWindow(display_);
    info_ = XScreenSaverAllocInfo();
    int error = 0, major = 0, minor = 0;
    if (!XSyncQueryExtension(display_, &syncEvent_, &error) || !XSyncInitialize(display_, &major, &minor)) {
      *why = "the X server has no SYNC extension";
      return false;
    }
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display_, &count);
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(counters[i].name, "IDLETIME") == 0) idleCounter_ = counters[i].counter;
    }
    if (counters) XSyncFreeSystemCounterList(counters);
    if (!idleCounter_) {
      *why = "the X server has no IDLETIME counter";
      return false;
    }
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = ConnectionNumber(display_);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, e.data.fd, &e);
    if (recordData_ && StartRecording()) {
      e.data.fd = ConnectionNumber(recordData_);
      epoll_ctl(epoll_, EPOLL_CTL_ADD, e.data.fd, &e);
    }
    inhibitService_ = OfferScreenSaverInhibitService();
    if (inhibitService_) {
      e.data.fd = inhibitService_->Descriptor();
      epoll_ctl(epoll_, EPOLL_CTL_ADD, e.data.fd, &e);
    }
    return true;
  }

  const char* Name() const override { return "MIT-SCREEN-SAVER"; }
  int Descriptor() const override { return epoll_; }

  bool Watch(uint32_t milliseconds) override {
    WatchReturn(false);
    watchMs_ = milliseconds;
    phase_ = Phase::kWaitingIdle;
    return true;
  }
  void Unwatch() override {
    WatchReturn(false);
    phase_ = Phase::kOff;
  }

  int Timeout() override {
    if (phase_ != Phase::kWaitingIdle || lost_ || ConnectionClosed(ConnectionNumber(display_))) return -1;
    if (Suspended()) return -1;  // the RECORD connection wakes us when it is lifted
    const unsigned long idle = IdleMilliseconds();
    if (idle >= watchMs_) return 0;
    // One millisecond more, so that the counter has surely reached it.
    return static_cast<int>(watchMs_ - idle) + 1;
  }

  IdleEvent Dispatch() override {
    if (lost_) return IdleEvent::kLost;
    if (ConnectionClosed(ConnectionNumber(display_)) ||
        (recordData_ && context_ && ConnectionClosed(ConnectionNumber(recordData_)))) {
      lost_ = true;
      return IdleEvent::kLost;
    }
    if (context_) XRecordProcessReplies(recordData_);
    if (inhibitService_) {
      if (!inhibitService_->Dispatch()) {
        // The session bus went away, and its callers with it.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, inhibitService_->Descriptor(), nullptr);
        inhibitService_.reset();
      } else if (inhibitService_->TakeActivity()) {
        XResetScreenSaver(display_);  // as the desktops do: counts as input
        XFlush(display_);
      }
    }
    bool input = false;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == syncEvent_ + XSyncAlarmNotify &&
          reinterpret_cast<XSyncAlarmNotifyEvent*>(&event)->alarm == alarm_) {
        input = true;
      }
    }
    if (phase_ == Phase::kWaitingActive && input) {
      WatchReturn(false);
      phase_ = Phase::kOff;
      return IdleEvent::kActive;
    }
    if (phase_ == Phase::kWaitingIdle && !Suspended() && IdleMilliseconds() >= watchMs_) {
      phase_ = Phase::kWaitingActive;
      WatchReturn(true);
      return IdleEvent::kIdle;
    }
    return IdleEvent::kNone;
  }

  std::string LostReason() const override { return "X11: the X server closed the connection"; }

 private:
  enum class Phase { kOff, kWaitingIdle, kWaitingActive };

  unsigned long IdleMilliseconds() {
    if (!XScreenSaverQueryInfo(display_, root_, info_)) return 0;
    return info_->idle;
  }

  // An alarm for the IDLETIME counter falling to a millisecond or less
  // from above: the next input.
  void WatchReturn(bool on) {
    if (alarm_) XSyncDestroyAlarm(display_, alarm_);
    alarm_ = 0;
    if (on) {
      XSyncAlarmAttributes attributes{};
      attributes.trigger.counter = idleCounter_;
      attributes.trigger.value_type = XSyncAbsolute;
      XSyncIntToValue(&attributes.trigger.wait_value, 1);
      attributes.trigger.test_type = XSyncNegativeTransition;
      XSyncIntToValue(&attributes.delta, 0);
      attributes.events = True;
      alarm_ = XSyncCreateAlarm(display_,
                                XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta |
                                    XSyncCAEvents,
                                &attributes);
    }
    XFlush(display_);
  }

  bool Suspended() const {
    if (inhibitService_ && inhibitService_->Inhibited()) return true;
    for (const auto& client : suspensions_) {
      if (client.second > 0) return true;
    }
    return false;
  }

  bool StartRecording() {
    int major = 0, minor = 0, opcode = 0, event = 0, error = 0;
    if (!XRecordQueryVersion(recordControl_, &major, &minor) ||
        !XQueryExtension(recordControl_, "MIT-SCREEN-SAVER", &opcode, &event, &error)) {
      return false;
    }
    XRecordRange* range = XRecordAllocRange();
    if (!range) return false;
    range->ext_requests.ext_major.first = range->ext_requests.ext_major.last = static_cast<unsigned char>(opcode);
    range->ext_requests.ext_minor.first = range->ext_requests.ext_minor.last = kScreenSaverSuspendRequest;
    range->client_died = True;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(recordControl_, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!context_) return false;
    XSync(recordControl_, False);
    if (!XRecordEnableContextAsync(recordData_, context_, &X11IdleMonitor::Recorded,
                                   reinterpret_cast<XPointer>(this))) {
      XRecordFreeContext(recordControl_, context_);
      context_ = 0;
      return false;
    }
    XFlush(recordData_);
    return true;
  }

  static void Recorded(XPointer closure, XRecordInterceptData* data) {
    auto* self = reinterpret_cast<X11IdleMonitor*>(closure);
    if (data->category == XRecordFromClient && data->data_len * 4 >= 8) {
      // ScreenSaverSuspend: opcode, minor, length, then a 32-bit Bool, in
      // the byte order of the client that sent it.
      uint32_t suspend = 0;
      std::memcpy(&suspend, data->data + 4, 4);
      if (data->client_swapped) suspend = __builtin_bswap32(suspend);
      int& count = self->suspensions_[data->id_base];
      count = suspend ? count + 1 : (count > 0 ? count - 1 : 0);
      if (count == 0) self->suspensions_.erase(data->id_base);
    } else if (data->category == XRecordClientDied) {
      self->suspensions_.erase(data->id_base);
    }
    XRecordFreeData(data);
  }

  Display* display_;
  Display* recordControl_;
  Display* recordData_;
  Window root_ = 0;
  XScreenSaverInfo* info_ = nullptr;
  int syncEvent_ = 0;
  XSyncCounter idleCounter_ = 0;
  XSyncAlarm alarm_ = 0;
  int epoll_ = -1;
  XRecordContext context_ = 0;
  std::map<XID, int> suspensions_;
  std::unique_ptr<ScreenSaverInhibitService> inhibitService_;
  Phase phase_ = Phase::kOff;
  uint32_t watchMs_ = 0;
  bool lost_ = false;
};

}  // namespace

IdleSourceConnection ConnectX11IdleMonitor() {
  IdleSourceConnection result;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    result.why = "no X display ($DISPLAY is not set)";
    return result;
  }
  XSetIOErrorHandler(OnIoError);
  Display* display = XOpenDisplay(name);
  if (!display) {
    result.why = std::string("cannot open the X display ") + name;
    return result;
  }
  // Another screen-saver daemon marks the root window while it serves the display.
  const Atom version = XInternAtom(display, "_SCREENSAVER_VERSION", True);
  if (version != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), version, 0, 64, False, AnyPropertyType, &type,
                           &format, &count, &after, &value) == Success &&
        type != None) {
      if (value) XFree(value);
      result.otherDaemon = true;
      result.why = "another screen-saver daemon (XScreenSaver) already serves this X display";
      XCloseDisplay(display);
      return result;
    }
    if (value) XFree(value);
  }
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(display, &event, &error)) {
    result.why = "the X server has no MIT-SCREEN-SAVER extension";
    XCloseDisplay(display);
    return result;
  }
  // RECORD, for the suspensions, is a help, not a need.
  Display* control = XOpenDisplay(name);
  Display* data = control ? XOpenDisplay(name) : nullptr;
  if (!data && control) {
    XCloseDisplay(control);
    control = nullptr;
  }
  auto monitor = std::make_unique<X11IdleMonitor>(display, control, data);
  if (!monitor->Init(&result.why)) return result;
  result.monitor = std::move(monitor);
  return result;
}

}  // namespace platform
