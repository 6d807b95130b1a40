// The picture loader on the headless GL context: the embedded pictures and
// pictures from bytes become mipmapped textures of their decoded rows, the top
// row first, or leave no texture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "scenes/picture_loader_testing.h"
#include "tests/scenes/picture_test_cases.h"
#include "tests/support/capability.h"
#include "tests/support/gl_test_context.h"

namespace hl {
namespace {

using namespace picture_tests;

class PictureLoaderGl : public ::testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(context, 64, 64), "a headless EGL context");
  }

  // Level `level` of the bound texture as stored, one byte per component.
  static Bytes TexLevel(GLenum format, int level, int* width, int* height) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, height);
    Bytes texels(static_cast<size_t>(*width) * *height * (format == GL_RGB ? 3 : 1));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }

  static void ExpectTextureState(const PictureTexture& record, GLenum format, const std::string& label) {
    GLint bound = 0, value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), record.textureName) << label << ": left bound";
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR) << label;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR) << label;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT) << label;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_REPEAT) << label;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE) << label;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, static_cast<GLint>(format)) << label;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 4) << label << ": the unpack alignment is put back";
    // A full chain of mipmaps, down to 1 x 1.
    GLint width = 0, height = 0, level = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    for (int w = width, h = height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) ++level;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 1) << label << ": level " << level;
    EXPECT_EQ(height, 1) << label << ": level " << level;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << label;
  }

  platform::HeadlessGlContext context;
};

TEST_F(PictureLoaderGl, EmbeddedPicturesBecomeMipmappedTexturesOfTheirDecodedRows) {
  HL_REQUIRE_CAPABILITY(HaveEncoderTools(), "djpeg");
  for (const auto& p : kPictures) {
    PictureTexture record;
    ASSERT_TRUE(LoadPictureTexture(record, p.name)) << p.name;
    EXPECT_EQ(record.width, p.size) << p.name;
    EXPECT_EQ(record.height, p.size) << p.name;
    EXPECT_EQ(record.bitsPerPixel, p.bitsPerPixel) << p.name;
    EXPECT_NE(record.textureName, 0u) << p.name;
    ExpectTextureState(record, p.format, p.name);
    // Level 0 holds the rows top first, exactly as an independent decoder gives them.
    int width = 0, height = 0;
    const Bytes texels = TexLevel(p.format, 0, &width, &height);
    EXPECT_EQ(width, p.size);
    const Reference ref = Djpeg(ResourceBytes(p.name));
    EXPECT_TRUE(texels == ref.pixels) << p.name << ": texture differs from djpeg's decode";
  }
}

TEST_F(PictureLoaderGl, FirstDecodedRowIsTheTopOfThePicture) {
  HL_REQUIRE_CAPABILITY(HaveEncoderTools(), "cjpeg and convert");
  // White at the top, black at the bottom.
  const Bytes jpeg = RunCommand("convert -size 64x64 gradient:white-black pgm:- | cjpeg -grayscale");
  ASSERT_FALSE(jpeg.empty());
  PictureTexture record;
  ASSERT_TRUE(DecodePicture(record, jpeg.data(), jpeg.size()));
  EXPECT_GT(record.pixels[0], 240);
  EXPECT_LT(record.pixels[63 * 64], 15);
  ReleasePicturePixels(record);

  ASSERT_TRUE(LoadPictureTextureFromMemory(record, jpeg.data(), jpeg.size()));
  int width = 0, height = 0;
  const Bytes texels = TexLevel(GL_ALPHA, 0, &width, &height);
  ASSERT_EQ(texels.size(), 64u * 64);
  EXPECT_GT(texels[0], 240) << "t = 0 is the top edge";
  EXPECT_LT(texels[63 * 64], 15) << "t = 1 is the bottom edge";
}

TEST_F(PictureLoaderGl, PicturesFromBytesBecomeTexturesOrLeaveNone) {
  HL_REQUIRE_CAPABILITY(HaveEncoderTools(), "cjpeg and convert");
  for (const auto& c : kEncoded) {
    const Bytes jpeg = RunCommand(c.command);
    ASSERT_FALSE(jpeg.empty()) << c.label;
    PictureTexture record = kSentinel;
    GLint boundBefore = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
    ASSERT_EQ(LoadPictureTextureFromMemory(record, jpeg.data(), jpeg.size()), c.loads) << c.label;
    if (!c.loads) {
      ExpectUntouched(record, c.label);
      GLint bound = 0;
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
      EXPECT_EQ(bound, boundBefore) << c.label << ": no texture made";
      continue;
    }
    const GLenum format = c.bitsPerPixel == 24 ? GL_RGB : GL_ALPHA;
    ExpectTextureState(record, format, c.label);
  }
}

TEST_F(PictureLoaderGl, RowsThatAreNotAMultipleOfFourBytesUploadUnskewed) {
  HL_REQUIRE_CAPABILITY(HaveEncoderTools(), "cjpeg and convert");
  // Every row the same left-to-right gradient, 333 bytes a row: read with the
  // default alignment of 4 the rows would drift by 3 texels each.
  const Bytes jpeg = RunCommand(kEncoded[5].command);
  PictureTexture record;
  ASSERT_TRUE(LoadPictureTextureFromMemory(record, jpeg.data(), jpeg.size()));
  int width = 0, height = 0;
  const Bytes texels = TexLevel(GL_ALPHA, 0, &width, &height);
  ASSERT_GT(width, 16);
  ASSERT_GT(height, 16);
  EXPECT_LT(texels[0], 55);  // black at the left
  EXPECT_GT(texels[width - 1], 200);
  double worst = 0;
  for (int y = 1; y < height; ++y) {
    double diff = 0;
    for (int x = 0; x < width; ++x) diff += std::abs(texels[y * width + x] - texels[x]);
    worst = std::max(worst, diff / width);
  }
  EXPECT_LT(worst, 4.0) << "mean difference from the first row, worst row";
}

}  // namespace
}  // namespace hl
