// Each path here gives the pixels the scene's designed passes give; the zoom
// tests compare the two ways (the scene's combineLayers and
// plainFiltersWhenMagnified switch them off).
#include "scenes/zoom_fast_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "renderer/gl_extensions.h"
#include "scenes/zoom_scene.h"

namespace hl {

bool OffersLayerCombining(const char* extensions, const char* hidden) {
  return ExtensionListed(extensions, "GL_ARB_multitexture", hidden) &&
         ExtensionListed(extensions, "GL_ARB_texture_env_combine", hidden) &&
         ExtensionListed(extensions, "GL_ARB_texture_env_crossbar", hidden);
}

void ZoomFastPaths::BeginPass() {
  colourKnown_ = false;
  if (!layerCombiningProbed_) ProbeLayerCombining();
}

void ZoomFastPaths::ProbeLayerCombining() {
  layerCombiningProbed_ = true;
  layerCombining_ = false;
  if (!OffersLayerCombining(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                            std::getenv("HARBOR_LIGHTS_HIDE_GL_EXTENSIONS"))) {
    return;
  }
  // Under their extension names, or the same functions as core GL 1.3 names them.
  void* active = GlProcAddress("glActiveTextureARB");
  if (!active) active = GlProcAddress("glActiveTexture");
  void* texCoord = GlProcAddress("glMultiTexCoord2fARB");
  if (!texCoord) texCoord = GlProcAddress("glMultiTexCoord2f");
  activeTexture_ = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(active);
  multiTexCoord_ = reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(texCoord);
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  layerCombining_ = activeTexture_ && multiTexCoord_ && units >= 2;
}

// The designed passes over black give, per pixel, with layer 1 under layer 2
// (alphas a1, a2; an alpha picture shows white at a * its texel's alpha):
//   a2' C2 + (1 - a2') a1' C1,   a' = a * texel alpha,
// which unit 0 and unit 1 form in turn: unit 0 the lower layer's a1' C1 in
// colour and the upper layer's a2' in alpha (its texture read across from
// unit 1, its alpha from the vertex colour), unit 1 the mix of its own colour
// over that by that alpha. Written without blending, as nothing lies beneath.
void ZoomFastPaths::DrawTwoLayers(const ZoomScene& scene, const ZoomLayer& lower, const ZoomLayer& upper,
                                  const WedgeCopy& copy) {
  const auto& textures = scene.textures;
  const PictureTexture& lowerPicture = textures[lower.textureIndex];
  const PictureTexture& upperPicture = textures[upper.textureIndex];
  const bool lowerGrey = lowerPicture.bitsPerPixel != 24;
  const bool upperGrey = upperPicture.bitsPerPixel != 24;
  FanVertex fan[kMaxFanVertices];
  const int n = lower.WedgeFan(copy, fan);  // every layer's square is the same

  glDisable(GL_BLEND);
  activeTexture_(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, upperPicture.textureName);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, upperGrey ? GL_CONSTANT_ARB : GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_PREVIOUS_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
  const GLfloat white[4] = {upper.red, upper.green, upper.blue, 1};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);

  activeTexture_(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, lowerPicture.textureName);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, lowerGrey ? GL_SRC_ALPHA : GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_CONSTANT_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE1_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_ARB, GL_SRC_ALPHA);
  const GLfloat lowerAlpha[4] = {lower.red, lower.green, lower.blue, lower.alpha};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, lowerAlpha);
  glColor4f(1, 1, 1, upper.alpha);
  colourKnown_ = false;

  glBegin(GL_TRIANGLE_FAN);
  for (int k = 0; k < n; ++k) {
    float st[2];
    lower.TexCoord(fan[k], st);
    multiTexCoord_(GL_TEXTURE0_ARB, st[0], st[1]);
    upper.TexCoord(fan[k], st);
    multiTexCoord_(GL_TEXTURE1_ARB, st[0], st[1]);
    glVertex3f(fan[k].x, fan[k].y, 0);
  }
  glEnd();

  // Back to one plain, modulating unit and blending.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  activeTexture_(GL_TEXTURE1_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  activeTexture_(GL_TEXTURE0_ARB);
  glEnable(GL_BLEND);
}

void ZoomFastPaths::SetLayerColour(float red, float green, float blue, float alpha) {
  const float colour[4] = {red, green, blue, alpha};
  if (colourKnown_ && std::equal(colour, colour + 4, colour_)) return;
  glColor4f(red, green, blue, alpha);
  std::copy(colour, colour + 4, colour_);
  colourKnown_ = true;
}

