#include "shell/frame_loop.h"

#include <memory>

#include "platform/clock.h"
#include "platform/termination.h"
#include "platform/window_system.h"
#include "renderer/fps_overlay.h"
#include "shell/saver_window.h"

namespace hl {

using namespace platform;

namespace {

const FpsOverlay* activeOverlay = nullptr;

// How long one wait for the compositor's frame callback lasts before the loop
// looks at its messages again.
constexpr int kFrameWaitMilliseconds = 100;

// While no frame is drawn the scene's time is still moved on this often, so
// its cycles restart and its wedge count changes when they are due.
constexpr double kHiddenTickSeconds = 0.1;

double CounterSeconds(int64_t counter) {
  return static_cast<double>(counter) / static_cast<double>(QueryPerformanceFrequency());
}

}  // namespace

const char* SetUpPixelFormat(WindowHandle window) {
  PixelFormatDescriptor descriptor;
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = 32;
  const int format = ChoosePixelFormat(window, descriptor);
  if (format == 0) return kChoosePixelFormatFailed;
  if (!SetPixelFormat(window, format, descriptor)) return kSetPixelFormatFailed;
  // Overwrites the descriptor with the chosen format; nothing reads it after.
  DescribePixelFormat(window, format, &descriptor);
  return nullptr;
}

GlContextHandle CreateCurrentGlContext(WindowHandle window) {
  const GlContextHandle context = CreateGlContext(window);
  if (!context || !MakeGlContextCurrent(window, context)) {
    DeleteGlContext(context);
    return 0;
  }
  return context;
}

void ReleaseGlContext(GlContextHandle context) {
  MakeGlContextCurrent(kNoWindow, 0);
  DeleteGlContext(context);
}

void RunFrameLoop(WindowHandle window, const RunOptions& options, const FrameFunction& frame,
                  const std::function<void()>& afterFirstFrame, const std::function<void()>& tickWhileHidden) {
  bool firstFrameShown = false;
  int64_t lastTick = QueryPerformanceCounter();
  // Moves the scene on when nothing has done so for a while: the frame shown
  // again after a hidden spell is then the one the design draws at that time,
  // with every random choice made on the way, in its order.
  const auto tickIfDue = [&] {
    const int64_t now = QueryPerformanceCounter();
    if (!tickWhileHidden || CounterSeconds(now - lastTick) < kHiddenTickSeconds) return;
    lastTick = now;
    tickWhileHidden();
  };
  const std::unique_ptr<FpsOverlay> overlay = options.fpsOverlay ? std::make_unique<FpsOverlay>() : nullptr;
  activeOverlay = overlay.get();
  for (;;) {
    if (TerminationRequested() && IsWindow(window)) DestroyWindow(window);
    Message message;
    if (PeekMessage(&message)) {
      if (message.message == WM_QUIT) break;
      DispatchMessage(message);
      continue;
    }
    // A compositor that has not asked for the next frame yet gets none, nor
    // does a window nobody can see: the wait ends on the window system's next
    // event or after a while, and the loop looks at the messages and the
    // termination request again. The renderer's clock runs on meanwhile.
    if (WindowSystem* system = CurrentWindowSystem(); system && IsWindow(window) && !system->FrameWanted(window)) {
      system->WaitForEvents(kFrameWaitMilliseconds);
      tickIfDue();
      continue;
    }
    // Nobody would see the frame: wait for the next message instead. A tenth
    // of a second at most, so that a host shown again is drawn at once.
    if (!WindowCanBeSeen(window)) {
      WaitForMessage(100);
      tickIfDue();
      continue;
    }
    const bool present = frame();
    lastTick = QueryPerformanceCounter();
    if (overlay) {
      overlay->FrameDrawn(CounterSeconds(QueryPerformanceCounter()));
      overlay->Draw();
    }
    if (present) SwapBuffers(window);
    if (!firstFrameShown) {
      firstFrameShown = true;
      if (afterFirstFrame) afterFirstFrame();
    }
    if (overlay) {
      const int64_t before = QueryPerformanceCounter();
      platform::Sleep(options.frameDelayMilliseconds);
      overlay->Slept(CounterSeconds(QueryPerformanceCounter() - before));
    } else {
      platform::Sleep(options.frameDelayMilliseconds);
    }
  }
  activeOverlay = nullptr;
}

const FpsOverlay* ActiveFpsOverlay() { return activeOverlay; }

}  // namespace hl
