// The X11 and Wayland backends follow their windows' size and destruction
// only; the screen-saver daemon decides when anything is shown, so a window
// here always counts as seen.
#include "platform/clock.h"
#include "platform/window_system.h"

namespace platform {

bool WindowCanBeSeen(WindowHandle) { return true; }
void WaitForMessage(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace platform
