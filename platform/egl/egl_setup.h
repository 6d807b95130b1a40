#pragma once
// What every EGL context of ours sets up the same way, whatever it draws on:
// a Mesa pbuffer (headless/) or a Wayland surface (wayland/). An RGBA8 config
// with a 24-bit depth buffer for desktop OpenGL, and a compatibility context
// (the renderer speaks OpenGL 1.1 immediate mode). EGL types only; each
// caller brings its own display and surfaces.
#include <EGL/egl.h>

#include <string>

namespace platform {

// `what` with EGL's last error code: "cannot create the pbuffer (error 0x3003)".
std::string EglCause(const char* what);

// Initialises `display`, chooses a config whose surfaces are of
// `surfaceType` (EGL_PBUFFER_BIT, EGL_WINDOW_BIT), binds desktop OpenGL and
// creates the context. On failure reports one line under "EGL" and returns
// false; the caller terminates the display.
bool SetUpEglContext(EGLDisplay display, EGLint surfaceType, EGLConfig* config, EGLContext* context);

}  // namespace platform
