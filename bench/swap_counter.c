/* A preload for benchmarks: counts the frames a process shows (its
 * eglSwapBuffers and glXSwapBuffers calls) and keeps the count, as text, in
 * the file $HL_SWAP_COUNT_FILE, rewritten after every frame, so that a
 * benchmark can read it while the process runs. */
#define _GNU_SOURCE
#include <EGL/egl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static long swaps;
static int countFile = -2;

static void Counted(void) {
  ++swaps;
  if (countFile == -2) {
    const char* path = getenv("HL_SWAP_COUNT_FILE");
    countFile = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }
  if (countFile >= 0) {
    char text[32];
    const int length = snprintf(text, sizeof text, "%020ld\n", swaps);
    if (pwrite(countFile, text, (size_t)length, 0) != length) countFile = -1;
  }
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
  static EGLBoolean (*real)(EGLDisplay, EGLSurface);
  if (!real) real = (EGLBoolean(*)(EGLDisplay, EGLSurface))dlsym(RTLD_NEXT, "eglSwapBuffers");
  if (!real) {
    void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (egl) real = (EGLBoolean(*)(EGLDisplay, EGLSurface))dlsym(egl, "eglSwapBuffers");
  }
  if (!real) abort();
  Counted();
  return real(display, surface);
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  static void (*real)(void*, unsigned long);
  /* The window module that calls it loads libGLX privately: found there. */
  if (!real) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (!real) {
    void* glx = dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!glx) glx = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (glx) real = (void (*)(void*, unsigned long))dlsym(glx, "glXSwapBuffers");
  }
  if (!real) abort();
  Counted();
  real(display, drawable);
}
