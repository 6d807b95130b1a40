// The idle watcher's source on Wayland: ext-idle-notify-v1 where the
// compositor offers it (KDE Plasma 5.27+, sway 1.8+, Hyprland, river, labwc,
// niri), else KDE's older org_kde_kwin_idle (sway 1.7, older Plasma). Both
// tell the same two things of one seat: idle for the asked time, resumed.
// The compositor holds both back while a client's idle inhibitor is active
// on a visible surface (a playing video), so that needs nothing here.
//
// A connection of its own, with no surface and no EGL: the watcher draws
// nothing.
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "platform/linux/idle_sources.h"

namespace platform {
namespace {

class WaylandIdleMonitor : public QueuedIdleMonitor {
 public:
  explicit WaylandIdleMonitor(wl_display* display) : display_(display) {}
  ~WaylandIdleMonitor() override {
    Unwatch();
    if (extNotifier_) ext_idle_notifier_v1_destroy(extNotifier_);
    if (kdeIdle_) org_kde_kwin_idle_destroy(kdeIdle_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }

  // Reads the globals; false with the reason when no idle protocol or seat is offered.
  bool Init(std::string* why) {
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {&WaylandIdleMonitor::Global, &WaylandIdleMonitor::GlobalRemoved};
    wl_registry_add_listener(registry_, &listener, this);
    if (wl_display_roundtrip(display_) < 0) {
      *why = "the Wayland compositor closed the connection";
      return false;
    }
    if (!extNotifier_ && !kdeIdle_) {
      *why = "the Wayland compositor offers neither ext-idle-notify-v1 nor org_kde_kwin_idle";
      return false;
    }
    if (!seat_) {
      *why = "the Wayland compositor offers no seat";
      return false;
    }
    return true;
  }

  const char* Name() const override { return extNotifier_ ? "ext-idle-notify-v1" : "org_kde_kwin_idle"; }
  int Descriptor() const override { return wl_display_get_fd(display_); }

  bool Watch(uint32_t milliseconds) override {
    Unwatch();
    if (extNotifier_) {
      static const ext_idle_notification_v1_listener listener = {
          [](void* self, ext_idle_notification_v1*) { Push(self, IdleEvent::kIdle); },
          [](void* self, ext_idle_notification_v1*) { Push(self, IdleEvent::kActive); }};
      extNotification_ = ext_idle_notifier_v1_get_idle_notification(extNotifier_, milliseconds, seat_);
      ext_idle_notification_v1_add_listener(extNotification_, &listener, this);
    } else {
      static const org_kde_kwin_idle_timeout_listener listener = {
          [](void* self, org_kde_kwin_idle_timeout*) { Push(self, IdleEvent::kIdle); },
          [](void* self, org_kde_kwin_idle_timeout*) { Push(self, IdleEvent::kActive); }};
      kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, milliseconds);
      org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &listener, this);
    }
    return Flush();
  }

  void Unwatch() override {
    // Events already on their way for the old object are dropped with it.
    if (extNotification_) ext_idle_notification_v1_destroy(extNotification_);
    if (kdeTimeout_) org_kde_kwin_idle_timeout_release(kdeTimeout_);
    extNotification_ = nullptr;
    kdeTimeout_ = nullptr;
    pending_.clear();
    Flush();
  }

 private:
  static void Push(void* self, IdleEvent event) { static_cast<WaylandIdleMonitor*>(self)->pending_.push_back(event); }

  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<WaylandIdleMonitor*>(data);
    if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !self->extNotifier_) {
      self->extNotifier_ =
          static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && !self->kdeIdle_) {
      self->kdeIdle_ = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
      // The first seat: the user's.
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
  }
  static void GlobalRemoved(void*, wl_registry*, uint32_t) {}

  bool Flush() {
    if (lost_) return false;
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) return Lose();
    return true;
  }

  // Reads the events that have come, without blocking.
  void Read() override {
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) {
        Lose();
        return;
      }
    }
    Flush();
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      if (wl_display_read_events(display_) < 0) {
        Lose();
        return;
      }
    } else {
      wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) Lose();
  }

  bool Lose() {
    if (!lost_) {
      const int error = wl_display_get_error(display_);
      reason_ = error == EPROTO ? "Wayland: the compositor reported a protocol error"
                                : "Wayland: the compositor closed the connection";
    }
    lost_ = true;
    return false;
  }

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* extNotifier_ = nullptr;
  org_kde_kwin_idle* kdeIdle_ = nullptr;
  ext_idle_notification_v1* extNotification_ = nullptr;
  org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
};

}  // namespace

IdleSourceConnection ConnectWaylandIdleMonitor() {
  IdleSourceConnection result;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    result.why = std::string("cannot connect to the Wayland compositor ") + (name ? name : "");
    return result;
  }
  auto monitor = std::make_unique<WaylandIdleMonitor>(display);
  if (!monitor->Init(&result.why)) return result;
  result.monitor = std::move(monitor);
  return result;
}

}  // namespace platform
