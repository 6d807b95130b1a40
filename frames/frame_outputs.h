#pragma once
// Where a render's frames go: PNG files in a folder, each written beside its
// name and renamed into place, or a YUV4MPEG2 stream on a descriptor.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frames/frame_writer.h"

namespace frames {

// Above this many pixels (a 4096 x 4096 frame takes 64 MiB) a frame is drawn
// only once the one before is written, and encoded a row at a time: a render
// keeps one copy of a frame, not the three that the fast path would need.
bool IsLargeFrame(int width, int height);

// frame-00000.png, frame-00001.png, ... in a folder.
class PngFolderOutput : public FrameOutput {
 public:
  // Makes `directory` (and its parents) when missing, and holds it (an
  // advisory lock on the folder) until destroyed: a folder another render
  // holds is refused (`refused` set) before anything in it is touched. A folder that holds
  // frames of an earlier render is refused (`refused` set), or with
  // `overwrite` those files are removed first; nothing else in it is touched.
  // Null with `error` set when the folder cannot take the frames.
  static std::unique_ptr<PngFolderOutput> Open(const std::string& directory, bool overwrite, std::string* error,
                                               bool* refused);
  ~PngFolderOutput() override;

  bool Write(StoredFrame& frame, long index, bool last, std::string* error) override;

 private:
  PngFolderOutput(std::string directory, int folder);

  std::string directory_;
  int folder_;
  std::vector<uint8_t> bytes_;
};

// The YUV4MPEG2 stream, `header` first. A reader that goes away (EPIPE) ends
// it quietly.
class Y4mStreamOutput : public FrameOutput {
 public:
  Y4mStreamOutput(int fd, std::string header);

  bool Write(StoredFrame& frame, long index, bool last, std::string* error) override;

 private:
  int fd_;
  std::string header_;
  std::vector<uint8_t> planes_;
};

}  // namespace frames
