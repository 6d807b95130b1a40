#pragma once
// Picture files for the user-picture tests, made with ImageMagick and
// libjpeg's tools.
#include <string>

namespace hl {

bool HaveConvert();
bool HaveJpegTools();  // cjpeg and jpegtran

// Makes a JPEG with ImageMagick: `spec` is its image description. A failure
// fails the test.
void Convert(const std::string& spec, const std::string& path);

std::string ReadAll(const std::string& path);

// An arithmetic-coded grey picture declaring width x height whose data ends
// at once: legal in arithmetic coding, where the decoder fills in the rest,
// so a few bytes make as much work as the size declares.
std::string EmptyArithmeticPicture(int width, int height, bool colour = false);

}  // namespace hl
