#include "scenes/zoom_scene.h"

#include <GL/gl.h>

#include "renderer/kaleidoscope_renderer.h"
#include "scenes/jpeg_decoder.h"
#include "scenes/user_pictures.h"
#include "scenes/zoom_decode_ahead.h"

namespace hl {

const char* const kZoomPictureNames[kZoomLayers] = {"JPEG_EYE", "JPEG_PELIROREL", "JPEG_PELIROEYE",
                                                     "JPEG_PELIROBALL"};

ZoomScene* currentZoomScene = nullptr;
float lastConfigSwitch = 0;

namespace {

float Now() { return currentZoomScene->renderer->timeSeconds; }

}  // namespace

void ZoomLayer::Setup(int i) {
  position[0] = position[1] = position[2] = 0;
  textureIndex = i;
  scale = kSquareScale;
  phase = StartingPhase(i);
  zoomBase = static_cast<float>(currentZoomScene->textures[i].width);
  Restart();
}

void ZoomLayer::Restart() {
  red = green = blue = 1.0f;
  startTime = CycleStart(Now(), phase);
}

void ZoomLayer::Update() {
  const CyclePosition at = CycleAt(Now(), startTime);
  phase = at.phase;
  startTime = at.startTime;
  alpha = LayerAlpha(phase);
  LayerWindow window;
  if (WindowAt(zoomBase, phase, &window)) {  // at rest the window keeps its last values
    texW = texH = window.size;
    texX = texY = window.origin;
  }
  if (phase > 1.0f) {
    phase = 0;
    Restart();  // the new cycle starts at this frame's time
  }
}

void ZoomLayer::Draw() {
  glPushMatrix();
  glTranslatef(position[0], position[1], position[2]);
  glRotatef(Now(), 0, 0, 1);  // one degree a second, every layer alike
  glScalef(scale, scale, scale);
  currentZoomScene->SetLayerColour(red, green, blue, alpha);
  glBindTexture(GL_TEXTURE_2D, currentZoomScene->textures[textureIndex].textureName);
  // t = 0 is the picture's top row: the picture stands upright before rotation.
  glBegin(GL_QUADS);
  glTexCoord2f(texX, texY + texH);
  glVertex3f(-1, -1, 0);
  glTexCoord2f(texX + texW, texY + texH);
  glVertex3f(1, -1, 0);
  glTexCoord2f(texX + texW, texY);
  glVertex3f(1, 1, 0);
  glTexCoord2f(texX, texY);
  glVertex3f(-1, 1, 0);
  glEnd();
  glPopMatrix();
}

bool ZoomLayer::HasPicture() const {
  return zoomBase > 0 && currentZoomScene->textures[textureIndex].textureName != 0;
}

int ZoomLayer::WedgeFan(const WedgeCopy& copy, FanVertex* out) const {
  // The layers never move off the kaleidoscope's axis, and all turn alike.
  return SquareWedgeFan(Now(), scale, copy, out);
}

void ZoomLayer::TexCoord(const FanVertex& vertex, float* st) const {
  WindowTexCoord(texX, texY, texW, texH, vertex, st);
}

void ZoomLayer::DrawWedge(const WedgeCopy& copy) {
  FanVertex fan[kMaxFanVertices];
  const int n = WedgeFan(copy, fan);
  currentZoomScene->SetLayerColour(red, green, blue, alpha);
  glBindTexture(GL_TEXTURE_2D, currentZoomScene->textures[textureIndex].textureName);
  glBegin(GL_TRIANGLE_FAN);
  for (int k = 0; k < n; ++k) {
    float st[2];
    TexCoord(fan[k], st);
    glTexCoord2f(st[0], st[1]);
    glVertex3f(fan[k].x, fan[k].y, 0);
  }
  glEnd();
}

ZoomScene::ZoomScene(KaleidoscopeRenderer* owner) : Scene(owner) { currentZoomScene = this; }

ZoomScene::~ZoomScene() {
  if (currentZoomScene == this) currentZoomScene = nullptr;
}

void ZoomScene::Init() {
  layers = std::make_unique<ZoomLayer[]>(kZoomLayers);
  textures = std::make_unique<PictureTexture[]>(kZoomLayers);
  // The user's own pictures, where there are any, take the embedded ones'
  // places; a layer whose file does not load keeps its embedded picture.
  bool own[kZoomLayers] = {};
  LoadUserPictures(renderer->sceneOptions.pictureFolder, textures.get(), kZoomLayers, own);
  for (int i = 0; i < kZoomLayers; ++i) {
    if (own[i]) continue;
    PictureTexture& t = textures[i];
    picturePending[i] = renderer->sceneOptions.deferHiddenPictures && ReadPictureHeader(kZoomPictureNames[i], &t.width, &t.height, &t.bitsPerPixel);
    if (!picturePending[i]) LoadPicture(i);
  }
  glDisable(GL_LIGHTING);
  for (int i = 0; i < kZoomLayers; ++i) layers[i].Setup(i);
  glClearColor(0, 0, 0, 1);
  if (renderer->sceneOptions.warmDriverAtStart) fastPaths_.WarmUpDriver(*this);
}

void ZoomScene::Update() {
  for (int i = 0; i < kZoomLayers; ++i) layers[i].Update();
  LoadShownPictures();
  const float now = renderer->timeSeconds;
  if (static_cast<double>(now) - lastConfigSwitch > kWedgeChangeSeconds) {
    lastConfigSwitch = now;
    renderer->PickRandomConfig(true);
  }
}

void ZoomScene::FinishStartUp() {
  if (!renderer->sceneOptions.warmDriverAfterFirstFrame) return;
  for (int slot = 0; slot < kZoomLayers; ++slot) {
    if (!picturePending[slot]) continue;
    picturePending[slot] = false;
    LoadPicture(slot);
  }
  // Into one pixel of the back buffer, which the next frame clears whole.
  fastPaths_.WarmUpDriver(*this);
}

void ZoomScene::LoadShownPictures() {
  for (int i = 0; i < kZoomLayers; ++i) {
    const int slot = layers[i].textureIndex;
    if (!picturePending[slot] || layers[i].alpha <= 0) continue;
    picturePending[slot] = false;
    LoadPicture(slot);
  }
}

void ZoomScene::LoadPicture(int slot) {
  if (TakePictureDecodedAhead(slot, textures[slot])) return;
  LoadPictureTexture(textures[slot], kZoomPictureNames[slot]);
}

void ZoomScene::Draw() {
  // Later layers blend over earlier ones; all lie at z = 0 and the depth test
  // (GL_LEQUAL) lets equal depths pass, so a skipped layer's depth is no loss.
  for (int i = 0; i < kZoomLayers; ++i) {
    if (!layers[i].HasPicture()) continue;
    if (skipInvisibleLayers && layers[i].alpha <= 0) continue;
    layers[i].Draw();
  }
}

void ZoomScene::DrawWedge(const WedgeCopy& copy) {
  int shown[kZoomLayers];
  int count = 0;
  for (int i = 0; i < kZoomLayers; ++i) {
    if (!layers[i].HasPicture()) continue;
    if (skipInvisibleLayers && layers[i].alpha <= 0) continue;
    shown[count++] = i;
  }
  // Where each pixel gets this copy alone, over the cleared black, two layers
  // blended one over the other are one sum: drawn in one pass.
  if (count == 2 && combineLayers && fastPaths_.CanCombineLayers() && !copy.overlapped) {
    fastPaths_.DrawTwoLayers(*this, layers[shown[0]], layers[shown[1]], copy);
    return;
  }
  for (int k = 0; k < count; ++k) layers[shown[k]].DrawWedge(copy);
}

void ZoomScene::Begin() {
  fastPaths_.BeginPass();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  if (plainFiltersWhenMagnified) fastPaths_.ChooseMinifyingFilters(*this);
}

void ZoomScene::End() {
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace hl
