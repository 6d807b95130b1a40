// Finds the running full-screen saver and talks to it as another program
// would. Prints one line per failed check; exits 0 when all hold.
//
//   hl_send_to_saver wait     waits for the saver's window and checks that it is
//                             a visible pop-up covering the virtual screen
//                             (every monitor); prints the monitors
//   hl_send_to_saver follow   the same, after waiting up to 10 s for the
//                             window to follow a change of the display
//   hl_send_to_saver close    sends WM_CLOSE, SC_CLOSE and SC_SCREENSAVE, which
//                             a saver that did not ask to close ignores: the
//                             window stays and no second saver starts
//   hl_send_to_saver gone     waits for the saver's window to go
//   hl_send_to_saver display-off | display-on
//                             tells the saver what the system tells it when
//                             the console's display goes off or on: the power
//                             setting's notification, its data placed in the
//                             saver's own memory as the system places it
//   hl_send_to_saver disconnect | connect
//                             tells it that the console session was
//                             disconnected or connected again
#include <windows.h>
#include <wtsapi32.h>

#include <cstdio>
#include <cstring>

#include "tests/windows/probe_checks.h"

namespace {

using probe::Fail;
using probe::failures;

BOOL CALLBACK CountSavers(HWND window, LPARAM count) {
  char cls[32] = "", title[32] = "";
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  if (std::strcmp(cls, "OpenGL") == 0 && std::strcmp(title, "SaverWindow") == 0) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int SaverCount() {
  int count = 0;
  EnumWindows(CountSavers, reinterpret_cast<LPARAM>(&count));
  return count;
}

HWND WaitForSaver(DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowA("OpenGL", "SaverWindow");
    if (window || GetTickCount() - start >= ms) return window;
    Sleep(50);
  }
}

BOOL CALLBACK PrintMonitor(HMONITOR, HDC, LPRECT m, LPARAM) {
  std::printf(" (%ld,%ld)-(%ld,%ld)", m->left, m->top, m->right, m->bottom);
  return TRUE;
}

// GUID_CONSOLE_DISPLAY_STATE.
const GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// The console display's new state (0 off, 1 on), as the power manager sends
// it: the setting's record lives in the receiving process.
void SendDisplayState(HWND saver, DWORD state) {
  DWORD pid = 0;
  GetWindowThreadProcessId(saver, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) {
    Fail("cannot open the saver's process");
    return;
  }
  struct {
    POWERBROADCAST_SETTING setting;
    BYTE rest[sizeof(DWORD)];
  } record{};
  record.setting.PowerSetting = kConsoleDisplayState;
  record.setting.DataLength = sizeof(DWORD);
  std::memcpy(record.setting.Data, &state, sizeof state);
  void* remote = VirtualAllocEx(process, nullptr, sizeof record, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote || !WriteProcessMemory(process, remote, &record, sizeof record, nullptr)) {
    Fail("cannot place the power setting in the saver's memory");
  } else {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(saver, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(remote),
                             SMTO_ABORTIFHUNG, 5000, &result))
      Fail("the saver did not answer the power notification within 5 s");
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
}

}  // namespace

int main(int argc, char** argv) {
  const char* what = argc == 2 ? argv[1] : "";
  if (std::strcmp(what, "gone") == 0) {
    const DWORD start = GetTickCount();
    while (FindWindowA("OpenGL", "SaverWindow")) {
      if (GetTickCount() - start > 10000) {
        Fail("the saver's window is still there after 10 s");
        return 1;
      }
      Sleep(50);
    }
    return 0;
  }
  const bool follow = std::strcmp(what, "follow") == 0;
  const bool display = std::strcmp(what, "display-off") == 0 || std::strcmp(what, "display-on") == 0;
  const bool session = std::strcmp(what, "disconnect") == 0 || std::strcmp(what, "connect") == 0;
  if (std::strcmp(what, "wait") != 0 && std::strcmp(what, "close") != 0 && !follow && !display && !session) {
    std::fprintf(stderr, "usage: hl_send_to_saver wait|follow|close|gone|display-off|display-on|disconnect|connect\n");
    return 2;
  }

  HWND saver = WaitForSaver(30000);
  if (!saver) {
    Fail("no window of class \"OpenGL\" titled \"SaverWindow\" within 30 s");
    return 1;
  }

  if (display) {
    SendDisplayState(saver, std::strcmp(what, "display-on") == 0 ? 1 : 0);
    return failures == 0 ? 0 : 1;
  }
  if (session) {
    const WPARAM change = std::strcmp(what, "connect") == 0 ? WTS_CONSOLE_CONNECT : WTS_CONSOLE_DISCONNECT;
    DWORD sessionId = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &sessionId);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(saver, WM_WTSSESSION_CHANGE, change, sessionId, SMTO_ABORTIFHUNG, 5000, &result))
      Fail("the saver did not answer the session notification within 5 s");
    return failures == 0 ? 0 : 1;
  }

  if (std::strcmp(what, "wait") == 0 || follow) {
    RECT r{}, screen{};
    for (DWORD start = GetTickCount();;) {
      GetWindowRect(saver, &r);
      screen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
      screen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
      screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
      screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
      if (EqualRect(&r, &screen) || !follow || GetTickCount() - start > 10000) break;
      Sleep(100);
    }
    std::printf("monitors:");
    EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
    std::printf("\n");
    if (!EqualRect(&r, &screen))
      std::printf("FAIL: saver at (%ld,%ld)-(%ld,%ld), virtual screen (%ld,%ld)-(%ld,%ld)\n", r.left, r.top, r.right,
                  r.bottom, screen.left, screen.top, screen.right, screen.bottom),
          ++failures;
    const LONG style = GetWindowLongA(saver, GWL_STYLE);
    if ((style & (WS_POPUP | WS_VISIBLE)) != (WS_POPUP | WS_VISIBLE) || (style & WS_CHILD))
      std::printf("FAIL: saver style 0x%08lx is not WS_POPUP | WS_VISIBLE\n", static_cast<unsigned long>(style)),
          ++failures;
    if (failures == 0) std::printf("saver window %ldx%ld covers the virtual screen\n", r.right - r.left, r.bottom - r.top);
    return failures == 0 ? 0 : 1;
  }

  // A close the saver did not request, and the system's own commands.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(saver, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result))
    Fail("the saver did not answer WM_CLOSE within 5 s");
  SendMessageTimeoutA(saver, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_ABORTIFHUNG, 5000, &result);
  SendMessageTimeoutA(saver, WM_SYSCOMMAND, SC_SCREENSAVE, 0, SMTO_ABORTIFHUNG, 5000, &result);
  PostMessageA(saver, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
  Sleep(2000);
  if (!IsWindow(saver)) Fail("the saver's window went after a WM_CLOSE it did not ask for");
  const int count = SaverCount();
  if (count != 1) std::printf("FAIL: %d saver windows after SC_SCREENSAVE\n", count), ++failures;
  if (failures == 0) std::printf("WM_CLOSE, SC_CLOSE and SC_SCREENSAVE ignored; one saver runs\n");
  return failures == 0 ? 0 : 1;
}
