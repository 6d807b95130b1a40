// The full-screen saver's drawing on Wayland covers the outputs' layout at
// the largest output scale; each output shows its own part, and a pointer
// over any output is told in the drawing's pixels.
#include "platform/wayland/output_layout.h"

#include <gtest/gtest.h>

namespace {

using platform::OutputLayout;
using platform::OutputPlace;
using platform::Rect;

bool Same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(OutputLayoutTest, EachOutputHasItsPartOfTheDrawing) {
  struct Case {
    const char* name;
    std::vector<OutputPlace> places;
    int width, height;
    std::vector<Rect> regions;
  };
  const Case cases[] = {
      {"one output", {{0, 0, 640, 360, 1}}, 640, 360, {{0, 0, 640, 360}}},
      {"side by side", {{0, 0, 640, 360, 1}, {640, 0, 800, 600, 1}}, 1440, 600,
       {{0, 0, 640, 360}, {640, 0, 1440, 600}}},
      // The layout need not start at the origin, and may have holes.
      {"away from the origin, apart", {{-200, 100, 200, 100, 1}, {100, 300, 100, 50, 1}}, 400, 250,
       {{0, 0, 200, 100}, {300, 200, 400, 250}}},
      // Drawn at the largest scale: sharp on the dense output.
      {"mixed scales", {{0, 0, 320, 180, 2}, {320, 0, 640, 360, 1}}, 1920, 720,
       {{0, 0, 640, 360}, {640, 0, 1920, 720}}},
      // An output that has not told its size covers nothing and leaves the
      // others' places alone.
      {"an output without size", {{0, 0, 640, 360, 1}, {0, 0, 0, 0, 1}}, 640, 360, {{0, 0, 640, 360}, {}}},
      {"no outputs", {}, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputLayout layout(c.places);
    EXPECT_EQ(layout.Width(), c.width);
    EXPECT_EQ(layout.Height(), c.height);
    ASSERT_EQ(layout.Count(), c.regions.size());
    for (size_t i = 0; i < c.regions.size(); ++i) {
      EXPECT_TRUE(Same(layout.Region(i), c.regions[i])) << i << ": " << Text(layout.Region(i));
    }
  }
}

// An output that goes away takes its part with it: the drawing shrinks to
// the outputs that remain, and theirs keep their places relative to each
// other.
TEST(OutputLayoutTest, AnOutputRemovedLeavesTheOthersWhole) {
  const OutputLayout both({{0, 0, 640, 360, 1}, {640, 0, 640, 360, 1}});
  const OutputLayout first({{0, 0, 640, 360, 1}});
  const OutputLayout second({{640, 0, 640, 360, 1}});
  EXPECT_EQ(both.Width(), 1280);
  EXPECT_EQ(first.Width(), 640);
  EXPECT_TRUE(Same(first.Region(0), Rect{0, 0, 640, 360}));
  // The remaining output at the right now starts the drawing.
  EXPECT_EQ(second.Width(), 640);
  EXPECT_TRUE(Same(second.Region(0), Rect{0, 0, 640, 360}));
}

// The pointer's travel across outputs is one distance: from the right edge
// of one output to the left edge of the next is a pixel, not a screen.
TEST(OutputLayoutTest, PointerPositionsShareOneSpace) {
  const OutputLayout layout({{0, 0, 640, 360, 1}, {640, 0, 320, 180, 2}});
  struct Case {
    size_t output;
    double x, y;
    int32_t drawingX, drawingY;
  };
  const Case cases[] = {
      {0, 639.5, 10, 1279, 20},  // scale 2 drawing: logical pixels doubled
      {1, 0, 10, 1280, 20},
      {1, 319.5, 179.5, 1919, 359},
  };
  for (const Case& c : cases) {
    const platform::ScreenPoint p = layout.ToDrawing(c.output, c.x, c.y);
    EXPECT_EQ(p.x, c.drawingX) << c.output << " at " << c.x;
    EXPECT_EQ(p.y, c.drawingY) << c.output << " at " << c.y;
  }
}

}  // namespace
