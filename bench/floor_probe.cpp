// The floor of the live frame's look: the least a frame of two filtered
// pictures costs on this driver. Into the window it is given (GLX), two of
// the program's pictures as one multitextured full-screen quad, the upper
// blended over the lower by a constant; then a swap and a 10 ms sleep, like a
// hack run with -delay 10000. It runs until it is ended.
//   - plain: both pictures bilinear (no mipmaps), a little magnified and
//     moving, as the layers show them while they arrive;
//   - --trilinear: both mipmapped (linear between two linear levels), shrunk
//     to about one and a half texels a pixel so that every pixel reads both
//     levels, as the layers show them while they depart: the look's own floor.
//
//   floor-probe [--trilinear] -window-id ID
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
  const bool trilinear = argc == 4 && std::strcmp(argv[1], "--trilinear") == 0;
  const int at = trilinear ? 2 : 1;
  if (argc != at + 2 || std::strcmp(argv[at], "-window-id") != 0) {
    std::fprintf(stderr, "usage: floor-probe [--trilinear] -window-id ID\n");
    return 2;
  }
  const Window window = std::strtoul(argv[at + 1], nullptr, 0);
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
  // The loader leaves each picture mipmapped and repeating.
  float span[2][2] = {{1, 1}, {1, 1}};  // pictures across the window, per unit
  for (int unit = 0; unit < 2; ++unit) {
    activeTexture(GL_TEXTURE0_ARB + unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pictures[unit].textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (trilinear) {
      span[unit][0] = 1.5f * attributes.width / pictures[unit].width;
      span[unit][1] = 1.5f * attributes.height / pictures[unit].height;
    }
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
    // The pictures moving, as the layers show them.
    glBegin(GL_QUADS);
    const float s[4] = {0, 1, 1, 0}, t[4] = {1, 1, 0, 0}, x[4] = {-1, 1, 1, -1}, y[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      multiTexCoord(GL_TEXTURE0_ARB, s[k] * span[0][0] + turn, t[k] * span[0][1]);
      multiTexCoord(GL_TEXTURE1_ARB, s[k] * span[1][0], t[k] * span[1][1] + turn);
      glVertex2f(x[k], y[k]);
    }
    glEnd();
    glXSwapBuffers(display, window);
    usleep(10000);
  }
}
