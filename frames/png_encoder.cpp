#include "frames/png_encoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace frames {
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

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
const uint8_t kZlibHeader[2] = {0x78, 0x01};  // deflate, 32 KiB window, fastest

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

// Where a frame's rows lie: row y, counted from the top, starts at
// top + y * step (a negative step for a frame kept bottom row first), and
// each pixel is four bytes, RGBA or BGRA.
struct Rows {
  const uint8_t* top;
  ptrdiff_t step;
  size_t width;
  size_t height;
  bool bgra;

  const uint8_t* Row(size_t y) const { return top + static_cast<ptrdiff_t>(y) * step; }
};

Rows RowsOf(const RgbaImage& image) {
  const size_t stride = static_cast<size_t>(image.width) * 4;
  return {image.pixels.data(), static_cast<ptrdiff_t>(stride), static_cast<size_t>(image.width),
          static_cast<size_t>(image.height), false};
}

Rows RowsOf(const StoredFrame& frame) {
  const size_t stride = static_cast<size_t>(frame.width) * 4;
  const size_t height = static_cast<size_t>(frame.height);
  const uint8_t* top = height > 0 ? frame.pixels.data() + (height - 1) * stride : frame.pixels.data();
  return {top, -static_cast<ptrdiff_t>(stride), static_cast<size_t>(frame.width), height, true};
}

// True when every pixel has red = green = blue (in either byte order).
bool IsGrey(const Rows& rows) {
  const size_t rowBytes = rows.width * 4;
  for (size_t y = 0; y < rows.height; ++y) {
    const uint8_t* p = rows.Row(y);
    // A row at a time without branching, so the loop runs as vector code.
    uint8_t differs = 0;
    for (size_t i = 0; i < rowBytes; i += 4) differs |= static_cast<uint8_t>((p[i] ^ p[i + 1]) | (p[i + 1] ^ p[i + 2]));
    if (differs) return false;
  }
  return true;
}

// One row as the PNG stores it: the filter type, then each byte less the byte
// above it (Up); the first row has zeros above it. `channels` of each pixel
// are kept, in RGBA order: in a BGRA frame red and blue trade places here.
// Plain loops over constant offsets, which the compiler turns into vector code
// (at -O3: see CMakeLists.txt).
template <bool kBgra>
void FilterRowAs(const uint8_t* source, const uint8_t* above, size_t width, size_t channels, uint8_t* out) {
  static constexpr size_t kFrom[4] = {kBgra ? 2u : 0u, 1, kBgra ? 0u : 2u, 3};
  *out++ = 2;  // Up
  if (channels == 4) {
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < 4; ++c) {
        out[x * 4 + c] = static_cast<uint8_t>(source[x * 4 + kFrom[c]] - (above ? above[x * 4 + kFrom[c]] : 0));
      }
    }
  } else if (channels == 3) {
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < 3; ++c) {
        out[x * 3 + c] = static_cast<uint8_t>(source[x * 4 + kFrom[c]] - (above ? above[x * 4 + kFrom[c]] : 0));
      }
    }
  } else {
    for (size_t x = 0; x < width; ++x) {
      out[x] = static_cast<uint8_t>(source[x * 4 + kFrom[0]] - (above ? above[x * 4 + kFrom[0]] : 0));
    }
  }
}

void FilterRow(const Rows& rows, size_t y, size_t channels, uint8_t* out) {
  const uint8_t* above = y > 0 ? rows.Row(y - 1) : nullptr;
  if (rows.bgra) {
    FilterRowAs<true>(rows.Row(y), above, rows.width, channels, out);
  } else {
    FilterRowAs<false>(rows.Row(y), above, rows.width, channels, out);
  }
}

// Rows [first, last) of the image, filtered and deflated as raw deflate
// blocks. The last part ends the stream; any other ends on a byte boundary
// (a sync flush) with the stream still open, so that the next part's blocks
// follow it.
struct DeflatedRows {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  size_t filteredBytes = 0;
  uint32_t adler = 1;  // of the filtered bytes
};

// A raw deflate stream at our level, its tables kept for the thread's next
// frame.
void StartDeflate(isal_zstream* stream) {
  thread_local std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
  isal_deflate_init(stream);
  stream->level = kCompressionLevel;
  stream->level_buf = levelBuffer.data();
  stream->level_buf_size = static_cast<uint32_t>(levelBuffer.size());
  stream->gzip_flag = IGZIP_DEFLATE;
}

