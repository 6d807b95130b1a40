#pragma once
// PNG files of 8-bit RGBA pixels through libpng, top row first: the
// independent reader and writer of the tests, the benchmarks and the tools.
// The program itself writes its frames with png_encoder.h.
#include <cstdio>
#include <string>

#include "frames/rgba_image.h"

namespace frames {

// Writes `image` to `path`; the same pixels always give the same bytes. An
// opaque image may leave out its alpha channel (a quarter smaller, faster).
// On failure returns false and `error` holds the cause.
bool WritePng(const std::string& path, const RgbaImage& image, std::string* error, bool keepAlpha = true);

// The same into an open file, a row at a time: no copy of the image is made.
// `name` is for messages.
bool WritePng(std::FILE* file, const std::string& name, const RgbaImage& image, std::string* error,
              bool keepAlpha = true);

// Reads any 8-bit PNG into RGBA.
bool ReadPng(const std::string& path, RgbaImage* image, std::string* error);

}  // namespace frames
