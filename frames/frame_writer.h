#pragma once
// A render's second thread: it takes the frames one at a time and hands each
// to an output (PNG files, a video stream) while the next one is drawn.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "frames/stored_frame.h"

namespace frames {

// Where the frames go. Write is called on the writing thread, one frame at a
// time, in order.
class FrameOutput {
 public:
  virtual ~FrameOutput() = default;
  // False ends the render: with `error` set it failed; with `error` empty
  // the reader has gone and the render ends quietly. `last` marks the
  // render's last frame, which nothing is left to draw beside.
  // The frame is as the driver keeps it; an output may reorder it in place.
  virtual bool Write(StoredFrame& frame, long index, bool last, std::string* error) = 0;
};

// Frames stay in order; the drawing waits when the writing lags.
class FrameWriter {
 public:
  explicit FrameWriter(FrameOutput* output);
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Hands over frame `index`; false once the writing has ended (see Error).
  bool Submit(StoredFrame frame, long index, bool last);

  // Waits until the frame handed over has been written (or the writing ended).
  void WaitIdle();

  // Waits for the last frame; true when every frame handed over was written.
  bool Finish();

  // After a false Submit or Finish: the cause; empty when the reader went.
  const std::string& Error() const { return error_; }

 private:
  void Run();

  FrameOutput* output_;
  std::mutex mutex_;
  std::condition_variable changed_;
  StoredFrame pending_;
  long pendingIndex_ = 0;
  bool pendingLast_ = false;
  bool full_ = false;
  bool closing_ = false;
  bool ended_ = false;
  std::string error_;
  std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace frames