DeflatedRows DeflateRows(const Rows& rows, size_t channels, size_t first, size_t last, bool endsStream) {
  const size_t stride = 1 + rows.width * channels;
  const size_t batchRows = std::max<size_t>(1, kBatchBytes / stride);
  std::vector<uint8_t> batch(batchRows * stride);

  DeflatedRows part;
  part.filteredBytes = (last - first) * stride;
  // Left uninitialised: only what the compressor writes is ever touched.
  // Deflate never grows data by more than its stored blocks' few bytes.
  const size_t bound = part.filteredBytes + part.filteredBytes / 1024 + 1024;
  part.bytes.reset(new uint8_t[bound]);
  isal_zstream stream;
  StartDeflate(&stream);
  stream.next_out = part.bytes.get();
  stream.avail_out = static_cast<uint32_t>(bound);

  for (size_t y = first; y < last;) {
    const size_t count = std::min(batchRows, last - y);
    for (size_t k = 0; k < count; ++k, ++y) FilterRow(rows, y, channels, &batch[k * stride]);
    part.adler = isal_adler32(part.adler, batch.data(), count * stride);
    stream.next_in = batch.data();
    stream.avail_in = static_cast<uint32_t>(count * stride);
    const bool lastBatch = y == last;
    stream.end_of_stream = lastBatch && endsStream;
    stream.flush = lastBatch && !endsStream ? SYNC_FLUSH : NO_FLUSH;
    for (;;) {
      if (isal_deflate(&stream) != COMP_OK || stream.avail_out == 0) throw std::bad_alloc();
      if (stream.avail_in > 0) continue;
      if (!lastBatch) break;
      if (endsStream ? stream.internal_state.state == ZSTATE_END : stream.internal_state.state == ZSTATE_NEW_HDR) {
        break;
      }
    }
  }
  part.size = stream.total_out;
  return part;
}

// The Adler-32 of two byte strings one after the other, from theirs.
uint32_t CombineAdler(uint32_t first, uint32_t second, size_t secondLength) {
  constexpr uint64_t kBase = 65521;
  const uint64_t remainder = secondLength % kBase;
  uint64_t sum1 = first & 0xffff;
  uint64_t sum2 = (remainder * sum1) % kBase;
  sum1 = (sum1 + (second & 0xffff) + kBase - 1) % kBase;
  sum2 = (sum2 + ((first >> 16) & 0xffff) + ((second >> 16) & 0xffff) + kBase - remainder) % kBase;
  return static_cast<uint32_t>(sum1 | (sum2 << 16));
}

