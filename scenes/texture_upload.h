#pragma once
// The upload half of the picture loader: a decoded picture made into a
// mipmapped OpenGL texture. Apart from the decoding, which needs no GL
// (jpeg_decoder.h): pictures decoded elsewhere, or ahead, are uploaded here.

namespace hl {

struct PictureTexture;  // scenes/picture_loader.h

// Uploads record.pixels as a texture, left bound to GL_TEXTURE_2D with linear
// mipmapped minification, linear magnification and GL_REPEAT wrap (texture
// coordinate t = 0 is the first row, the top of the picture); sets
// textureName and frees the pixels (the field keeps its stale value). Needs a
// current GL context. Always true.
bool MakePictureTexture(PictureTexture& record);

}  // namespace hl
