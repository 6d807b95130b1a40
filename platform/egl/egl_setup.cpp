#include "platform/egl/egl_setup.h"

#include <cstdio>

#include "platform/error_sink.h"

namespace platform {

std::string EglCause(const char* what) {
  char code[32];
  std::snprintf(code, sizeof code, " (error 0x%04x)", static_cast<unsigned>(eglGetError()));
  return std::string(what) + code;
}

bool SetUpEglContext(EGLDisplay display, EGLint surfaceType, EGLConfig* config, EGLContext* context) {
  if (!eglInitialize(display, nullptr, nullptr)) {
    ReportError("EGL", EglCause("cannot initialise the display"));
    return false;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RED_SIZE,        8,
                                     EGL_GREEN_SIZE,   8,           EGL_BLUE_SIZE,       8,
                                     EGL_ALPHA_SIZE,   8,           EGL_DEPTH_SIZE,      24,
                                     EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttributes, config, 1, &count) || count < 1) {
    ReportError("EGL", surfaceType == EGL_PBUFFER_BIT ? "no RGBA8 pbuffer config with depth for desktop OpenGL"
                                                      : "no RGBA8 window config with depth for desktop OpenGL");
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    ReportError("EGL", EglCause("desktop OpenGL is not supported"));
    return false;
  }
  *context = eglCreateContext(display, *config, EGL_NO_CONTEXT, nullptr);
  if (*context == EGL_NO_CONTEXT) {
    ReportError("EGL", EglCause("cannot create an OpenGL context"));
    return false;
  }
  return true;
}

}  // namespace platform
