// The ring from one wedge drawn once.
//
// The kaleidoscope's plane (z = 0) faces the camera square on: a point (x, y)
// of it lands on the view's pixel (width / 2 + x * s, height / 2 + y * s) with
// s = height / 11 (the camera at 5.5 with a 90-degree field of view sees 11
// units from top to bottom). So a copy turned or mirrored in the plane is the
// first copy's pixels turned or mirrored about the view's centre.
//
// The first copy is drawn through a frustum that is the view's own, widened
// by whole pixels to the box of its wedge out to the view's corners, into a
// texture of that box: texel (i, j) is the view's pixel (x0 + i, y0 + j), on
// the same pixel grid, whether that pixel is inside the view or not. Each copy
// of the ring is then a fan over its own wedge, out past the view's corners,
// whose vertices carry the texture coordinates of the same points of the
// first copy. The seam points come from the seams' shared directions, as the
// scene cuts them, so neighbouring fans meet without a gap or a doubled line.
#include "bench/once_drawn_wedge.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "renderer/gl_extensions.h"
#include "renderer/kaleidoscope_renderer.h"
#include "renderer/wedge_config.h"
#include "scenes/scene.h"

namespace hl {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The fans' far edges are chords of at most this many degrees.
constexpr double kMostDegreesPerChord = 20.0;
// The first copy is drawn this far past its edges: the ring's last wedge may
// be stretched by up to half a degree over a leftover, and shows that much
// more of the scene.
constexpr double kEdgeMarginDegrees = 1.0;
// Texels drawn around the box, for the bilinear samples at its border.
constexpr int kBorderTexels = 2;

int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

// The functions of EXT_framebuffer_object, or of ARB_framebuffer_object (the
// same calls and numbers without the suffix, and in the core of OpenGL 3.0):
// some GL libraries hand out only one of the two names.
bool OnceDrawnWedge::Probe() {
  probed_ = true;
  if (!HasGlExtension("GL_EXT_framebuffer_object") && !HasGlExtension("GL_ARB_framebuffer_object")) return false;
  auto lookUp = [](const std::string& name) {
    void* function = GlProcAddress((name + "EXT").c_str());
    return function ? function : GlProcAddress(name.c_str());
  };
  genFramebuffers_ = reinterpret_cast<PFNGLGENFRAMEBUFFERSEXTPROC>(lookUp("glGenFramebuffers"));
  deleteFramebuffers_ = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSEXTPROC>(lookUp("glDeleteFramebuffers"));
  bindFramebuffer_ = reinterpret_cast<PFNGLBINDFRAMEBUFFEREXTPROC>(lookUp("glBindFramebuffer"));
  framebufferTexture2D_ = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>(lookUp("glFramebufferTexture2D"));
  checkFramebufferStatus_ = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC>(lookUp("glCheckFramebufferStatus"));
  return genFramebuffers_ && deleteFramebuffers_ && bindFramebuffer_ && framebufferTexture2D_ &&
         checkFramebufferStatus_;
}

// A texture of at least width x height texels (powers of two, for drivers
// without other sizes), attached to the framebuffer object.
bool OnceDrawnWedge::Reserve(int width, int height) {
  const int w = PowerOfTwoAtLeast(width), h = PowerOfTwoAtLeast(height);
  if (texture_ != 0 && w <= textureWidth_ && h <= textureHeight_) return true;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (w > largest || h > largest) return false;
  if (framebuffer_ == 0) genFramebuffers_(1, &framebuffer_);
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  bindFramebuffer_(GL_FRAMEBUFFER_EXT, framebuffer_);
  framebufferTexture2D_(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_, 0);
  const bool complete = checkFramebufferStatus_(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
  bindFramebuffer_(GL_FRAMEBUFFER_EXT, 0);
  textureWidth_ = complete ? w : 0;
  textureHeight_ = complete ? h : 0;
  if (!complete) supported_ = false;
  return complete;
}

bool OnceDrawnWedge::Draw(Scene& scene, const WedgeConfig& config) {
  if (!probed_) supported_ = Probe();
  if (!supported_ || config.count < 2) return false;
  if (MakeWedgeCopy(config, 0, false).overlapped) return false;

  GLint view[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, view);
  const int width = view[2], height = view[3];
  if (width <= 0 || height <= 0) return false;
  const double s = height / 11.0;  // pixels per unit of the plane
  const double cx = width / 2.0, cy = height / 2.0;

  // Each fan reaches past the view's corners: its chords stay outside the
  // circle through them.
  const double angle = config.angle;
  const int chords = std::max(1, static_cast<int>(std::ceil(angle / kMostDegreesPerChord)));
  const double halfChord = angle / chords / 2 * (kPi / 180.0);
  const double reach = (0.5 * std::hypot(width, height) / std::cos(halfChord) + 2) / s;  // plane units

  // The first copy's box in the view's pixels, whole pixels out.
  double left = 0, right = 0, bottom = 0, top = 0;
  for (double d = 270.0 - kEdgeMarginDegrees;; d += 1.0) {
    const double at = std::min(d, 270.0 + angle + kEdgeMarginDegrees);
    const double x = reach * s * std::cos(at * (kPi / 180.0)), y = reach * s * std::sin(at * (kPi / 180.0));
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
    if (at >= 270.0 + angle + kEdgeMarginDegrees) break;
  }
  const int x0 = static_cast<int>(std::floor(cx + left)) - kBorderTexels;
  const int x1 = static_cast<int>(std::ceil(cx + right)) + kBorderTexels;
  const int y0 = static_cast<int>(std::floor(cy + bottom)) - kBorderTexels;
  const int y1 = static_cast<int>(std::ceil(cy + top)) + kBorderTexels;
  if (!Reserve(x1 - x0, y1 - y0)) return false;

  // The first copy, into the texture: the view's frustum (gluPerspective(90,
  // aspect, 1, 20): 2 / height per pixel at the near plane), moved to the box.
  const double aspect = static_cast<double>(width) / height;
  const double perPixel = 2.0 / height;
  bindFramebuffer_(GL_FRAMEBUFFER_EXT, framebuffer_);
  glViewport(0, 0, x1 - x0, y1 - y0);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glFrustum(-aspect + x0 * perPixel, -aspect + x1 * perPixel, -1 + y0 * perPixel, -1 + y1 * perPixel, 1, 20);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, x1 - x0, y1 - y0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Its neighbours across both seams too, as far as the box reaches: the
  // copies' samples along a seam then blend the pixels the ring has on both
  // sides of it, not black.
  scene.DrawWedge(MakeWedgeCopy(config, 0, false));
  scene.DrawWedge(MakeWedgeCopy(config, 0, true));
  scene.DrawWedge(MakeWedgeCopy(config, 2, true));
  bindFramebuffer_(GL_FRAMEBUFFER_EXT, 0);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glViewport(view[0], view[1], view[2], view[3]);

  // Every copy from it: each pixel takes what the texture holds, as it is.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // mirrored fans turn the other way
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const double sPerPixel = 1.0 / textureWidth_, tPerPixel = 1.0 / textureHeight_;
  auto texCoord = [&](double x, double y) {
    glTexCoord2d((cx + x * s - x0) * sPerPixel, (cy + y * s - y0) * tPerPixel);
  };
  for (int i = 0; i < config.count; i += 2) {
    for (bool mirrored : {false, true}) {
      const WedgeCopy copy = MakeWedgeCopy(config, i, mirrored);
      glBegin(GL_TRIANGLE_FAN);
      texCoord(0, 0);
      glVertex3f(0, 0, 0);
      for (int j = 0; j <= chords; ++j) {
        const int k = mirrored ? chords - j : j;  // counter-clockwise on the screen
        const double at = (270.0 + angle * k / chords) * (kPi / 180.0);
        const double x = reach * std::cos(at), y = reach * std::sin(at);
        double placed[2];
        if (k == 0) {
          placed[0] = reach * copy.lowEdge[0];
          placed[1] = reach * copy.lowEdge[1];
        } else if (k == chords) {
          placed[0] = reach * copy.highEdge[0];
          placed[1] = reach * copy.highEdge[1];
        } else {
          copy.Place(x, y, placed);
        }
        texCoord(x, y);
        glVertex3f(static_cast<float>(placed[0]), static_cast<float>(placed[1]), 0);
      }
      glEnd();
    }
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  return true;
}

void OnceDrawnWedge::Release() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  if (framebuffer_ != 0 && deleteFramebuffers_) deleteFramebuffers_(1, &framebuffer_);
  texture_ = framebuffer_ = 0;
  textureWidth_ = textureHeight_ = 0;
}

}  // namespace hl