// A picture that every pixel shows magnified is filtered by its magnifying
// filter alone, whatever the minifying one: mipmapped, the driver still works
// out each pixel's level of detail before it finds that. The layers' squares
// lie square to the view, so a picture's texels per pixel are the same all
// over; below half a texel per pixel (a margin for the driver's estimate),
// the minifying filter is set to the plain linear one, which changes no pixel
// and spares that work.
void ZoomFastPaths::ChooseMinifyingFilters(const ZoomScene& scene) {
  const auto& layers = scene.layers;
  const auto& textures = scene.textures;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The camera at 5.5 with a 90-degree field of view sees 11 units from top to bottom.
  const double pixelsPerUnit = viewport[3] / 11.0;
  for (int i = 0; i < kZoomLayers; ++i) {
    const ZoomLayer& layer = layers[i];
    PictureTexture& picture = textures[layer.textureIndex];
    if (!layer.HasPicture() || layer.alpha <= 0) continue;
    const double texelsPerPixel = layer.texW * layer.zoomBase / (2.0 * layer.scale * pixelsPerUnit);
    const bool plain = pixelsPerUnit > 0 && texelsPerPixel < 0.5;
    glBindTexture(GL_TEXTURE_2D, picture.textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, plain ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
  }
}

// The passes use a handful of GL states: each picture's format and minifying
// filter, alone or under or over another picture in the combined pass, with a
// colour per fan or, where colours change within a batch, per vertex. A
// software driver compiles shaders for each state the first time it is drawn,
// and keeps them; the animation meets the last of them only in its second
// minute. Here each is drawn once, into one pixel that the first frame clears,
// so that what the driver keeps is there from the start.
void ZoomFastPaths::WarmUpDriver(ZoomScene& scene) {
  auto& layers = scene.layers;
  const auto& textures = scene.textures;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glViewport(0, 0, 1, 1);
  // Distinct colours, so that a second fan in a batch gives the driver a new
  // one. (Each frame's Update gives the layers their own alphas again.)
  for (int i = 0; i < kZoomLayers; ++i) layers[i].alpha = 0.2f + 0.2f * static_cast<float>(i);
  WedgeCopy copy;
  copy.angle = 36;
  copy.highEdge[0] = std::sin(copy.angle * 3.14159265358979323846 / 180);
  copy.highEdge[1] = -std::cos(copy.angle * 3.14159265358979323846 / 180);

  scene.Begin();
  const GLint filters[2] = {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
  auto setFilter = [&](const ZoomLayer& layer, GLint filter) {
    glBindTexture(GL_TEXTURE_2D, textures[layer.textureIndex].textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  };
  // One layer alone, its colour given once for a run of fans.
  for (int i = 0; i < kZoomLayers; ++i) {
    if (!layers[i].HasPicture()) continue;
    for (GLint filter : filters) {
      setFilter(layers[i], filter);
      colourKnown_ = false;
      layers[i].DrawWedge(copy);
      layers[i].DrawWedge(copy);
      glFlush();
    }
  }
  // Two layers, in every pair of filters: the combined pass, then the blended
  // passes with each of the two first in a run of fans (its colour once) and
  // second (its colour in every vertex). Layers are drawn in index order: the
  // lower one of a pair has the lower index.
  for (int lower = 0; lower < kZoomLayers; ++lower) {
    for (int upper = lower + 1; upper < kZoomLayers; ++upper) {
      if (!layers[lower].HasPicture() || !layers[upper].HasPicture()) continue;
      for (GLint lowerFilter : filters) {
        for (GLint upperFilter : filters) {
          setFilter(layers[lower], lowerFilter);
          setFilter(layers[upper], upperFilter);
          if (layerCombining_) DrawTwoLayers(scene, layers[lower], layers[upper], copy);
          for (const int first : {lower, upper}) {
            colourKnown_ = false;
            layers[first].DrawWedge(copy);
            layers[first == lower ? upper : lower].DrawWedge(copy);
            glFlush();
          }
        }
      }
    }
  }
  scene.End();

  // As the pictures were made; each frame chooses again for the layers it shows.
  for (int i = 0; i < kZoomLayers; ++i) {
    if (layers[i].HasPicture()) setFilter(layers[i], GL_LINEAR_MIPMAP_LINEAR);
  }
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace hl
