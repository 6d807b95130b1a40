#pragma once
// PNG files made in memory, fast enough for video rates: the rows are
// filtered with the Up filter a batch at a time and deflated at a low level.
// The same pixels always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/png_image.h"
#include "platform/linux/stored_frame.h"

namespace platform {

// Encodes `image` as an 8-bit PNG, RGB when `keepAlpha` is false (the alpha
// channel is dropped, not blended), or grey when every pixel is grey. With
// `split`, two threads share the work (other bytes, the same pixels). Returns
// false only when memory runs out.
bool EncodePng(const RgbaImage& image, bool keepAlpha, std::vector<uint8_t>* file, std::string* error,
               bool split = false);

// The same for a frame as the driver keeps it, read as it lies: the file is
// byte for byte the one its RgbaImage gives.
bool EncodePng(const StoredFrame& frame, bool keepAlpha, std::vector<uint8_t>* file, std::string* error,
               bool split = false);

}  // namespace platform
