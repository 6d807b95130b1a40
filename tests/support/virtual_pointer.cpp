// hl-virtual-pointer: a pointer for tests on a compositor with no input
// devices, through the virtual-pointer protocol. It makes the device, waits
// (so that the program under test binds its wl_pointer first; events sent
// before that are lost), runs its steps in order, and leaves, taking the
// device with it:
//   hl-virtual-pointer [-s MS] STEP...
//   STEP: at X Y W H   the pointer to (X, Y) of a W×H layout box (absolute)
//         by DX DY     moved by (DX, DY)
//         click [left|middle|right]
//         wait MS
// Status 0 when every step was sent, 1 (with one line) when the compositor
// offers no virtual pointer, 2 for a bad step.
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

uint32_t Milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void SleepMs(long ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

int Usage(const char* why) {
  std::fprintf(stderr, "hl-virtual-pointer: %s\n", why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  long startWait = 0;
  size_t i = 0;
  if (i + 1 < args.size() && args[i] == "-s") {
    startWait = std::atol(args[i + 1].c_str());
    i += 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "hl-virtual-pointer: cannot connect to the compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (!manager) {
    std::fprintf(stderr, "hl-virtual-pointer: the compositor offers no virtual pointer\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  wl_display_roundtrip(display);
  SleepMs(startWait);
  for (; i < args.size(); ++i) {
    const std::string& step = args[i];
    auto number = [&](size_t k) { return i + k < args.size() ? std::atol(args[i + k].c_str()) : -1; };
    if (step == "at" && i + 4 < args.size()) {
      zwlr_virtual_pointer_v1_motion_absolute(pointer, Milliseconds(), static_cast<uint32_t>(number(1)),
                                              static_cast<uint32_t>(number(2)), static_cast<uint32_t>(number(3)),
                                              static_cast<uint32_t>(number(4)));
      zwlr_virtual_pointer_v1_frame(pointer);
      i += 4;
    } else if (step == "by" && i + 2 < args.size()) {
      zwlr_virtual_pointer_v1_motion(pointer, Milliseconds(), wl_fixed_from_int(static_cast<int>(number(1))),
                                     wl_fixed_from_int(static_cast<int>(number(2))));
      zwlr_virtual_pointer_v1_frame(pointer);
      i += 2;
    } else if (step == "click") {
      uint32_t button = BTN_LEFT;
      if (i + 1 < args.size() && (args[i + 1] == "left" || args[i + 1] == "middle" || args[i + 1] == "right")) {
        button = args[i + 1] == "left" ? BTN_LEFT : args[i + 1] == "middle" ? BTN_MIDDLE : BTN_RIGHT;
        ++i;
      }
      zwlr_virtual_pointer_v1_button(pointer, Milliseconds(), button, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      wl_display_roundtrip(display);
      zwlr_virtual_pointer_v1_button(pointer, Milliseconds(), button, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (step == "wait" && i + 1 < args.size()) {
      SleepMs(number(1));
      ++i;
    } else {
      return Usage(("bad step \"" + step + "\"").c_str());
    }
    if (wl_display_roundtrip(display) < 0) {
      std::fprintf(stderr, "hl-virtual-pointer: lost the connection to the compositor\n");
      return 1;
    }
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
