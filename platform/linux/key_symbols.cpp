#include "platform/linux/key_symbols.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace platform {

WParam VirtualKey(uint32_t key) {
  if (key >= XKB_KEY_a && key <= XKB_KEY_z) return 'A' + (key - XKB_KEY_a);
  if (key >= XKB_KEY_A && key <= XKB_KEY_Z) return 'A' + (key - XKB_KEY_A);
  if (key >= XKB_KEY_0 && key <= XKB_KEY_9) return '0' + (key - XKB_KEY_0);
  if (key >= XKB_KEY_F1 && key <= XKB_KEY_F24) return VK_F1 + (key - XKB_KEY_F1);
  switch (key) {
    case XKB_KEY_Escape:
      return VK_ESCAPE;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
      return VK_RETURN;
    case XKB_KEY_space:
      return VK_SPACE;
    default:
      return 0;
  }
}

bool IsAltKey(uint32_t key) {
  return key == XKB_KEY_Alt_L || key == XKB_KEY_Alt_R || key == XKB_KEY_Meta_L || key == XKB_KEY_Meta_R;
}

}  // namespace platform
