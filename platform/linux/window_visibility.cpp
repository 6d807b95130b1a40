// The X11 and Wayland backends tell the frame loop whether a window can be
// seen through WindowSystem::FrameWanted; here a window always counts as seen.
#include "platform/clock.h"
#include "platform/window_system.h"

namespace platform {

bool WindowCanBeSeen(WindowHandle) { return true; }
void WaitForMessage(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace platform
