// Makes the texture of a decoded picture. The order of the GL calls is the
// loader's design: a clamped, plainly filtered level 0 first, then the
// mipmapped filters and the whole chain from GLU, then repetition, which the
// zoom scene relies on when it shrinks a picture below its square.
#include "scenes/texture_upload.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>

#include "scenes/picture_loader.h"

namespace hl {

bool MakePictureTexture(PictureTexture& record) {
  glGenTextures(1, &record.textureName);
  glBindTexture(GL_TEXTURE_2D, record.textureName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLenum textureFormat = record.bitsPerPixel == 24 ? GL_RGB : GL_ALPHA;

  // Rows are packed without gaps; a width such as 333 gives rows that are not
  // a multiple of 4 bytes. GLU reads the same setting when it scales levels.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, textureFormat, record.width, record.height, 0, textureFormat, GL_UNSIGNED_BYTE,
               record.pixels);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gluBuild2DMipmaps(GL_TEXTURE_2D, textureFormat, record.width, record.height, textureFormat, GL_UNSIGNED_BYTE,
                    record.pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  std::free(record.pixels);
  return true;
}

}  // namespace hl
