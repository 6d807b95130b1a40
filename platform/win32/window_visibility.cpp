// When nothing of the saver can be seen, it draws nothing: the display is off
// (the power notification of the console's display), the session is
// disconnected (the terminal services' notification), or the window is hidden
// or minimised with its parent (the preview's host). The time keeps running
// meanwhile, so the first frame after shows the animation where it would be.
#include "platform/win32/system.h"
#include "platform/win32/window_visibility.h"

#include <wtsapi32.h>

#include <cstring>

namespace platform {
namespace {

// GUID_CONSOLE_DISPLAY_STATE, written out: its definition lives in a library
// that not every toolchain ships.
const GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// One saver window per process; both start as "shown" until told otherwise.
bool displayOff = false;
bool sessionDisconnected = false;

}  // namespace

namespace win32 {

void WatchVisibility(HWND window) {
  // Both may fail (a child window, a system without the service): the saver
  // then draws as before.
  ::RegisterPowerSettingNotification(window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
  ::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
}

void StopWatchingVisibility(HWND window) { ::WTSUnRegisterSessionNotification(window); }

void NoteVisibilityMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_POWERBROADCAST && wParam == PBT_POWERSETTINGCHANGE && lParam) {
    const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
    if (setting->PowerSetting == kConsoleDisplayState && setting->DataLength >= sizeof(DWORD)) {
      DWORD state = 0;
      std::memcpy(&state, setting->Data, sizeof state);
      displayOff = state == 0;  // 1 on, 2 dimmed: still seen
    }
  } else if (message == WM_WTSSESSION_CHANGE) {
    if (wParam == WTS_CONSOLE_DISCONNECT || wParam == WTS_REMOTE_DISCONNECT) sessionDisconnected = true;
    if (wParam == WTS_CONSOLE_CONNECT || wParam == WTS_REMOTE_CONNECT || wParam == WTS_SESSION_UNLOCK)
      sessionDisconnected = false;
  }
}

}  // namespace win32

bool WindowCanBeSeen(WindowHandle window) {
  if (displayOff || sessionDisconnected) return false;
  const HWND system = win32::Hwnd(window);
  // IsWindowVisible is false when the window or any parent is hidden.
  if (!::IsWindowVisible(system)) return false;
  const HWND top = ::GetAncestor(system, GA_ROOT);
  return !(top && ::IsIconic(top));
}

void WaitForMessage(uint32_t milliseconds) {
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

}  // namespace platform
