// hl-simulate-activity: tells a KDE compositor that the user is active,
// through org_kde_kwin_idle's simulate_user_activity, as presentation tools
// do. The tests' stand-in for a user on KWin, which offers test clients no
// virtual keyboard or pointer. Exit status 0 when the compositor took it.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "idle-client-protocol.h"

namespace {

org_kde_kwin_idle* idle = nullptr;
wl_seat* seat = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    idle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}
void GlobalRemoved(void*, wl_registry*, uint32_t) {}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fputs("hl-simulate-activity: no compositor\n", stderr);
    return 1;
  }
  static const wl_registry_listener listener = {Global, GlobalRemoved};
  wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
  wl_display_roundtrip(display);
  if (!idle || !seat) {
    std::fputs("hl-simulate-activity: no org_kde_kwin_idle or seat\n", stderr);
    return 1;
  }
  org_kde_kwin_idle_timeout* timeout = org_kde_kwin_idle_get_idle_timeout(idle, seat, 60000);
  org_kde_kwin_idle_timeout_simulate_user_activity(timeout);
  const bool ok = wl_display_roundtrip(display) >= 0;
  wl_display_disconnect(display);
  return ok ? 0 : 1;
}
