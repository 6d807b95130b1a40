#include "frames/stored_frame.h"

#include <cstring>
#include <utility>

namespace frames {
namespace {

// BGRA pixels to RGBA, `count` of them from `from` to `to`; a word at a
// time, which the compiler turns into vector code.
void SwapRedAndBlue(const uint8_t* from, uint8_t* to, int count) {
  for (int i = 0; i < count; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, from + 4 * i, 4);
    pixel = (pixel & 0xff00ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16);
    std::memcpy(to + 4 * i, &pixel, 4);
  }
}

}  // namespace

RgbaImage ToRgbaImage(StoredFrame frame) {
  RgbaImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.pixels = std::move(frame.pixels);
  // A row at a time: the two rows that change places are swapped on the way.
  const size_t stride = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> row(stride);
  for (int top = 0, bottom = image.height - 1; top <= bottom; ++top, --bottom) {
    uint8_t* a = &image.pixels[static_cast<size_t>(top) * stride];
    uint8_t* b = &image.pixels[static_cast<size_t>(bottom) * stride];
    SwapRedAndBlue(a, row.data(), image.width);
    if (b != a) SwapRedAndBlue(b, a, image.width);
    std::memcpy(b, row.data(), stride);
  }
  return image;
}

}  // namespace frames
