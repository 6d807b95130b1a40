#include "platform/headless/headless_gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>

#include "platform/egl/egl_setup.h"
#include "platform/error_sink.h"
#include "platform/extension_list.h"

namespace platform {

struct HeadlessGlContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
};

HeadlessGlContext::HeadlessGlContext() : egl_(std::make_unique<Egl>()) {}

HeadlessGlContext::~HeadlessGlContext() { Destroy(); }

bool HeadlessGlContext::Create(int width, int height) {
  Destroy();
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!InExtensionList(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    ReportError("EGL", "the surfaceless platform (EGL_MESA_platform_surfaceless) is not available");
    return false;
  }
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    ReportError("EGL", "eglGetPlatformDisplayEXT is missing");
    return false;
  }
  egl_->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (egl_->display == EGL_NO_DISPLAY) {
    ReportError("EGL", EglCause("cannot open the surfaceless display"));
    return false;
  }
  EGLConfig config = nullptr;
  if (!SetUpEglContext(egl_->display, EGL_PBUFFER_BIT, &config, &egl_->context)) {
    Destroy();
    return false;
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  egl_->surface = eglCreatePbufferSurface(egl_->display, config, surfaceAttributes);
  if (egl_->surface == EGL_NO_SURFACE) {
    ReportError("EGL", EglCause("cannot create the pbuffer"));
    Destroy();
    return false;
  }
  if (!eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context)) {
    ReportError("EGL", EglCause("cannot make the context current"));
    Destroy();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void HeadlessGlContext::Destroy() {
  if (egl_->display == EGL_NO_DISPLAY) return;
  eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (egl_->context != EGL_NO_CONTEXT) eglDestroyContext(egl_->display, egl_->context);
  if (egl_->surface != EGL_NO_SURFACE) eglDestroySurface(egl_->display, egl_->surface);
  eglTerminate(egl_->display);
  *egl_ = Egl{};
  width_ = height_ = 0;
}

frames::RgbaImage HeadlessGlContext::ReadPixels() const { return frames::ToRgbaImage(ReadStoredFrame()); }

frames::StoredFrame HeadlessGlContext::ReadStoredFrame() const {
  frames::StoredFrame frame;
  frame.width = width_;
  frame.height = height_;
  frame.pixels.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  glFinish();
  GLint previousAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // NOTE: Mesa's software colour buffers hold BGRA. Read that way the pixels
  // come out by a plain copy, four times faster than converted to RGBA.
  glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
  return frame;
}

}  // namespace platform
