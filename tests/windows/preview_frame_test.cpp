// The preview draws a kaleidoscope into its child window. Wine shows no GL in
// a child window on the X screen, so the frame is read back inside the
// process: the saver's preview path runs on a thread of its own, as the .scr
// runs it, inside a host window of this test; the child is subclassed and, on
// the saver's own thread (where its GL context is current), reads the frame
// with glReadPixels. The frame is kept as preview-frame.ppm beside the
// test for a look.
#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "frames/png_image.h"
#include "shell/run_options.h"
#include "shell/saver_main.h"
#include "tests/support/image_checks.h"

namespace hl {
namespace {

constexpr UINT kReadFrame = WM_APP + 1;
WNDPROC saverProcedure = nullptr;
frames::RgbaImage frame;

LRESULT CALLBACK ReadingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kReadFrame) {
    RECT client{};
    GetClientRect(window, &client);
    frame.width = client.right;
    frame.height = client.bottom;
    frame.pixels.assign(static_cast<size_t>(frame.width) * frame.height * 4, 0);
    // NOTE: Wine's child-window drawable keeps the last frame in the back
    // buffer after the swap; its front buffer reads black.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    return glGetError() == GL_NO_ERROR;
  }
  return CallWindowProcA(saverProcedure, window, message, wParam, lParam);
}

DWORD WINAPI RunPreview(void* host) {
  const std::string command = "harbor-lights.scr /p " + std::to_string(reinterpret_cast<uintptr_t>(host));
  return static_cast<DWORD>(SaverMain(command, SW_SHOWNORMAL, RunOptions{}));
}

void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
}

TEST(PreviewFrame, TheChildShowsAKaleidoscope) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "HlPreviewFrameHost";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND host = CreateWindowExA(0, wc.lpszClassName, "PreviewHost", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                              nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(host);
  HANDLE saver = CreateThread(nullptr, 0, RunPreview, host, 0, nullptr);
  ASSERT_TRUE(saver);

  HWND child = nullptr;
  for (int i = 0; i < 300 && !child; ++i) {
    Pump(100);
    child = FindWindowExA(host, nullptr, "OpenGL", "SaverWindow");
  }
  ASSERT_TRUE(child) << "no preview child within 30 s";
  saverProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReadingProcedure)));
  ASSERT_TRUE(saverProcedure);
  // A few seconds of frames, then one read on the saver's thread.
  Pump(3000);
  DWORD_PTR read = 0;
  ASSERT_TRUE(SendMessageTimeoutA(child, kReadFrame, 0, 0, SMTO_ABORTIFHUNG, 10000, &read));
  EXPECT_EQ(read, 1u) << "glReadPixels failed";

  if (FILE* file = std::fopen("preview-frame.ppm", "wb")) {
    std::fprintf(file, "P6 %d %d 255\n", frame.width, frame.height);
    // GL's rows run bottom-up.
    for (int y = frame.height - 1; y >= 0; --y) {
      for (int x = 0; x < frame.width; ++x) std::fwrite(&frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4], 1, 3, file);
    }
    std::fclose(file);
  }
  DestroyWindow(host);
  for (int i = 0; i < 100 && WaitForSingleObject(saver, 0) != WAIT_OBJECT_0; ++i) Pump(100);
  DWORD status = 99;
  EXPECT_EQ(WaitForSingleObject(saver, 0), WAIT_OBJECT_0) << "the preview outlived its host";
  GetExitCodeThread(saver, &status);
  EXPECT_EQ(status, 0u);
  CloseHandle(saver);

  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 240);
  for (size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
  const testing_support::Point centre = testing_support::ImageCentre(frame);
  const double radius = std::min(frame.width, frame.height) * 0.36;
  double best = 1e9;
  for (int n = 10; n <= 22; n += 2) {
    best = std::min(best, testing_support::RotationError(frame, centre, radius, 2 * 360.0 / n));
  }
  const int lit = testing_support::CountLitPixels(frame, 40);
  std::printf("preview frame %dx%d: %d lit pixels, rotation error %.2f\n", frame.width, frame.height, lit, best);
  EXPECT_GT(lit, frame.width * frame.height / 10) << "the preview shows little colour";
  EXPECT_LT(best, 12.0) << "no wedge symmetry about the preview's centre";
}

}  // namespace
}  // namespace hl
