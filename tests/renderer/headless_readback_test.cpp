// The offscreen context's read-back: the top row first and each pixel's bytes
// in red, green, blue, alpha order, whatever order the driver keeps them in.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/capability.h"
#include "tests/support/gl_test_context.h"

namespace {

// Clears the top `topRows` rows to one colour and the rest to another, and
// checks every pixel read back; odd heights have a middle row of their own.
TEST(HeadlessReadback, TopRowFirstInRgbaOrder) {
  const struct {
    int width, height, topRows;
  } cases[] = {{1, 1, 1}, {5, 3, 1}, {4, 4, 2}, {7, 5, 3}, {333, 211, 100}};
  const unsigned char top[4] = {200, 100, 50, 255};
  const unsigned char bottom[4] = {10, 20, 240, 128};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    platform::HeadlessGlContext context;
    HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(context, c.width, c.height), "a headless EGL context");
    glClearColor(bottom[0] / 255.0f, bottom[1] / 255.0f, bottom[2] / 255.0f, bottom[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);  // GL counts rows from the bottom
    glScissor(0, c.height - c.topRows, c.width, c.topRows);
    glClearColor(top[0] / 255.0f, top[1] / 255.0f, top[2] / 255.0f, top[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const frames::RgbaImage image = context.ReadPixels();
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(c.width) * c.height * 4);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      const unsigned char* expected = y < c.topRows ? top : bottom;
      for (int x = 0; x < c.width; ++x) {
        const unsigned char* p = &image.pixels[(static_cast<size_t>(y) * c.width + x) * 4];
        for (int k = 0; k < 4; ++k) wrong += p[k] != expected[k];
      }
    }
    EXPECT_EQ(wrong, 0);
    const unsigned char* first = image.pixels.data();
    EXPECT_EQ(std::string(first, first + 4), std::string(top, top + 4)) << "the first pixel";
  }
}

}  // namespace
