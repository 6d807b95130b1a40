#include "tests/scenes/picture_test_cases.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/resources.h"
#include "tests/support/run_command.h"

namespace hl::picture_tests {

Bytes ResourceBytes(const char* name) {
  platform::ResourceBytes found = platform::FindResourceBytes(name, platform::RT_RCDATA);
  return Bytes(found.data, found.data + found.size);
}

Bytes RunCommand(const std::string& command) {
  const testing_support::CommandResult result = testing_support::RunCommand(command);
  return result.status == 0 ? Bytes(result.output.begin(), result.output.end()) : Bytes();
}

bool HaveEncoderTools() { return testing_support::ToolsAvailable("cjpeg djpeg convert"); }

Reference Djpeg(const Bytes& jpeg) {
  Reference ref;
  char path[] = "/tmp/hl-picture-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return ref;
  const bool written = write(fd, jpeg.data(), jpeg.size()) == static_cast<ssize_t>(jpeg.size());
  close(fd);
  const Bytes pnm = written ? RunCommand(std::string("djpeg -pnm ") + path) : Bytes();
  unlink(path);
  int maxValue = 0, consumed = 0;
  char magic[3] = {};
  if (pnm.size() < 16) return ref;
  const std::string header(pnm.begin(), pnm.begin() + 32);
  if (std::sscanf(header.c_str(), "%2s %d %d %d%n", magic, &ref.width, &ref.height, &maxValue, &consumed) != 4) return ref;
  ref.components = std::strcmp(magic, "P6") == 0 ? 3 : 1;
  ref.pixels.assign(pnm.begin() + consumed + 1, pnm.end());
  return ref;
}

Bytes PixelsOf(const PictureTexture& record) {
  return Bytes(record.pixels, record.pixels + static_cast<size_t>(record.width) * record.height * record.bitsPerPixel / 8);
}

void ExpectUntouched(const PictureTexture& r, const std::string& label) {
  EXPECT_EQ(r.pixels, kSentinel.pixels) << label;
  EXPECT_EQ(r.bitsPerPixel, kSentinel.bitsPerPixel) << label;
  EXPECT_EQ(r.width, kSentinel.width) << label;
  EXPECT_EQ(r.height, kSentinel.height) << label;
  EXPECT_EQ(r.textureName, kSentinel.textureName) << label;
}

}  // namespace hl::picture_tests
