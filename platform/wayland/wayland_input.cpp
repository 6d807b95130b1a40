// The seat's keyboard (keys read through xkbcommon) and pointer become the
// messages a window procedure handles, as X events do on X11: a key press
// (with Alt held, a system key), a button, pointer motion, and losing the
// keyboard after having had it.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/linux/key_symbols.h"
#include "platform/wayland/wayland_backend.h"

namespace platform {
namespace {

WaylandBackend* Of(void* data) { return static_cast<WaylandBackend*>(data); }

void Keymap(void* data, wl_keyboard*, uint32_t format, int fd, uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    Of(data)->OnKeymap(fd, size);
  }
  close(fd);
}
void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
  Of(data)->OnKeyboardEnter(surface);
}
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) { Of(data)->OnKeyboardLeave(surface); }
void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) { Of(data)->OnKey(key, state); }
void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
               uint32_t group) {
  Of(data)->OnModifiers(depressed, latched, locked, group);
}
void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {Keymap, KeyboardEnter, KeyboardLeave, Key, Modifiers, RepeatInfo};

void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  Of(data)->OnPointerEnter(surface, serial, x, y);
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) { Of(data)->OnPointerLeave(surface); }
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { Of(data)->OnPointerMotion(x, y); }
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  Of(data)->OnButton(button, state);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
// Bound at version 5 at most: axis_value120 (version 8) never comes.
const wl_pointer_listener kPointerListener = {PointerEnter,      PointerLeave,    PointerMotion,       PointerButton,
                                              PointerAxis,       PointerFrame,    PointerAxisSource,   PointerAxisStop,
                                              PointerAxisDiscrete, nullptr};

void Capabilities(void* data, wl_seat*, uint32_t capabilities) { Of(data)->OnSeatCapabilities(capabilities); }
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {Capabilities, SeatName};

}  // namespace

void WaylandBackend::AddSeatListener() { wl_seat_add_listener(seat_, &kSeatListener, this); }

void WaylandBackend::OnSeatCapabilities(uint32_t capabilities) {
  // Devices come and go (a test's virtual keyboard leaves when it exits).
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keyboard && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
  } else if (!keyboard && keyboard_) {
    wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
  }
  if (pointer && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  } else if (!pointer && pointer_) {
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    pointerFocus_ = kNoWindow;
    pointerSurface_ = nullptr;
  }
}

void WaylandBackend::OnKeymap(int fd, uint32_t size) {
  if (!xkb_) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!xkb_) return;
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (text == MAP_FAILED) return;
  xkb_keymap* keymap = xkb_keymap_new_from_string(xkb_, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                   XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!keymap) return;
  if (keyState_) xkb_state_unref(keyState_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  keyState_ = xkb_state_new(keymap_);
}

void WaylandBackend::OnKeyboardEnter(wl_surface* surface) {
  keyboardFocus_ = WindowOf(surface);
  // Back on another surface of the window that just lost it (the saver's,
  // on another output): it never lost the keyboard.
  if (keyboardFocus_ != kNoWindow && keyboardFocus_ == keyboardLeft_) {
    keyboardLeft_ = kNoWindow;
    return;
  }
  if (keyboardFocus_ != kNoWindow) PostMessage(keyboardFocus_, WM_ACTIVATE, WA_ACTIVE, 0);
}

void WaylandBackend::OnKeyboardLeave(wl_surface* surface) {
  const WindowHandle window = WindowOf(surface);
  if (window == keyboardFocus_) keyboardFocus_ = kNoWindow;
  // Told once the dispatch is over (Dispatch), unless it comes back at once.
  if (window != kNoWindow) keyboardLeft_ = window;
}

void WaylandBackend::OnKey(uint32_t key, uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED || keyboardFocus_ == kNoWindow || !keyState_) return;
  const xkb_keycode_t code = key + 8;  // evdev codes are X keycodes less 8
  // The key's own symbol, without the modifiers' shifts: Shift+Q is Q.
  const xkb_layout_index_t layout = xkb_state_key_get_layout(keyState_, code);
  const xkb_keysym_t* symbols = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, layout, 0, &symbols);
  const xkb_keysym_t symbol = count > 0 ? symbols[0] : XKB_KEY_NoSymbol;
  const bool alt = xkb_state_mod_name_is_active(keyState_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0 ||
                   IsAltKey(symbol);
  // As on X11: a key with Alt held (Alt itself included) or F10 is a system
  // key, the rest plain key presses.
  if (alt || symbol == XKB_KEY_F10) {
    PostMessage(keyboardFocus_, WM_SYSKEYDOWN, VirtualKey(symbol), alt ? KF_ALTDOWN_LPARAM : 0);
  } else {
    PostMessage(keyboardFocus_, WM_KEYDOWN, VirtualKey(symbol), 0);
  }
}

