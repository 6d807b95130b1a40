// The render's outputs: PNG files through the atomic-file kit, so that a
// reader never sees a part of a frame and a planted link is never followed,
// and the YUV4MPEG2 stream.
#include "frames/frame_outputs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "frames/png_encoder.h"
#include "frames/y4m_stream.h"
#include "platform/linux/atomic_file.h"

namespace frames {
namespace {

constexpr int64_t kLargeFramePixels = int64_t{4096} * 4096;

std::string FrameName(long index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05ld.png", index);
  return name;
}

bool IsFrameName(const std::string& name) {
  return name.size() >= 10 && name.compare(0, 6, "frame-") == 0 && name.compare(name.size() - 4, 4, ".png") == 0;
}

}  // namespace

bool IsLargeFrame(int width, int height) { return int64_t{width} * height > kLargeFramePixels; }

std::unique_ptr<PngFolderOutput> PngFolderOutput::Open(const std::string& directory, bool overwrite,
                                                       std::string* error, bool* refused) {
  *refused = false;
  std::string failed;
  if (!platform::MakeFolders(directory, 0755, platform::MadeFolderOwner::Process, &failed)) {
    *error = "cannot write frames to " + failed + ": " + std::strerror(errno);
    return nullptr;
  }
  const int folder = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    *error = "cannot write frames to " + directory + ": " +
             (errno == ENOTDIR ? std::string("not a folder") : std::strerror(errno));
    return nullptr;
  }
  // A render holds its folder until its last frame is written: a second one
  // started meanwhile would mix its frames with the first's. The lock goes
  // with the descriptor, so a render that dies leaves no stale lock behind.
  if (flock(folder, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    *refused = busy;
    *error = busy ? directory + " is in use by another render; wait for it to finish or choose another folder"
                  : "cannot lock " + directory + ": " + std::strerror(errno);
    close(folder);
    return nullptr;
  }
  std::vector<std::string> earlier = platform::FolderNames(folder, IsFrameName);
  std::sort(earlier.begin(), earlier.end());
  if (!earlier.empty() && !overwrite) {
    *refused = true;
    *error = directory + " already holds frames of an earlier render (" + earlier.front() +
             (earlier.size() > 1 ? " and " + std::to_string(earlier.size() - 1) + " more" : "") +
             "); --overwrite replaces them";
    close(folder);
    return nullptr;
  }
  for (const std::string& name : earlier) {
    if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
      *error = "cannot remove " + directory + "/" + name + ": " + std::strerror(errno);
      close(folder);
      return nullptr;
    }
  }
  if (faccessat(folder, ".", W_OK | X_OK, 0) != 0) {
    *error = "cannot write frames to " + directory + ": " + std::strerror(errno);
    close(folder);
    return nullptr;
  }
  return std::unique_ptr<PngFolderOutput>(new PngFolderOutput(directory, folder));
}

PngFolderOutput::PngFolderOutput(std::string directory, int folder)
    : directory_(std::move(directory)), folder_(folder) {}

PngFolderOutput::~PngFolderOutput() { close(folder_); }

bool PngFolderOutput::Write(StoredFrame& frame, long index, bool last, std::string* error) {
  const std::string name = FrameName(index);
  // The frame is what a screen shows: opaque, whatever alpha the blending
  // left. It is encoded as it lies, rows bottom up: no pass turns it round
  // first. A large frame is encoded a chunk at a time rather than in memory.
  // The last frame has both cores to itself: nothing is drawn beside it.
  std::function<bool(int fd)> fill;
  if (IsLargeFrame(frame.width, frame.height)) {
    fill = [&](int fd) {
      return StreamPng(frame, /*keepAlpha=*/false,
                       [fd](const uint8_t* data, size_t size) { return platform::WriteAll(fd, data, size); });
    };
  } else {
    if (!EncodePng(frame, /*keepAlpha=*/false, &bytes_, error, /*split=*/last)) {
      *error = directory_ + "/" + name + ": " + *error;
      return false;
    }
    fill = [&](int fd) { return platform::WriteAll(fd, bytes_.data(), bytes_.size()); };
  }
  platform::ReplaceStep failed;
  if (!platform::ReplaceFile(folder_, name, 0644, /*durable=*/false, fill, &failed)) {
    *error = "cannot write " + directory_ + "/" + name + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

Y4mStreamOutput::Y4mStreamOutput(int fd, std::string header) : fd_(fd), header_(std::move(header)) {}

bool Y4mStreamOutput::Write(StoredFrame& frame, long, bool, std::string* error) {
  std::string prefix = header_ + "FRAME\n";
  header_.clear();
  RgbaToYuv444(ToRgbaImage(std::move(frame)), &planes_);
  if (platform::WriteAll(fd_, prefix.data(), prefix.size()) &&
      platform::WriteAll(fd_, planes_.data(), planes_.size())) {
    return true;
  }
  if (errno == EPIPE) {
    error->clear();  // the reader has all it wanted
  } else {
    *error = std::string("cannot write the video stream: ") + std::strerror(errno);
  }
  return false;
}

}  // namespace frames
