#pragma once
// What window_system.cpp tells window_visibility.cpp of a window of ours.
#include "platform/win32/system.h"

namespace platform {
namespace win32 {

// Asks for the notifications that say when nothing can be seen.
void WatchVisibility(HWND window);
void StopWatchingVisibility(HWND window);
// Every message a window of ours receives, before its procedure.
void NoteVisibilityMessage(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win32
}  // namespace platform
