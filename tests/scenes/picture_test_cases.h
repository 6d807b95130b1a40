#pragma once
// What the decoder's and the loader's tests share: the embedded pictures and
// their facts, pictures from an independent encoder (cjpeg, ImageMagick) and an
// independent decode (djpeg), and a record whose every field shows a change.
#include <GL/gl.h>

#include <string>
#include <vector>

#include "scenes/picture_loader.h"

namespace hl::picture_tests {

using Bytes = std::vector<unsigned char>;

// The bytes of one of the program's resources.
Bytes ResourceBytes(const char* name);

// What a shell command writes to standard output; empty when it fails.
Bytes RunCommand(const std::string& command);

bool HaveEncoderTools();

// A picture as djpeg decodes it: PNM, grey (P5) or RGB (P6).
struct Reference {
  int width = 0, height = 0, components = 0;
  Bytes pixels;
};

Reference Djpeg(const Bytes& jpeg);

Bytes PixelsOf(const PictureTexture& record);

// A record whose every field would show a change.
inline unsigned char sentinelByte;
inline const PictureTexture kSentinel{&sentinelByte, 7, 9, 11, 13};

void ExpectUntouched(const PictureTexture& r, const std::string& label);

struct PictureFacts {
  const char* name;
  int size;
  int bitsPerPixel;
  GLenum format;
};
inline const PictureFacts kPictures[] = {
    {"JPEG_EYE", 512, 24, GL_RGB},
    {"JPEG_PELIROREL", 1024, 8, GL_ALPHA},
    {"JPEG_PELIROEYE", 512, 8, GL_ALPHA},
    {"JPEG_PELIROBALL", 512, 8, GL_ALPHA},
};

struct EncodedCase {
  const char* label;
  const char* command;  // writes a JPEG to standard output
  int width, height, bitsPerPixel;
  bool loads;
};

inline const EncodedCase kEncoded[] = {
    {"baseline colour, odd size", "convert rose: -resize 333x217! ppm:- | cjpeg -quality 90", 333, 217, 24, true},
    {"progressive colour", "convert rose: -resize 333x217! ppm:- | cjpeg -progressive", 333, 217, 24, true},
    {"restart marker every MCU row", "convert rose: -resize 160x96! ppm:- | cjpeg -restart 1", 160, 96, 24, true},
    {"restart marker every MCU, 4:4:4", "convert rose: ppm:- | cjpeg -restart 1b -sample 1x1", 70, 46, 24, true},
    {"arithmetic coding", "convert rose: ppm:- | cjpeg -arithmetic", 70, 46, 24, true},
    {"grey, width 333", "convert -size 217x333 gradient:white-black -rotate 90 pgm:- | cjpeg -grayscale", 333, 217, 8,
     true},
    {"grey progressive, 1 pixel high", "convert -size 97x1 gradient:white-black pgm:- | cjpeg -progressive", 97, 1, 8,
     true},
    {"grey from colour by ImageMagick", "convert rose: -colorspace Gray -type Grayscale jpg:-", 70, 46, 8, true},
    {"CMYK by ImageMagick", "convert rose: -colorspace CMYK jpg:-", 70, 46, 0, false},
};

}  // namespace hl::picture_tests
