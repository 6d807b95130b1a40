#include "platform/linux/png_encoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace platform {
namespace {

// Level 1 of ISA-L's deflate packs frames within a few percent of zlib's and
// libdeflate's level 1 in half of libdeflate's time.
constexpr int kCompressionLevel = 1;
// Rows are filtered into a buffer of about this size and handed on a batch at
// a time: no filtered copy of the whole frame is ever made.
constexpr size_t kBatchBytes = 64 * 1024;
// Large IDAT chunks cost nothing to readers; a bound keeps each length far
// below the format's 2^31 - 1.
constexpr size_t kMaxChunk = size_t{1} << 24;

uint32_t Crc32(const uint8_t* data, size_t size) { return crc32_gzip_refl(0, data, size); }

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  out->insert(out->end(), b, b + 4);
}

void PutChunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size) out->insert(out->end(), data, data + size);
  PutU32(out, Crc32(out->data() + start, size + 4));
}

// True when every pixel has red = green = blue.
bool IsGrey(const RgbaImage& image) {
  const size_t rowBytes = static_cast<size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* p = image.pixels.data() + static_cast<size_t>(y) * rowBytes;
    // A row at a time without branching, so the loop runs as vector code.
    uint8_t differs = 0;
    for (size_t i = 0; i < rowBytes; i += 4) differs |= static_cast<uint8_t>((p[i] ^ p[i + 1]) | (p[i + 1] ^ p[i + 2]));
    if (differs) return false;
  }
  return true;
}

// One row as the PNG stores it: the filter type, then each byte less the byte
// above it (Up); the first row has zeros above it. `channels` of each RGBA
// pixel are kept. Plain loops, which the compiler turns into vector code.
void FilterRow(const uint8_t* source, const uint8_t* above, size_t width, size_t channels, uint8_t* out) {
  *out++ = 2;  // Up
  if (channels == 4) {
    for (size_t i = 0; i < width * 4; ++i) out[i] = static_cast<uint8_t>(source[i] - (above ? above[i] : 0));
  } else if (channels == 3) {
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < 3; ++c) {
        out[x * 3 + c] = static_cast<uint8_t>(source[x * 4 + c] - (above ? above[x * 4 + c] : 0));
      }
    }
  } else {
    for (size_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(source[x * 4] - (above ? above[x * 4] : 0));
  }
}

// The zlib stream of the filtered rows, appended to `out` as IDAT chunks.
void PutImageData(const RgbaImage& image, size_t channels, std::vector<uint8_t>* out) {
  const size_t width = static_cast<size_t>(image.width);
  const size_t height = static_cast<size_t>(image.height);
  const size_t stride = 1 + width * channels;
  const size_t batchRows = std::max<size_t>(1, kBatchBytes / stride);
  std::vector<uint8_t> batch(batchRows * stride);
  // The compressor's tables are kept for the thread's next frame.
  thread_local std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);

  // Left uninitialised: only what the compressor writes is ever touched.
  // Deflate never grows data by more than its stored blocks' few bytes.
  const size_t bound = height * stride + height * stride / 1024 + 1024;
  std::unique_ptr<uint8_t[]> packed(new uint8_t[bound]);
  isal_zstream stream;
  isal_deflate_init(&stream);
  stream.level = kCompressionLevel;
  stream.level_buf = levelBuffer.data();
  stream.level_buf_size = static_cast<uint32_t>(levelBuffer.size());
  stream.gzip_flag = IGZIP_ZLIB;
  stream.flush = NO_FLUSH;
  stream.next_out = packed.get();
  stream.avail_out = static_cast<uint32_t>(bound);

  const size_t rowBytes = width * 4;
  for (size_t y = 0; y < height;) {
    const size_t rows = std::min(batchRows, height - y);
    for (size_t k = 0; k < rows; ++k, ++y) {
      const uint8_t* source = image.pixels.data() + y * rowBytes;
      FilterRow(source, y > 0 ? source - rowBytes : nullptr, width, channels, &batch[k * stride]);
    }
    stream.next_in = batch.data();
    stream.avail_in = static_cast<uint32_t>(rows * stride);
    stream.end_of_stream = y == height;
    while (stream.avail_in > 0 || (stream.end_of_stream && stream.internal_state.state != ZSTATE_END)) {
      if (isal_deflate(&stream) != COMP_OK || stream.avail_out == 0) throw std::bad_alloc();
    }
  }
  const size_t size = stream.total_out;
  for (size_t at = 0; at < size; at += kMaxChunk) PutChunk(out, "IDAT", packed.get() + at, std::min(kMaxChunk, size - at));
}

}  // namespace

bool EncodePng(const RgbaImage& image, bool keepAlpha, std::vector<uint8_t>* file, std::string* error) {
  const size_t width = static_cast<size_t>(image.width);
  const size_t height = static_cast<size_t>(image.height);
  // A grey frame is written as a grey PNG: the same pixels to any reader,
  // and a third of the bytes to filter and deflate.
  const bool grey = !keepAlpha && IsGrey(image);
  const size_t channels = keepAlpha ? 4 : grey ? 1 : 3;
  try {
    file->clear();
    file->reserve(width * height * channels / 2 + 1024);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    file->insert(file->end(), kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    PutU32(&header, static_cast<uint32_t>(width));
    PutU32(&header, static_cast<uint32_t>(height));
    const uint8_t rest[5] = {8, static_cast<uint8_t>(keepAlpha ? 6 : grey ? 0 : 2), 0, 0, 0};  // depth, colour type, …
    header.insert(header.end(), rest, rest + 5);
    PutChunk(file, "IHDR", header.data(), header.size());
    PutImageData(image, channels, file);
    PutChunk(file, "IEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    *error = "out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " PNG";
    return false;
  }
  return true;
}

}  // namespace platform
