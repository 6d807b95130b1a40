#pragma once
// Decoding ahead: a render knows its first frame before it has a GL context,
// so the embedded pictures that frame shows are decoded on a thread of their
// own while the context is made, and the zoom scene takes them from here
// instead of decoding them again. Decoding needs no GL; the upload waits for
// the scene.
#include <thread>

#include "scenes/picture_loader.h"
#include "scenes/zoom_layers.h"

namespace hl {

// Program-wide: embedded pictures decoded ahead of the scene, while the caller
// makes its GL context (DecodeFirstPicturesAhead); a layer takes its picture
// from here when it has one instead of decoding it again.
extern PictureTexture picturesDecodedAhead[kZoomLayers];

// Decodes the pictures of the layers shown in the first frame on a thread of
// its own, into picturesDecodedAhead. Join it before the scene's Init.
std::thread DecodeFirstPicturesAhead();

// Frees what was decoded ahead and not taken.
void ReleasePicturesDecodedAhead();

// When the picture of `slot` was decoded ahead: moves it into `record` and
// makes its texture (a GL context current), and answers true. False, with
// the record untouched, when there is none.
bool TakePictureDecodedAhead(int slot, PictureTexture& record);

}  // namespace hl
