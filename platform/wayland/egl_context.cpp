// OpenGL through EGL on the Wayland platform: one context, a wl_egl_window
// and its EGL surface per window. The pixel format is the one RGBA8 config
// with depth that the shared EGL set-up chooses.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <unistd.h>

#include <string>

#include "platform/egl/egl_setup.h"
#include "platform/error_sink.h"
#include "platform/wayland/wayland_backend.h"

namespace platform {
namespace {
constexpr int kTheFormat = 1;
constexpr GlContextHandle kTheContext = 1;
}  // namespace

int WaylandBackend::ChoosePixelFormat(WindowHandle window, const PixelFormatDescriptor&) {
  if (!Find(window)) return 0;
  if (eglDisplay_ == EGL_NO_DISPLAY) {
    // A compositor gone before EGL meets it is told as such (one line, in
    // the round trip), not as EGL's failure to start.
    Roundtrip();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      ReportError("EGL", "eglGetPlatformDisplayEXT is missing");
      return 0;
    }
    eglDisplay_ = getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display_, nullptr);
    if (eglDisplay_ == EGL_NO_DISPLAY) {
      ReportError("EGL", EglCause("cannot open the Wayland display"));
      return 0;
    }
    if (!SetUpEglContext(eglDisplay_, EGL_WINDOW_BIT, &eglConfig_, &eglContext_)) {
      eglTerminate(eglDisplay_);
      eglDisplay_ = EGL_NO_DISPLAY;
      eglContext_ = EGL_NO_CONTEXT;
      return 0;
    }
  }
  return kTheFormat;
}

bool WaylandBackend::SetPixelFormat(WindowHandle handle, int format) {
  WaylandWindow* window = Find(handle);
  if (!window || format != kTheFormat || eglDisplay_ == EGL_NO_DISPLAY) return false;
  if (window->layered) {
    for (OutputSurface& surface : window->outputSurfaces) {
      if (!MakeEglSurface(surface)) return false;
    }
    return true;
  }
  if (window->eglSurface != EGL_NO_SURFACE) return true;
  window->eglWindow = wl_egl_window_create(window->surface, window->width * window->scale,
                                           window->height * window->scale);
  window->eglSurface = eglCreatePlatformWindowSurface(eglDisplay_, eglConfig_, window->eglWindow, nullptr);
  if (window->eglSurface == EGL_NO_SURFACE) {
    ReportError("EGL", EglCause("cannot create a surface on the Wayland window"));
    wl_egl_window_destroy(window->eglWindow);
    window->eglWindow = nullptr;
    return false;
  }
  return true;
}

bool WaylandBackend::DescribePixelFormat(WindowHandle, int format, PixelFormatDescriptor* descriptor) {
  if (format != kTheFormat) return false;
  descriptor->nVersion = 1;
  descriptor->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  descriptor->iPixelType = PFD_TYPE_RGBA;
  descriptor->cColorBits = 32;
  descriptor->cDepthBits = 24;
  descriptor->cStencilBits = 0;
  return true;
}

GlContextHandle WaylandBackend::CreateContext(WindowHandle window) {
  const WaylandWindow* record = Find(window);
  if (!record || eglContext_ == EGL_NO_CONTEXT) return 0;
  return record->layered || record->eglSurface != EGL_NO_SURFACE ? kTheContext : 0;
}

bool WaylandBackend::MakeCurrent(WindowHandle handle, GlContextHandle context) {
  if (eglDisplay_ == EGL_NO_DISPLAY) return handle == kNoWindow;
  if (handle == kNoWindow || context == 0) {
    return eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  const WaylandWindow* window = Find(handle);
  if (!window || context != kTheContext) return false;
  if (window->layered) return MakeLayeredCurrent(*Find(handle));
  if (!eglMakeCurrent(eglDisplay_, window->eglSurface, window->eglSurface, eglContext_)) {
    ReportError("EGL", EglCause("cannot make the context current"));
    return false;
  }
  // NOTE: the frame callbacks pace us; EGL's own wait for them would block
  // the loop (and its signals) for as long as the surface is hidden.
  eglSwapInterval(eglDisplay_, 0);
  return true;
}

bool WaylandBackend::SwapBuffers(WindowHandle handle) {
  WaylandWindow* window = Find(handle);
  if (window && window->layered) return SwapLayered(*window);
  if (!window || window->eglSurface == EGL_NO_SURFACE) return false;
  RequestFrame(*window);
  if (!eglSwapBuffers(eglDisplay_, window->eglSurface)) {
    // A dead connection is told as such by the dispatch (which ends the run);
    // on a live one the fault is EGL's, and no later frame would show either:
    // end the run the same way rather than draw into nothing.
    const std::string cause = EglCause("cannot show the frame");
    Dispatch(0);
    ReportError("EGL", cause);
    _exit(1);
  }
  return true;
}

void WaylandBackend::DeleteContext(GlContextHandle) {}

}  // namespace platform
