// The wedge seams of the real zoom scene: every pixel inside the kaleidoscope
// is covered by exactly one copy per layer. A gap between two copies shows as
// a black pinhole that stands still on the seam; a seam drawn by both copies
// blends its layers twice and shows as a bright line.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "renderer/kaleidoscope_renderer.h"
#include "renderer/wedge_config.h"
#include "scenes/zoom_scene.h"
#include "tests/support/capability.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/image_checks.h"

namespace hl {
namespace {

using testing_support::KeepFrame;

int MaxChannel(const uint8_t* p) { return std::max({p[0], p[1], p[2]}); }

// Radius in pixels of the disc every rotation of the layers' squares covers
// (half-size 9 at z = 0, seen from 5.5 with a 90-degree field of view), less a
// margin for the square's anti-aliasing-free edge.
double DiscRadius(const frames::RgbaImage& image) { return 9.0 / 5.5 * image.height / 2.0 - 2.0; }

bool InDisc(const frames::RgbaImage& image, int x, int y, double radius) {
  const double dx = x + 0.5 - image.width / 2.0, dy = y + 0.5 - image.height / 2.0;
  return dx * dx + dy * dy < radius * radius;
}

// Pixels inside the disc that are black while none of their 8 neighbours is.
int CountPinholes(const frames::RgbaImage& image) {
  const double radius = DiscRadius(image);
  int count = 0;
  for (int y = 1; y + 1 < image.height; ++y)
    for (int x = 1; x + 1 < image.width; ++x) {
      if (!InDisc(image, x, y, radius) || MaxChannel(image.At(x, y)) != 0) continue;
      bool isolated = true;
      for (int dy = -1; dy <= 1 && isolated; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && MaxChannel(image.At(x + dx, y + dy)) < 8) isolated = false;
      if (isolated) ++count;
    }
  return count;
}

class ZoomSeams : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    width = GetParam().first;
    height = GetParam().second;
    HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(context, width, height), "a headless EGL context");
    ResetRendererProcessState();
    lastConfigSwitch = 0;
    platform::UseTimeSource(&clock);
    renderer.Create(width, height);
    scene = dynamic_cast<ZoomScene*>(renderer.scene.get());
  }
  void TearDown() override {
    renderer.Destroy();
    platform::UseTimeSource(nullptr);
  }
  frames::RgbaImage FrameAt(int64_t ms) {
    clock.SetCounter(ms * clock.CounterFrequency() / 1000);
    renderer.Frame();
    return context.ReadPixels();
  }
  // Every table entry in turn, each reached by a two-second blend, so the
  // frames show table configurations and blended ones alike.
  void NextConfigEvery(int k, int frames) {
    if (k % frames == 0) renderer.SetConfig((k / frames) % kWedgeTableSize, true);
  }

  int width = 0;
  int height = 0;
  platform::HeadlessGlContext context;
  platform::VirtualTimeSource clock;
  KaleidoscopeRenderer renderer;
  ZoomScene* scene = nullptr;
};

TEST_P(ZoomSeams, AMinuteOfFramesHasNoPinholes) {
  int total = 0;
  for (int k = 0; k < 120; ++k) {  // a minute at 2 frames a second
    NextConfigEvery(k, 8);
    const frames::RgbaImage frame = FrameAt(k * 500);
    const int pinholes = CountPinholes(frame);
    if (pinholes > 0 && total == 0) ADD_FAILURE() << "frame " << k << ": " << KeepFrame(frame, "pinholes");
    total += pinholes;
  }
  EXPECT_EQ(total, 0);
}

// With every picture a flat white, each pixel of the disc is the same blend of
// the same layers: a gap is darker, a seam drawn twice brighter.
TEST_P(ZoomSeams, FlatPicturesGiveAFlatDisc) {
  GLuint white = 0;
  glGenTextures(1, &white);
  glBindTexture(GL_TEXTURE_2D, white);
  const uint8_t texels[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (int i = 0; i < kZoomLayers; ++i) scene->textures[i].textureName = white;

  // Table configurations only: a blend may overlap its last wedge with the
  // first, or leave a sliver, by design.
  for (int k = 0; k < 56; ++k) {
    if (k % 4 == 0) renderer.SetConfig(k / 4 % kWedgeTableSize, false);
    const frames::RgbaImage frame = FrameAt(k * 500 + 3000);  // layers at partial alphas
    const double radius = DiscRadius(frame);
    const uint8_t* centre = frame.At(width / 2, height / 2);
    int off = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (!InDisc(frame, x, y, radius)) continue;
        const uint8_t* p = frame.At(x, y);
        if (std::abs(p[0] - centre[0]) > 1) {
          if (off++ == 0) firstX = x, firstY = y;
        }
      }
    ASSERT_EQ(off, 0) << "frame " << k << ": " << off << " pixels differ from the centre's " << int{centre[0]}
                      << ", first at " << firstX << "," << firstY << " (" << int{frame.At(firstX, firstY)[0]}
                      << "): " << KeepFrame(frame, "flat");
  }
  glDeleteTextures(1, &white);
}

