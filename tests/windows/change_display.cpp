// Changes the first monitor's mode the way a user's display settings do, so
// that the system tells every window with WM_DISPLAYCHANGE, and prints the
// monitors after.
//
//   hl_change_display WIDTH HEIGHT
//
// Prints one line per failed check; exits 0 when the system took the mode.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tests/windows/probe_checks.h"

namespace {

BOOL CALLBACK PrintMonitor(HMONITOR, HDC, LPRECT m, LPARAM) {
  std::printf(" (%ld,%ld)-(%ld,%ld)", m->left, m->top, m->right, m->bottom);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hl_change_display WIDTH HEIGHT\n");
    return 2;
  }
  DISPLAY_DEVICEA device{};
  device.cb = sizeof device;
  if (!EnumDisplayDevicesA(nullptr, 0, &device, 0)) {
    probe::Fail("no display device");
    return 1;
  }
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(std::atoi(argv[1]));
  mode.dmPelsHeight = static_cast<DWORD>(std::atoi(argv[2]));
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  // Not CDS_FULLSCREEN: the mode stays after this program ends, as one the
  // user chose would.
  const LONG result = ChangeDisplaySettingsExA(device.DeviceName, &mode, nullptr, 0, nullptr);
  if (result != DISP_CHANGE_SUCCESSFUL) {
    std::printf("FAIL: %s does not take %lux%lu (result %ld)\n", device.DeviceName, mode.dmPelsWidth,
                mode.dmPelsHeight, result);
    return 1;
  }
  std::printf("%s now %lux%lu; monitors:", device.DeviceName, mode.dmPelsWidth, mode.dmPelsHeight);
  EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
  std::printf("\n");
  return 0;
}
