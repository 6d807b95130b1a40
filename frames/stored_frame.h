#pragma once
// A frame as Mesa's software colour buffers hold it, read back by a plain
// copy: rows bottom to top, each pixel's bytes blue, green, red, alpha. The
// PNG encoder reads it as it lies; anything else turns it into an RgbaImage.
#include <cstdint>
#include <vector>

#include "frames/rgba_image.h"

namespace frames {

struct StoredFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes, bottom row first, BGRA
};

// The same pixels top row first in RGBA order, in the frame's own memory.
RgbaImage ToRgbaImage(StoredFrame frame);

}  // namespace frames
