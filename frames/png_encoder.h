#pragma once
// PNG files made in memory, fast enough for video rates: the rows are
// filtered with the Up filter a batch at a time and deflated at a low level.
// The same pixels always give the same bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frames/rgba_image.h"
#include "frames/stored_frame.h"

namespace frames {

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

// Writes `size` bytes somewhere; false when it cannot, the cause in errno.
using PngWrite = std::function<bool(const uint8_t* data, size_t size)>;

// The same PNG written a chunk at a time through `write`, for frames too
// large to encode in memory: it takes a few hundred KiB whatever the frame's
// size, on one thread. The pixels are those EncodePng gives. False when a
// write fails or memory runs out (ENOMEM), the cause in errno.
bool StreamPng(const StoredFrame& frame, bool keepAlpha, const PngWrite& write);

}  // namespace frames