void WaylandBackend::OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  if (keyState_) xkb_state_update_mask(keyState_, depressed, latched, locked, 0, 0, group);
}

bool WaylandBackend::SurfacePoint(wl_surface* surface, wl_fixed_t x, wl_fixed_t y, WindowHandle* handle,
                                  ScreenPoint* point) {
  *handle = WindowOf(surface);
  const WaylandWindow* window = Find(*handle);
  if (!window) return false;
  if (!window->layered) {
    *point = {wl_fixed_to_int(x) * window->scale, wl_fixed_to_int(y) * window->scale};
    return true;
  }
  // On the saver: the output's place in the layout, so that travel across
  // outputs is one distance.
  const std::vector<const WaylandOutput*> covered = CoveredOutputs();
  for (const OutputSurface& s : window->outputSurfaces) {
    if (s.surface != surface) continue;
    for (size_t i = 0; i < covered.size(); ++i) {
      if (covered[i]->output == s.output) {
        *point = CurrentLayout().ToDrawing(i, wl_fixed_to_double(x), wl_fixed_to_double(y));
        return true;
      }
    }
  }
  return false;
}

void WaylandBackend::OnPointerEnter(wl_surface* surface, uint32_t serial, wl_fixed_t x, wl_fixed_t y) {
  pointerSerial_ = serial;
  pointerSurface_ = surface;
  if (!SurfacePoint(surface, x, y, &pointerFocus_, &pointerAt_)) {
    pointerFocus_ = kNoWindow;
    return;
  }
  if (!pointerOriginKnown_) {
    pointerOrigin_ = pointerAt_;
    pointerOriginKnown_ = true;
  }
  ApplyCursor();
  PostMessage(pointerFocus_, WM_SETCURSOR, pointerFocus_, 0);
}

void WaylandBackend::OnPointerLeave(wl_surface* surface) {
  if (surface == pointerSurface_) {
    pointerFocus_ = kNoWindow;
    pointerSurface_ = nullptr;
  }
}

void WaylandBackend::OnPointerMotion(wl_fixed_t x, wl_fixed_t y) {
  WindowHandle window = kNoWindow;
  if (!pointerSurface_ || !SurfacePoint(pointerSurface_, x, y, &window, &pointerAt_)) return;
  // NOTE: a pointer can enter a surface before the surface is placed on its
  // output (a busy start); that enter maps nowhere. The first position that
  // maps is then where the pointer started, not the layout's corner, or the
  // first small move would read as a long travel.
  if (!pointerOriginKnown_) {
    pointerOrigin_ = pointerAt_;
    pointerOriginKnown_ = true;
  }
  PostMessage(pointerFocus_, WM_MOUSEMOVE, 0, MAKELPARAM(pointerAt_.x, pointerAt_.y));
}

void WaylandBackend::OnButton(uint32_t button, uint32_t state) {
  if (state != WL_POINTER_BUTTON_STATE_PRESSED || pointerFocus_ == kNoWindow) return;
  const LParam where = MAKELPARAM(pointerAt_.x, pointerAt_.y);
  if (button == BTN_LEFT) PostMessage(pointerFocus_, WM_LBUTTONDOWN, 0, where);
  if (button == BTN_MIDDLE) PostMessage(pointerFocus_, WM_MBUTTONDOWN, 0, where);
  if (button == BTN_RIGHT) PostMessage(pointerFocus_, WM_RBUTTONDOWN, 0, where);
}

bool WaylandBackend::CursorPos(ScreenPoint* point) {
  // The compositor tells a client where the pointer is only over its own
  // surfaces: the last position seen there, from the first one seen.
  point->x = pointerAt_.x - pointerOrigin_.x;
  point->y = pointerAt_.y - pointerOrigin_.y;
  return true;
}

void WaylandBackend::ShowCursorShape(CursorHandle cursor) {
  shownCursor_ = cursor;
  ApplyCursor();
}

void WaylandBackend::ApplyCursor() {
  // Hidden: no cursor surface at all. The arrow is the compositor's own,
  // which it keeps showing when we set none.
  if (pointer_ && pointerFocus_ != kNoWindow && shownCursor_ == kNoCursor) {
    wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
  }
}

void WaylandBackend::ReleaseInput() {
  if (keyboard_) wl_keyboard_destroy(keyboard_);
  if (pointer_) wl_pointer_destroy(pointer_);
  keyboard_ = nullptr;
  pointer_ = nullptr;
  if (keyState_) xkb_state_unref(keyState_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keyState_ = nullptr;
  keymap_ = nullptr;
}

}  // namespace platform
