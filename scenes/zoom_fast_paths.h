#pragma once
// The zoom scene's driver fast paths: the very pixels of the scene's blended
// passes, for less work on the drivers it meets (a software rasteriser above
// all). Two shown layers drawn in one multitextured pass, plain filters for
// pictures that show magnified, a colour not given twice, and every GL state
// the passes use drawn once at start. The scene (zoom_scene.cpp) draws the
// same frames without any of them.
#include <GL/gl.h>
#include <GL/glext.h>

namespace hl {

struct WedgeCopy;
struct ZoomLayer;
class ZoomScene;

// Whether an extension list (GL_EXTENSIONS, less the names in `hidden`)
// offers what the one-pass drawing of two layers needs: several texture units
// whose results combine, each able to read another unit's texture.
bool OffersLayerCombining(const char* extensions, const char* hidden);

// One per scene, for the GL context the scene draws in.
class ZoomFastPaths {
 public:
  // At the start of each pass: whatever was drawn since the last one may have
  // changed the colour. The first pass also asks the driver what it offers
  // (the environment's HARBOR_LIGHTS_HIDE_GL_EXTENSIONS hides names from it).
  void BeginPass();

  // Whether this context offers the one pass (known after the first pass).
  bool CanCombineLayers() const { return layerCombining_; }

  // The colour a layer draws with. A colour GL holds already from earlier in
  // this pass is not given again: on Mesa, a colour given while earlier fans
  // are still batched makes the driver carry a colour in every vertex from
  // then on, a second vertex layout whose shaders it compiles on the spot.
  void SetLayerColour(float red, float green, float blue, float alpha);

  // Two layers of `scene`, `lower` under `upper`, cut to one wedge copy in a
  // single pass over black. Only where CanCombineLayers().
  void DrawTwoLayers(const ZoomScene& scene, const ZoomLayer& lower, const ZoomLayer& upper, const WedgeCopy& copy);

  // For each layer of `scene` that shows, the plain linear minifying filter
  // where its picture shows magnified everywhere, the mipmapped one elsewhere.
  void ChooseMinifyingFilters(const ZoomScene& scene);

  // Draws every GL state the passes of `scene` use once, into one pixel that
  // the first frame clears. Call at the end of the scene's Init.
  void WarmUpDriver(ZoomScene& scene);

 private:
  void ProbeLayerCombining();

  // The colour GL holds, when this pass gave it.
  bool colourKnown_ = false;
  float colour_[4] = {};
  bool layerCombiningProbed_ = false;
  bool layerCombining_ = false;
  PFNGLACTIVETEXTUREARBPROC activeTexture_ = nullptr;
  PFNGLMULTITEXCOORD2FARBPROC multiTexCoord_ = nullptr;
};

}  // namespace hl
