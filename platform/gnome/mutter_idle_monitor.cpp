// The idle watcher's source in a GNOME session (Wayland or X11): Mutter's
// idle monitor on the session bus. Mutter offers no Wayland idle protocol;
// its monitor honours the session's inhibitors (a playing video asks
// gnome-session for one), so that needs nothing here.
//
// An idle watch fires once, when the idle time reaches its interval; a
// user-active watch, added then, fires once at the next input. Both belong
// to our connection: Mutter drops them when it closes.
#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/idle_sources.h"

namespace platform {
namespace {

constexpr const char* kService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";
constexpr int kCallTimeoutMs = 5000;

class MutterIdleMonitor : public QueuedIdleMonitor {
 public:
  explicit MutterIdleMonitor(DBusConnection* bus) : bus_(bus) {}
  ~MutterIdleMonitor() override {
    Unwatch();
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }

  bool Init(std::string* why) {
    DBusError error;
    dbus_error_init(&error);
    const bool owned = dbus_bus_name_has_owner(bus_, kService, &error);
    dbus_error_free(&error);
    if (!owned) {
      *why = "no GNOME idle monitor on the session bus";
      return false;
    }
    // Mutter leaving the bus ends the watch as surely as the bus closing.
    const std::string owner = std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                              kService + "'";
    const std::string fired =
        std::string("type='signal',interface='") + kInterface + "',member='WatchFired',path='" + kPath + "'";
    dbus_bus_add_match(bus_, owner.c_str(), &error);
    if (!dbus_error_is_set(&error)) dbus_bus_add_match(bus_, fired.c_str(), &error);
    if (dbus_error_is_set(&error)) {
      *why = std::string("D-Bus: ") + error.message;
      dbus_error_free(&error);
      return false;
    }
    return true;
  }

  const char* Name() const override { return "org.gnome.Mutter.IdleMonitor"; }
  int Descriptor() const override {
    int fd = -1;
    dbus_connection_get_unix_fd(bus_, &fd);
    return fd;
  }

  bool Watch(uint32_t milliseconds) override {
    Unwatch();
    const dbus_uint64_t interval = milliseconds;
    idleId_ = Call("AddIdleWatch", DBUS_TYPE_UINT64, &interval);
    return idleId_ != 0;
  }

  void Unwatch() override {
    for (uint32_t* id : {&idleId_, &activeId_}) {
      if (*id == 0) continue;
      if (DBusMessage* call = dbus_message_new_method_call(kService, kPath, kInterface, "RemoveWatch")) {
        dbus_message_append_args(call, DBUS_TYPE_UINT32, id, DBUS_TYPE_INVALID);
        dbus_connection_send(bus_, call, nullptr);
        dbus_message_unref(call);
      }
      *id = 0;
    }
    dbus_connection_flush(bus_);
    pending_.clear();
  }

 private:
  // A method of the monitor that answers a watch id; 0 when it failed.
  uint32_t Call(const char* method, int type = DBUS_TYPE_INVALID, const void* argument = nullptr) {
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kInterface, method);
    if (!call) return 0;
    if (argument) dbus_message_append_args(call, type, argument, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus_, call, kCallTimeoutMs, &error);
    dbus_message_unref(call);
    uint32_t id = 0;
    if (reply) {
      dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
      dbus_message_unref(reply);
    }
    if (dbus_error_is_set(&error)) {
      Lose(std::string("GNOME idle monitor: ") + method + " failed: " + error.message);
      dbus_error_free(&error);
      return 0;
    }
    if (!dbus_connection_get_is_connected(bus_)) Lose("D-Bus: the session bus closed the connection");
    return id;
  }

  void Read() override {
    if (!dbus_connection_read_write(bus_, 0)) {
      Lose("D-Bus: the session bus closed the connection");
      return;
    }
    while (DBusMessage* message = dbus_connection_pop_message(bus_)) {
      Handle(message);
      dbus_message_unref(message);
    }
    if (!dbus_connection_get_is_connected(bus_)) Lose("D-Bus: the session bus closed the connection");
  }

  void Handle(DBusMessage* message) {
    if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
      Lose("D-Bus: the session bus closed the connection");
    } else if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
      const char *name = nullptr, *before = nullptr, *after = nullptr;
      if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                                DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
          std::strcmp(name, kService) == 0 && (!after || !*after)) {
        Lose("GNOME idle monitor: Mutter left the session bus");
      }
    } else if (dbus_message_is_signal(message, kInterface, "WatchFired")) {
      uint32_t id = 0;
      if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID) || id == 0) return;
      if (id == idleId_) {
        pending_.push_back(IdleEvent::kIdle);
        // Fires once, at the next input; Mutter then forgets it.
        activeId_ = Call("AddUserActiveWatch");
      } else if (id == activeId_) {
        activeId_ = 0;
        pending_.push_back(IdleEvent::kActive);
      }
    }
  }

  void Lose(const std::string& why) {
    if (!lost_) reason_ = why;
    lost_ = true;
  }

  DBusConnection* bus_;
  uint32_t idleId_ = 0;
  uint32_t activeId_ = 0;
};

}  // namespace

// The session bus's address, as the session gives it; no autolaunch of a bus
// (that would start one the desktop does not know).
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string bus = std::string(runtime) + "/bus";
    if (access(bus.c_str(), F_OK) == 0) return "unix:path=" + bus;
  }
  return "";
}

IdleSourceConnection ConnectMutterIdleMonitor() {
  IdleSourceConnection result;
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    result.why = "no session bus";
    return result;
  }
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  if (bus && !dbus_bus_register(bus, &error)) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    bus = nullptr;
  }
  if (!bus) {
    result.why = std::string("cannot reach the session bus (") + (error.message ? error.message : "") + ")";
    dbus_error_free(&error);
    return result;
  }
  // A bus that goes away ends the watcher with its one line, not libdbus's exit().
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  auto monitor = std::make_unique<MutterIdleMonitor>(bus);
  if (!monitor->Init(&result.why)) return result;
  result.monitor = std::move(monitor);
  return result;
}

}  // namespace platform
