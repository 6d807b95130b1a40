#include "platform/linux/screensaver_inhibit_service.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "platform/linux/idle_sources.h"

namespace platform {
namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
// Players call either path.
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
constexpr const char* kIntrospection =
    "<node><interface name=\"org.freedesktop.ScreenSaver\">"
    "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"u\" direction=\"out\"/></method>"
    "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method>"
    "<method name=\"SimulateUserActivity\"/>"
    "<method name=\"GetActive\"><arg type=\"b\" direction=\"out\"/></method>"
    "</interface></node>";

class Service : public ScreenSaverInhibitService {
 public:
  explicit Service(DBusConnection* bus) : bus_(bus) {}
  ~Service() override {
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }

  int Descriptor() const override {
    int fd = -1;
    dbus_connection_get_unix_fd(bus_, &fd);
    return fd;
  }

  bool Dispatch() override {
    if (!dbus_connection_read_write(bus_, 0)) return false;
    while (DBusMessage* message = dbus_connection_pop_message(bus_)) {
      Handle(message);
      dbus_message_unref(message);
    }
    dbus_connection_flush(bus_);
    return dbus_connection_get_is_connected(bus_);
  }

  bool Inhibited() const override { return !cookies_.empty(); }

  bool TakeActivity() override {
    const bool asked = activity_;
    activity_ = false;
    return asked;
  }

 private:
  void Handle(DBusMessage* message) {
    if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
      const char *name = nullptr, *before = nullptr, *after = nullptr;
      if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                                DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
          name[0] == ':' && (!after || !*after)) {
        // A caller left the bus: its inhibitions go with it.
        for (auto it = cookies_.begin(); it != cookies_.end();) {
          it = it->second == name ? cookies_.erase(it) : std::next(it);
        }
      }
      return;
    }
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
    const char* path = dbus_message_get_path(message);
    bool ours = false;
    for (const char* p : kPaths) ours = ours || (path && std::strcmp(path, p) == 0);
    const char* sender = dbus_message_get_sender(message);
    DBusMessage* reply = nullptr;
    if (!ours || !sender) {
      reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
    } else if (dbus_message_is_method_call(message, DBUS_INTERFACE_INTROSPECTABLE, "Introspect")) {
      // What callers' proxies look up before they call.
      const char* xml = kIntrospection;
      reply = dbus_message_new_method_return(message);
      dbus_message_append_args(reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
    } else if (dbus_message_is_method_call(message, kInterface, "Inhibit")) {
      const char *application = nullptr, *reason = nullptr;
      if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason,
                                DBUS_TYPE_INVALID)) {
        const uint32_t cookie = ++lastCookie_ ? lastCookie_ : ++lastCookie_;  // never 0
        cookies_[cookie] = sender;
        reply = dbus_message_new_method_return(message);
        dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
      } else {
        reply = dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, "Inhibit takes (s application, s reason)");
      }
    } else if (dbus_message_is_method_call(message, kInterface, "UnInhibit")) {
      uint32_t cookie = 0;
      if (dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
        // Only the caller that took a cookie gives it back.
        const auto it = cookies_.find(cookie);
        if (it != cookies_.end() && it->second == sender) cookies_.erase(it);
        reply = dbus_message_new_method_return(message);
      } else {
        reply = dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, "UnInhibit takes (u cookie)");
      }
    } else if (dbus_message_is_method_call(message, kInterface, "SimulateUserActivity")) {
      activity_ = true;
      reply = dbus_message_new_method_return(message);
    } else if (dbus_message_is_method_call(message, kInterface, "GetActive")) {
      const dbus_bool_t active = FALSE;  // the saver is a process of its own; this asks no more of it
      reply = dbus_message_new_method_return(message);
      dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &active, DBUS_TYPE_INVALID);
    } else {
      reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not offered here");
    }
    if (reply && !dbus_message_get_no_reply(message)) dbus_connection_send(bus_, reply, nullptr);
    if (reply) dbus_message_unref(reply);
  }

  DBusConnection* bus_;
  std::map<uint32_t, std::string> cookies_;  // cookie → the caller's unique name
  uint32_t lastCookie_ = 0;
  bool activity_ = false;
};

}  // namespace

std::unique_ptr<ScreenSaverInhibitService> OfferScreenSaverInhibitService() {
  const std::string address = SessionBusAddress();
  if (address.empty()) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  if (!bus || !dbus_bus_register(bus, &error)) {
    if (bus) {
      dbus_connection_close(bus);
      dbus_connection_unref(bus);
    }
    dbus_error_free(&error);
    return nullptr;
  }
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  auto service = std::make_unique<Service>(bus);  // closes the bus if we return early
  // Ours only while nobody else has it; never queued for it.
  if (dbus_bus_request_name(bus, kName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    dbus_error_free(&error);
    return nullptr;
  }
  dbus_bus_add_match(bus, "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged'", &error);
  if (dbus_error_is_set(&error)) {
    dbus_error_free(&error);
    return nullptr;
  }
  return service;
}

}  // namespace platform
