#pragma once
// For tests, benches and fuzz targets only: ways into the picture loader that
// the program itself never takes. They are defined with the decoder; nothing
// of the program calls them.
#include <cstddef>
#include <cstdint>

#include "scenes/jpeg_decoder.h"
#include "scenes/picture_loader.h"
#include "scenes/texture_upload.h"

struct jpeg_decompress_struct;

namespace hl {

// Decodes `size` bytes of a JPEG file without limits but `maxPixels` (a
// picture of more is refused once its header is read), as the embedded
// pictures are decoded: the decoder's messages go, with "JPEG picture" before
// them, to the error sink. Fills pixels, bitsPerPixel, width and height, or
// returns false and leaves the record as it was. Release the pixels with
// ReleasePicturePixels.
bool DecodePicture(PictureTexture& record, const unsigned char* data, size_t size, uint64_t maxPixels = UINT64_MAX);

// The same bytes through the loader's whole path: decoded as above, then made
// into the texture LoadPictureTexture makes. Needs a current GL context.
inline bool LoadPictureTextureFromMemory(PictureTexture& record, const unsigned char* data, size_t size) {
  return DecodePicture(record, data, size) && MakePictureTexture(record);
}

// Gives `cinfo` the memory source over `block` (allocated in the decompressor's
// permanent pool when it has no source yet), as every decode from memory does.
void InstallMemorySource(jpeg_decompress_struct& cinfo, ResourceBlock* block);

}  // namespace hl
