#pragma once
// Counts the frames GL clients present on an X server without a GPU: a
// software driver puts each frame on its window as one image (PutImage, or
// MIT-SHM's ShmPutImage), so the server's RECORD extension sees one request
// per frame, whether or not anything of the window shows. Damage reports
// would miss frames drawn into a window that is unmapped or covered.
#include <memory>
#include <string>

namespace testing_support {

class XFrameCounter {
 public:
  XFrameCounter();
  ~XFrameCounter();
  XFrameCounter(const XFrameCounter&) = delete;
  XFrameCounter& operator=(const XFrameCounter&) = delete;

  // Starts recording every client's image requests on `display`; false when
  // the server has no RECORD extension or the recording cannot start.
  bool Start(const std::string& display);
  // The images put so far, by any client but this counter's own connections.
  long Frames();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace testing_support
