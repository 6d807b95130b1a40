// A window mode's first frame: its clock starts at that frame, so however
// long the start-up before it took, it shows time 0, the very frame a render
// begins with, and it decodes no picture that frame does not show. With the
// clock started at Create, a first frame a few milliseconds late finds the
// first layer arriving, all but transparent, and decodes its picture first.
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

// The renderer's reading of whole milliseconds.
float Seconds(int64_t ms) { return static_cast<float>(static_cast<double>(ms) * static_cast<double>(0.001f)); }

struct FirstFrames {
  bool drawn = false;
  std::vector<std::vector<uint8_t>> frames;  // the first, then one 40 ms later
  std::vector<float> times;
  std::vector<bool> pendingAfterFirst;  // per picture slot, after the first frame
};

// Create at a counter of one second, the first frame `startUpMs` later, the
// second 40 ms after it.
FirstFrames RunFirstFrames(bool deferred, bool clockFromFirstFrame, int64_t startUpMs) {
  FirstFrames run;
  platform::HeadlessGlContext context;
  if (!testing_support::CreateGlContext(context, kWidth, kHeight)) return run;
  ResetRendererProcessState();
  lastConfigSwitch = 0;
  platform::VirtualTimeSource clock;
  clock.SetCalendarTime(7);  // the seed: the same wedges in every run
  clock.AdvanceMilliseconds(1000);
  platform::UseTimeSource(&clock);
  KaleidoscopeRenderer renderer;
  renderer.sceneOptions.deferHiddenPictures = deferred;
  renderer.sceneOptions.clockFromFirstFrame = clockFromFirstFrame;
  renderer.Create(kWidth, kHeight);
  auto* scene = dynamic_cast<ZoomScene*>(renderer.scene.get());
  clock.AdvanceMilliseconds(startUpMs);
  for (int k = 0; k < 2 && scene; ++k) {
    renderer.Frame();
    run.frames.push_back(context.ReadPixels().pixels);
    run.times.push_back(renderer.timeSeconds);
    if (k == 0)
      for (int i = 0; i < kZoomLayers; ++i) run.pendingAfterFirst.push_back(scene->picturePending[i]);
    clock.AdvanceMilliseconds(40);
  }
  run.drawn = scene != nullptr && glGetError() == GL_NO_ERROR;
  renderer.Destroy();
  platform::UseTimeSource(nullptr);
  return run;
}

TEST(ZoomFirstFrame, ShowsTimeZeroAndDecodesOnlyWhatItShows) {
  platform::HeadlessGlContext probe;
  HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(probe, 8, 8), "a headless EGL context");
  probe.Destroy();
  // The designed frames at 0 and 40 ms: every picture decoded at Create, the
  // first frame at once.
  const FirstFrames designed = RunFirstFrames(false, false, 0);
  ASSERT_TRUE(designed.drawn);
  ASSERT_EQ(designed.times, std::vector<float>({0.0f, Seconds(40)}));
  const struct {
    int64_t startUpMs;  // between Create and the first frame
  } cases[] = {{0}, {1}, {5}, {250}};
  for (const auto& c : cases) {
    const FirstFrames late = RunFirstFrames(true, true, c.startUpMs);
    ASSERT_TRUE(late.drawn) << c.startUpMs << " ms";
    EXPECT_EQ(late.times, designed.times) << c.startUpMs << " ms";
    for (size_t k = 0; k < designed.frames.size(); ++k)
      EXPECT_TRUE(late.frames[k] == designed.frames[k]) << c.startUpMs << " ms, frame " << k;
    // Layer 0 arrives from phase 0 on: at time 0 it shows nothing, and its
    // picture waits.
    EXPECT_TRUE(late.pendingAfterFirst[0]) << c.startUpMs << " ms";
    EXPECT_FALSE(late.pendingAfterFirst[1]) << c.startUpMs << " ms: the layer the first frame shows";
  }
  // The clock started at Create: 5 ms late, the first frame decodes layer 0's picture.
  const FirstFrames fromCreate = RunFirstFrames(true, false, 5);
  ASSERT_TRUE(fromCreate.drawn);
  EXPECT_EQ(fromCreate.times[0], Seconds(5));
  EXPECT_FALSE(fromCreate.pendingAfterFirst[0]);
}

}  // namespace
}  // namespace hl
