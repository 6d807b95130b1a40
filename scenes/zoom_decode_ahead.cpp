// The thread writes picturesDecodedAhead and nothing else; the scene reads it
// only after the caller has joined the thread.
#include "scenes/zoom_decode_ahead.h"

#include "scenes/jpeg_decoder.h"
#include "scenes/texture_upload.h"
#include "scenes/zoom_scene.h"

namespace hl {

PictureTexture picturesDecodedAhead[kZoomLayers];

std::thread DecodeFirstPicturesAhead() {
  return std::thread([] {
    for (int i = 0; i < kZoomLayers; ++i) {
      if (LayerShownInFirstFrame(i)) DecodePictureResource(picturesDecodedAhead[i], kZoomPictureNames[i]);
    }
  });
}

void ReleasePicturesDecodedAhead() {
  for (PictureTexture& picture : picturesDecodedAhead) {
    ReleasePicturePixels(picture);
    picture = PictureTexture{};
  }
}

bool TakePictureDecodedAhead(int slot, PictureTexture& record) {
  PictureTexture& ahead = picturesDecodedAhead[slot];
  if (ahead.pixels == nullptr) return false;
  record = ahead;
  ahead = PictureTexture{};
  MakePictureTexture(record);
  return true;
}

}  // namespace hl
