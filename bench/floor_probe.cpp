// The floor of the live frame's look: the least a frame of two filtered
// pictures costs on this driver. Into the window it is given (GLX), two of
// the program's pictures as one multitextured full-screen quad, both plain
// bilinear (no mipmaps), the upper blended over the lower by a constant;
// then a swap and a 10 ms sleep, like a hack run with -delay 10000. It runs
// until it is ended.
//
//   floor-probe -window-id ID
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scenes/picture_loader.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "-window-id") != 0) {
    std::fprintf(stderr, "usage: floor-probe -window-id ID\n");
    return 2;
  }
  const Window window = std::strtoul(argv[2], nullptr, 0);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "floor-probe: cannot open the display\n");
    return 1;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int found = 0;
  XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask, &wanted, &found);
  GLXContext context = visual ? glXCreateContext(display, visual, nullptr, True) : nullptr;
  if (!context || !glXMakeCurrent(display, window, context)) {
    std::fprintf(stderr, "floor-probe: no GL context for the window's visual\n");
    return 1;
  }
  auto activeTexture = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>("glActiveTextureARB")));
  auto multiTexCoord = reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>("glMultiTexCoord2fARB")));
  hl::PictureTexture pictures[2];
  if (!activeTexture || !multiTexCoord || !hl::LoadPictureTexture(pictures[0], "JPEG_EYE") ||
      !hl::LoadPictureTexture(pictures[1], "JPEG_PELIROREL")) {
    std::fprintf(stderr, "floor-probe: no multitexturing or no pictures\n");
    return 1;
  }
  glViewport(0, 0, attributes.width, attributes.height);
  for (int unit = 0; unit < 2; ++unit) {
    activeTexture(GL_TEXTURE0_ARB + unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pictures[unit].textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  // Unit 0 passes the lower picture on; unit 1 blends the upper one over it.
  activeTexture(GL_TEXTURE0_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  activeTexture(GL_TEXTURE1_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
  const GLfloat half[4] = {1, 1, 1, 0.5f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, half);
  for (float turn = 0;; turn += 0.001f) {
    glClear(GL_COLOR_BUFFER_BIT);
    // The pictures a little magnified and moving, as the layers mostly show them.
    glBegin(GL_QUADS);
    const float s[4] = {0, 1, 1, 0}, t[4] = {1, 1, 0, 0}, x[4] = {-1, 1, 1, -1}, y[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      multiTexCoord(GL_TEXTURE0_ARB, s[k] + turn, t[k]);
      multiTexCoord(GL_TEXTURE1_ARB, s[k], t[k] + turn);
      glVertex2f(x[k], y[k]);
    }
    glEnd();
    glXSwapBuffers(display, window);
    usleep(10000);
  }
}
