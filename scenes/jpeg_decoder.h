#pragma once
// JPEG decoding without GL: a picture from the program's resources, from bytes
// the caller holds or from an open file, decoded by libjpeg into a record's
// pixels, top row first. The picture loader and the user's pictures decode
// here; the texture is made apart (texture_upload.h).
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace hl {

struct PictureTexture;  // scenes/picture_loader.h

// One per load: the bytes the memory source reads.
struct ResourceBlock {
  int reserved;
  size_t size;
  const unsigned char* data;
};

// The decoding half of LoadPictureTexture: fills the record's pixels and size,
// makes no texture and needs no GL context; MakePictureTexture finishes it.
// The decoder's messages go, under the resource's name, to the error sink.
bool DecodePictureResource(PictureTexture& record, const char* resourceName);

// Frees a decoded picture that was not uploaded, and clears the field.
void ReleasePicturePixels(PictureTexture& record);

// What a picture from outside the program may cost. Every bound is checked
// from the header, before the decoder allocates for the picture's size.
struct DecodeLimits {
  uint64_t maxPixels = UINT64_MAX;  // of the decoded (possibly reduced) picture
  // Of the picture at full size: the decoder's work grows with it whatever the
  // scale, even for a file of a few bytes (arithmetic-coded data may end early
  // by design and leave the rest to be filled).
  uint64_t maxSourcePixels = UINT64_MAX;
  // A picture of several scans (progressive) is held whole as coefficients,
  // two bytes per sample at full size, however small its output.
  uint64_t maxCoefficientBytes = UINT64_MAX;
  int maxScans = INT_MAX;
  // When above 0: decode at 1/2, 1/4 or 1/8 of the size while the shorter side
  // stays at least this long.
  int minSide = 0;
  // A picture whose data ends early fails instead of being completed in grey.
  bool refuseTruncated = false;
};

// Decodes `size` bytes of a JPEG file under `limits`: fills pixels,
// bitsPerPixel, width and height, or returns false and leaves the record as it
// was. On false, `reason` (when given) holds the one-line cause: the decoder's
// message or the bound that was passed; nothing is printed. A termination
// request (platform/termination.h) abandons any decode, this one and the
// others, within one row of work. Release the pixels with ReleasePicturePixels.
bool DecodePicture(PictureTexture& record, const unsigned char* data, size_t size, const DecodeLimits& limits,
                   std::string* reason);

// Program-wide: when set, asked now and then while a picture decodes; true
// gives the decode up without a word, as a termination request does. The
// full-screen saver sets it while it starts, so that the input that closes it
// is never kept waiting by its pictures.
extern bool (*pictureDecodeInterrupted)();

// Whether decoding is being given up: the program is ending, or the hook above
// says so.
bool PictureDecodingGivenUp();

// The same, reading an open file as the decoder asks for it (never whole):
// memory stays bounded by the limits, whatever the file's size.
bool DecodePictureFile(PictureTexture& record, platform::FileHandle file, const DecodeLimits& limits,
                       std::string* reason);

// The header alone of the RT_RCDATA resource `resourceName`: the size and
// bitsPerPixel a decode would give. False when it is missing or no JPEG.
bool ReadPictureHeader(const char* resourceName, int* width, int* height, int* bitsPerPixel);

}  // namespace hl
