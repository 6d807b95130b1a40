#pragma once
// Keys as the shell's messages name them, from the key symbols both window
// systems use: X11's keysyms and XKB's (Wayland's) are the same numbers.
#include <cstdint>

#include "platform/messages.h"

namespace platform {

// The virtual-key code of a key: letters and digits as upper-case ASCII, the
// function keys from VK_F1; keys the saver does not tell apart give 0.
WParam VirtualKey(uint32_t keysym);

// Alt or Meta, which make a key the design's system key.
bool IsAltKey(uint32_t keysym);

}  // namespace platform