// A flat white picture for every layer: each pixel of the disc is then the
// same blend of the same layers. A gap between copies is darker than the rest;
// a pixel drawn by two copies, where a blend's ring overlaps itself, only
// brightens (drawing over what is there never darkens it).
GLuint UseFlatPictures(ZoomScene* scene) {
  GLuint white = 0;
  glGenTextures(1, &white);
  glBindTexture(GL_TEXTURE_2D, white);
  const uint8_t texels[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (int i = 0; i < kZoomLayers; ++i) scene->textures[i].textureName = white;
  return white;
}

// Pixels of the disc darker than its most common value; the first one's place.
int GapPixels(const frames::RgbaImage& frame, int* firstX, int* firstY) {
  const double radius = DiscRadius(frame);
  int histogram[256] = {};
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (InDisc(frame, x, y, radius)) ++histogram[frame.At(x, y)[0]];
  const int usual = static_cast<int>(std::max_element(histogram, histogram + 256) - histogram);
  int gaps = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      if (!InDisc(frame, x, y, radius) || frame.At(x, y)[0] + 1 >= usual) continue;
      if (gaps++ == 0) *firstX = x, *firstY = y;
    }
  return gaps;
}

// The seams hold through the wedge blends whatever the seed (which picks the
// configurations each minute), the size and the mirror setting: the frames of
// three minutes' blends, then blended angles held one frame each on both
// sides of every count's full circle, where a ring of an even count falls
// short by up to half a degree and one of an odd count overlaps itself.
TEST(ZoomSeamsThroughBlends, NoGapAtAnySeedSizeOrMirrorSetting) {
  const struct {
    std::time_t seed;
    int width, height;
    bool mirrors;
  } rows[] = {
      {7, 640, 360, true},   {1, 801, 601, true},     {12345, 333, 517, true},
      {99, 960, 540, true},  {2026, 257, 191, true},  {7, 640, 360, false},
  };
  // Fractions of a degree short of (or past) n wedges' full circle.
  const double offsets[] = {0.49, 0.25, 0.02, -0.3};
  for (const auto& row : rows) {
    SCOPED_TRACE("seed " + std::to_string(row.seed) + ", " + std::to_string(row.width) + "x" +
                 std::to_string(row.height) + (row.mirrors ? "" : ", no mirrors"));
    platform::HeadlessGlContext context;
    HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(context, row.width, row.height), "a headless EGL context");
    ResetRendererProcessState();
    lastConfigSwitch = 0;
    platform::VirtualTimeSource clock;
    clock.SetCalendarTime(row.seed);
    platform::UseTimeSource(&clock);
    KaleidoscopeRenderer renderer;
    renderer.Create(row.width, row.height);
    const GLuint white = UseFlatPictures(dynamic_cast<ZoomScene*>(renderer.scene.get()));

    int checked = 0;
    auto check = [&](int64_t ms) {
      clock.SetCounter(ms * clock.CounterFrequency() / 1000);
      renderer.Frame(row.mirrors);
      const frames::RgbaImage frame = context.ReadPixels();
      int x = -1, y = -1;
      const int gaps = GapPixels(frame, &x, &y);
      ++checked;
      if (gaps == 0) return true;
      ADD_FAILURE() << "at " << ms << " ms, table angle " << renderer.current->angle << ", last blended "
                    << transition.blended.angle << " (count " << transition.blended.count << "): " << gaps
                    << " gap pixels, first at " << x << "," << y << ": " << KeepFrame(frame, "gaps");
      return false;
    };
    bool ok = true;
    // The minute's own changes: each blend runs two seconds from the first
    // frame past the minute.
    for (int minute = 1; minute <= 3 && ok; ++minute)
      for (int64_t ms = 0; ms <= 2200 && ok; ms += 220) ok = check(minute * 60000 + 100 + ms);
    // Between the minutes no change comes: each frame holds a blend at one angle.
    int64_t now = 185000;
    for (int n = 10; n <= 22 && ok; ++n)
      for (const double offset : offsets) {
        if (!ok) break;
        const float angle = static_cast<float>((360.0 - offset) / n);
        transition.inTransition = true;
        transition.fromAngle = transition.toAngle = angle;
        transition.startTime = static_cast<float>(now / 1000.0);
        transition.duration = 2.0f;
        ok = check(now);
        now += 500;
      }
    EXPECT_GT(checked, 60);
    glDeleteTextures(1, &white);
    renderer.Destroy();
    platform::UseTimeSource(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZoomSeams, ::testing::Values(std::make_pair(1280, 720), std::make_pair(801, 601)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace hl