// The zlib stream of the filtered rows, appended to `out` as IDAT chunks. With
// `split`, the lower half of the rows is deflated on a second thread: its
// blocks start afresh, a little larger, in half the time.
void PutImageData(const Rows& rows, size_t channels, bool split, std::vector<uint8_t>* out) {
  const size_t height = rows.height;
  size_t middle = split && height >= 2 ? height / 2 : height;
  DeflatedRows upper, lower;
  bool lowerFailed = false;
  std::thread helper;
  if (middle < height) {
    try {
      helper = std::thread([&] {
        try {
          lower = DeflateRows(rows, channels, middle, height, /*endsStream=*/true);
        } catch (const std::bad_alloc&) {
          lowerFailed = true;
        }
      });
    } catch (const std::system_error&) {
      middle = height;  // no second thread to be had: one does it all
    }
  }
  try {
    upper = DeflateRows(rows, channels, 0, middle, /*endsStream=*/middle == height);
  } catch (const std::bad_alloc&) {
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
  if (lowerFailed) throw std::bad_alloc();

  std::vector<uint8_t> stream;
  stream.reserve(2 + upper.size + lower.size + 4);
  stream.insert(stream.end(), kZlibHeader, kZlibHeader + 2);
  stream.insert(stream.end(), upper.bytes.get(), upper.bytes.get() + upper.size);
  uint32_t adler = upper.adler;
  if (lower.bytes) {
    stream.insert(stream.end(), lower.bytes.get(), lower.bytes.get() + lower.size);
    adler = CombineAdler(adler, lower.adler, lower.filteredBytes);
  }
  PutU32(&stream, adler);
  for (size_t at = 0; at < stream.size(); at += kMaxChunk) {
    PutChunk(out, "IDAT", stream.data() + at, std::min(kMaxChunk, stream.size() - at));
  }
}

// The colour type and channels a frame is written with. A grey frame is
// written as a grey PNG: the same pixels to any reader, and a third of the
// bytes to filter and deflate.
struct PixelLayout {
  uint8_t colourType;
  size_t channels;
};

PixelLayout LayoutOf(const Rows& rows, bool keepAlpha) {
  if (keepAlpha) return {6, 4};
  return IsGrey(rows) ? PixelLayout{0, 1} : PixelLayout{2, 3};
}

// The signature and the IHDR chunk.
std::vector<uint8_t> FileHeader(const Rows& rows, PixelLayout layout) {
  std::vector<uint8_t> file(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutU32(&header, static_cast<uint32_t>(rows.width));
  PutU32(&header, static_cast<uint32_t>(rows.height));
  const uint8_t rest[5] = {8, layout.colourType, 0, 0, 0};  // depth, colour type, deflate, adaptive, no interlace
  header.insert(header.end(), rest, rest + 5);
  PutChunk(&file, "IHDR", header.data(), header.size());
  return file;
}

bool Encode(const Rows& rows, bool keepAlpha, std::vector<uint8_t>* file, std::string* error, bool split) {
  try {
    const PixelLayout layout = LayoutOf(rows, keepAlpha);
    const std::vector<uint8_t> header = FileHeader(rows, layout);
    // The caller's buffer is kept from frame to frame: cleared, not replaced.
    file->clear();
    file->reserve(rows.width * rows.height * layout.channels / 2 + 1024);
    file->insert(file->end(), header.begin(), header.end());
    PutImageData(rows, layout.channels, split, file);
    PutChunk(file, "IEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    *error = "out of memory for a " + std::to_string(rows.width) + "x" + std::to_string(rows.height) + " PNG";
    return false;
  }
  return true;
}

// The zlib stream as IDAT chunks of up to kStreamChunk bytes, each handed on
// as soon as it is full.
class IdatStream {
 public:
  explicit IdatStream(const PngWrite& write) : write_(write) { buffer_.reserve(kStreamChunk); }

  bool Put(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t n = std::min(size, kStreamChunk - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + n);
      data += n;
      size -= n;
      if (buffer_.size() == kStreamChunk && !Flush()) return false;
    }
    return true;
  }

  bool Flush() {
    if (buffer_.empty()) return true;
    std::vector<uint8_t> head, tail;
    PutU32(&head, static_cast<uint32_t>(buffer_.size()));
    head.insert(head.end(), {'I', 'D', 'A', 'T'});
    const uint32_t crc = crc32_gzip_refl(Crc32(head.data() + 4, 4), buffer_.data(), buffer_.size());
    PutU32(&tail, crc);
    const bool written = write_(head.data(), head.size()) && write_(buffer_.data(), buffer_.size()) &&
                         write_(tail.data(), tail.size());
    buffer_.clear();
    return written;
  }

 private:
  static constexpr size_t kStreamChunk = size_t{1} << 20;
  const PngWrite& write_;
  std::vector<uint8_t> buffer_;
};

// The rows filtered and deflated a batch at a time into `idat`.
bool StreamImageData(const Rows& rows, size_t channels, IdatStream* idat) {
  const size_t stride = 1 + rows.width * channels;
  const size_t batchRows = std::max<size_t>(1, kBatchBytes / stride);
  std::vector<uint8_t> batch(batchRows * stride);
  std::vector<uint8_t> out(kBatchBytes);
  isal_zstream stream;
  StartDeflate(&stream);
  if (!idat->Put(kZlibHeader, sizeof kZlibHeader)) return false;
  uint32_t adler = 1;
  for (size_t y = 0; y < rows.height;) {
    const size_t count = std::min(batchRows, rows.height - y);
    for (size_t k = 0; k < count; ++k, ++y) FilterRow(rows, y, channels, &batch[k * stride]);
    adler = isal_adler32(adler, batch.data(), count * stride);
    stream.next_in = batch.data();
    stream.avail_in = static_cast<uint32_t>(count * stride);
    stream.end_of_stream = y == rows.height;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uint32_t>(out.size());
      if (isal_deflate(&stream) != COMP_OK) throw std::bad_alloc();
      if (!idat->Put(out.data(), out.size() - stream.avail_out)) return false;
    } while (stream.avail_in > 0 || (stream.end_of_stream && stream.internal_state.state != ZSTATE_END));
  }
  std::vector<uint8_t> trailer;
  PutU32(&trailer, adler);
  return idat->Put(trailer.data(), trailer.size()) && idat->Flush();
}

}  // namespace

bool EncodePng(const RgbaImage& image, bool keepAlpha, std::vector<uint8_t>* file, std::string* error, bool split) {
  return Encode(RowsOf(image), keepAlpha, file, error, split);
}

bool EncodePng(const StoredFrame& frame, bool keepAlpha, std::vector<uint8_t>* file, std::string* error, bool split) {
  return Encode(RowsOf(frame), keepAlpha, file, error, split);
}

bool StreamPng(const StoredFrame& frame, bool keepAlpha, const PngWrite& write) {
  const Rows rows = RowsOf(frame);
  try {
    const PixelLayout layout = LayoutOf(rows, keepAlpha);
    const std::vector<uint8_t> header = FileHeader(rows, layout);
    if (!write(header.data(), header.size())) return false;
    IdatStream idat(write);
    if (!StreamImageData(rows, layout.channels, &idat)) return false;
    std::vector<uint8_t> end;
    PutChunk(&end, "IEND", nullptr, 0);
    return write(end.data(), end.size());
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
  }
}

}  // namespace frames
