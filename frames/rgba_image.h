#pragma once
// An image of 8-bit RGBA pixels, top row first: what the tests compare, what
// the video stream converts, and what the PNG files hold.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace frames {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes, top row first

  const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

}  // namespace frames
