// Loading a picture is its decoding, without GL, and then its upload.
#include "scenes/picture_loader.h"

#include "scenes/jpeg_decoder.h"
#include "scenes/texture_upload.h"

namespace hl {

bool LoadPictureTexture(PictureTexture& record, const char* resourceName) {
  return DecodePictureResource(record, resourceName) && MakePictureTexture(record);
}

}  // namespace hl
