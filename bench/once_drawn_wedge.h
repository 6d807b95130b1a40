#pragma once
// The ring from one wedge drawn once, weighed against the designed drawing by
// once-drawn-wedge-fidelity. The scene draws its first copy (turned 0, not
// mirrored) into a texture at the view's own pixel scale, through a
// framebuffer object; every copy of the ring, that one included, is then a
// fan textured from it. A pixel costs one bilinear sample instead of the
// scene's filtered pictures, for all but the pixels of the one wedge; but the
// copies are resampled, and they lose the pictures' finest detail (the
// fidelity tool's figures stay far outside our bound), so the renderer draws
// as designed.
#include <GL/gl.h>
#include <GL/glext.h>

namespace hl {

class Scene;
struct WedgeConfig;

class OnceDrawnWedge {
 public:
  // With the GL context current, between the scene's Begin and End, under
  // the renderer's camera and the view's viewport and projection: draws the
  // ring of `config` (mirrored copies included) from `scene`'s first wedge
  // copy. False, having drawn nothing, when this context cannot (no
  // framebuffer objects, a view larger than its textures), or when the ring
  // overlaps itself (during a blend: there the overlapping copies blend over
  // each other, which copied pixels cannot); the caller then draws as
  // designed.
  bool Draw(Scene& scene, const WedgeConfig& config);

  // The GL objects go with the context; with it current, this deletes them.
  void Release();

 private:
  bool Probe();
  bool Reserve(int width, int height);

  bool probed_ = false;
  bool supported_ = false;
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  PFNGLGENFRAMEBUFFERSEXTPROC genFramebuffers_ = nullptr;
  PFNGLDELETEFRAMEBUFFERSEXTPROC deleteFramebuffers_ = nullptr;
  PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer_ = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DEXTPROC framebufferTexture2D_ = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC checkFramebufferStatus_ = nullptr;
};

}  // namespace hl
