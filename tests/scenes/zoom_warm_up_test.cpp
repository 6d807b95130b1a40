// Warming the driver at start draws nothing that shows: four minutes of
// animation (a whole cycle of the four layers, wedge changes with their
// blends, every picture minified and magnified, alone and in pairs) give the
// same frames as without it, and the scene leaves GL as it found it. The
// same holds when the warm-up, and the decoding of the pictures the first
// frame does not show, wait until that frame has been drawn. Whether
// the memory stays flat afterwards is for `make soak` to measure, over a real
// ten-minute run.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "renderer/kaleidoscope_renderer.h"
#include "scenes/zoom_scene.h"
#include "tests/support/capability.h"
#include "tests/support/gl_test_context.h"

namespace hl {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int64_t kStepMs = 250;
constexpr int64_t kRunMs = 250 * 1000;

enum class WarmUp { kNone, kAtStart, kAfterFirstFrame };

struct Animation {
  std::vector<std::vector<uint8_t>> frames;  // every 2.5 s
  GLint viewport[4] = {};
  std::vector<GLint> minifyingFilters;  // each picture's, after Init
  GLenum error = GL_NO_ERROR;
  // Kept back after Init, loaded once start-up finished (kAfterFirstFrame).
  int picturesPendingAtStart = 0;
  int picturesMissingAfterStartUp = 0;
  GLint viewportAfterStartUp[4] = {};
};

Animation Animate(WarmUp warm) {
  Animation run;
  platform::HeadlessGlContext context;
  if (!testing_support::CreateGlContext(context, kWidth, kHeight)) return run;
  ResetRendererProcessState();
  lastConfigSwitch = 0;
  platform::VirtualTimeSource clock;
  clock.SetCalendarTime(7);  // the seed: the same wedge changes in both runs
  platform::UseTimeSource(&clock);
  KaleidoscopeRenderer renderer;
  renderer.sceneOptions.warmDriverAtStart = warm == WarmUp::kAtStart;
  renderer.sceneOptions.deferHiddenPictures = warm == WarmUp::kAfterFirstFrame;
  renderer.sceneOptions.warmDriverAfterFirstFrame = warm == WarmUp::kAfterFirstFrame;
  renderer.Create(kWidth, kHeight);
  glGetIntegerv(GL_VIEWPORT, run.viewport);
  auto* scene = dynamic_cast<ZoomScene*>(renderer.scene.get());
  for (int i = 0; scene && i < kZoomLayers; ++i) run.picturesPendingAtStart += scene->picturePending[i] ? 1 : 0;
  for (int i = 0; scene && i < kZoomLayers; ++i) {
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, scene->textures[i].textureName);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    run.minifyingFilters.push_back(filter);
  }
  for (int64_t ms = 0; ms <= kRunMs; ms += kStepMs) {
    clock.SetCounter(ms * clock.CounterFrequency() / 1000);
    renderer.Frame();
    if (ms % 2500 == 0) run.frames.push_back(context.ReadPixels().pixels);
    if (ms == 0 && warm == WarmUp::kAfterFirstFrame && scene) {
      scene->FinishStartUp();
      glGetIntegerv(GL_VIEWPORT, run.viewportAfterStartUp);
      for (int i = 0; i < kZoomLayers; ++i) {
        if (scene->picturePending[i] || scene->textures[i].textureName == 0) ++run.picturesMissingAfterStartUp;
      }
    }
  }
  run.error = glGetError();
  renderer.Destroy();
  platform::UseTimeSource(nullptr);
  return run;
}

TEST(ZoomWarmUp, DrawsNothingThatShowsAndLeavesGlAsItWas) {
  platform::HeadlessGlContext probe;
  HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(probe, 8, 8), "a headless EGL context");
  probe.Destroy();
  const Animation warmed = Animate(WarmUp::kAtStart);
  const Animation cold = Animate(WarmUp::kNone);
  EXPECT_EQ(warmed.error, static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(std::vector<GLint>(warmed.viewport, warmed.viewport + 4), std::vector<GLint>({0, 0, kWidth, kHeight}));
  EXPECT_EQ(warmed.minifyingFilters, cold.minifyingFilters);
  ASSERT_EQ(cold.frames.size(), warmed.frames.size());
  for (size_t k = 0; k < cold.frames.size(); ++k) {
    EXPECT_TRUE(cold.frames[k] == warmed.frames[k]) << "the frame at " << k * 2.5 << " s";
  }
}

TEST(ZoomWarmUp, AfterTheFirstFrameDrawsNothingThatShowsAndLoadsEveryPicture) {
  platform::HeadlessGlContext probe;
  HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(probe, 8, 8), "a headless EGL context");
  probe.Destroy();
  const Animation late = Animate(WarmUp::kAfterFirstFrame);
  const Animation cold = Animate(WarmUp::kNone);
  EXPECT_EQ(late.error, static_cast<GLenum>(GL_NO_ERROR));
  // Init keeps the pictures back: each decodes at its first frame, and the
  // rest once start-up finishes.
  EXPECT_GT(late.picturesPendingAtStart, 0);
  EXPECT_EQ(late.picturesMissingAfterStartUp, 0);
  EXPECT_EQ(std::vector<GLint>(late.viewportAfterStartUp, late.viewportAfterStartUp + 4),
            std::vector<GLint>({0, 0, kWidth, kHeight}));
  ASSERT_EQ(cold.frames.size(), late.frames.size());
  for (size_t k = 0; k < cold.frames.size(); ++k) {
    EXPECT_TRUE(cold.frames[k] == late.frames[k]) << "the frame at " << k * 2.5 << " s";
  }
}

}  // namespace
}  // namespace hl
