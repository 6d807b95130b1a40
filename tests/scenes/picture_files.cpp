#include "tests/scenes/picture_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/run_command.h"

namespace hl {

bool HaveConvert() { return testing_support::ToolsAvailable("convert"); }

bool HaveJpegTools() { return testing_support::ToolsAvailable("cjpeg jpegtran"); }

void Convert(const std::string& spec, const std::string& path) {
  ASSERT_EQ(testing_support::RunCommand("convert " + spec + " -quality 95 '" + path + "'").status, 0) << spec;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string EmptyArithmeticPicture(int width, int height, bool colour) {
  std::string jpeg =
      testing_support::RunCommand(colour ? "convert -size 16x16 xc:gray ppm:- | cjpeg -arithmetic -sample 1x1"
                                         : "convert -size 16x16 xc:gray pgm:- | cjpeg -grayscale -arithmetic")
          .output;
  const size_t sof = jpeg.find("\xFF\xC9");
  const size_t sos = jpeg.find("\xFF\xDA");
  if (sof == std::string::npos || sos == std::string::npos) return "";
  const size_t length = (static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]);
  jpeg.resize(sos + 2 + length);
  jpeg += "\xFF\xD9";
  const char size[4] = {static_cast<char>(height >> 8), static_cast<char>(height & 0xFF), static_cast<char>(width >> 8),
                        static_cast<char>(width & 0xFF)};
  jpeg.replace(sof + 5, 4, size, 4);
  return jpeg;
}

}  // namespace hl
