// Windows of other programs (-root, -window-id) are drawn through EGL on the
// X display: Mesa starts its driver there without GLX's matching of every
// visual against every driver config, which cost the start about 10 ms of
// CPU before the first frame. The config is one of the window's own visual
// with the most depth and stencil bits, as the visual's GLX config has: with
// fewer, llvmpipe draws some pixels one step apart from GLX's frames. Where
// EGL cannot be had, those windows are drawn through GLX as before.
// NOTE: Mesa 22's EGL sends a software renderer's frames to the X server
// over the connection, where GLX shares memory with it (MIT-SHM): the live
// frame measured 0 to 0.9 ms more CPU at 1280x720 (live-frame-bench).
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <vector>

#include "platform/error_sink.h"
#include "platform/x11/x11_backend.h"

namespace platform {
namespace {

// A context for one window, with the window's surface.
struct EglWindowContext {
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
};

EglWindowContext* FromHandle(GlContextHandle handle) { return reinterpret_cast<EglWindowContext*>(handle); }

}  // namespace

void* X11Backend::EglDisplay() {
  if (eglTried_) return eglDisplay_;
  eglTried_ = true;
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, display_, nullptr);
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!eglInitialize(display, nullptr, nullptr)) return nullptr;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    eglTerminate(display);
    return nullptr;
  }
  eglDisplay_ = display;
  return eglDisplay_;
}

void* X11Backend::EglConfigForVisual(VisualID visual) {
  EGLDisplay display = EglDisplay();
  if (!display) return nullptr;
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE,     1,              EGL_GREEN_SIZE,      1,
                           EGL_BLUE_SIZE,    1,              EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count < 1) return nullptr;
  std::vector<EGLConfig> configs(count);
  if (!eglChooseConfig(display, wanted, configs.data(), count, &count)) return nullptr;
  // The window's visual, with the most depth and stencil bits.
  EGLConfig best = nullptr;
  EGLint bestBits = 0;
  for (int i = 0; i < count; ++i) {
    EGLint id = 0, depth = 0, stencil = 0;
    eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &id);
    eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
    eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &stencil);
    if (static_cast<VisualID>(id) != visual) continue;
    if (!best || depth + stencil > bestBits) {
      best = configs[i];
      bestBits = depth + stencil;
    }
  }
  return best;
}

GlContextHandle X11Backend::CreateEglContext(Window window, void* config) {
  EGLDisplay display = eglDisplay_;
  auto* made = new EglWindowContext;
  made->surface = eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(window), nullptr);
  if (made->surface != EGL_NO_SURFACE) made->context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (made->context == EGL_NO_CONTEXT) {
    if (made->surface != EGL_NO_SURFACE) eglDestroySurface(display, made->surface);
    delete made;
    ReportError("EGL", "cannot create an OpenGL context");
    return 0;
  }
  const GlContextHandle handle = reinterpret_cast<GlContextHandle>(made);
  eglContexts_.insert(handle);
  return handle;
}

bool X11Backend::MakeEglCurrent(Window window, GlContextHandle handle) {
  EglWindowContext* made = FromHandle(handle);
  if (eglMakeCurrent(eglDisplay_, made->surface, made->surface, made->context)) return true;
  // A window that has just been destroyed (its owner let it go) is no
  // failure of ours to report.
  X11ErrorTrap trap(display_);
  XWindowAttributes attributes{};
  if (window && XGetWindowAttributes(display_, window, &attributes) && !trap.Failed()) {
    ReportError("EGL", "cannot make the OpenGL context current");
  }
  return false;
}

void X11Backend::DeleteEglContext(GlContextHandle handle) {
  EglWindowContext* made = FromHandle(handle);
  eglContexts_.erase(handle);
  if (eglGetCurrentContext() == made->context) eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(eglDisplay_, made->context);
  eglDestroySurface(eglDisplay_, made->surface);
  delete made;
}

void X11Backend::TerminateEgl() {
  if (!eglDisplay_) return;
  for (GlContextHandle handle : std::set<GlContextHandle>(eglContexts_)) DeleteEglContext(handle);
  eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(eglDisplay_);
  eglDisplay_ = nullptr;
}

}  // namespace platform
