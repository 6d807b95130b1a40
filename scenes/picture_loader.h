#pragma once
// The picture loader: a JPEG picture stored among the program's own resources,
// decoded by libjpeg through a memory source and made into a mipmapped OpenGL
// texture. The decoding (jpeg_decoder.h) and the upload (texture_upload.h)
// are apart; here are the record and the one call the zoom scene makes.
#include <GL/gl.h>

namespace hl {

// A decoded picture and the texture made from it.
struct PictureTexture {
  unsigned char* pixels = nullptr;  // top row first, width * components bytes a row, no gaps; freed once uploaded
  int bitsPerPixel = 0;             // output components * 8: 24 colour, 8 grey
  int width = 0;
  int height = 0;
  GLuint textureName = 0;
};

// Loads the RT_RCDATA resource `resourceName` into a texture, left bound to
// GL_TEXTURE_2D with linear mipmapped minification, linear magnification and
// GL_REPEAT wrap; texture coordinate t = 0 is the top of the picture. Needs a
// current GL context. True when the texture was made. A false result leaves
// the record as it was (nothing allocated, no texture made).
bool LoadPictureTexture(PictureTexture& record, const char* resourceName);

}  // namespace hl
