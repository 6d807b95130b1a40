// The writing thread: one frame handed over at a time, written while the
// next one is drawn.
#include "frames/frame_writer.h"

#include <utility>

namespace frames {

FrameWriter::FrameWriter(FrameOutput* output) : output_(output), thread_([this] { Run(); }) {}

FrameWriter::~FrameWriter() { Finish(); }

bool FrameWriter::Submit(StoredFrame frame, long index, bool last) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !full_ || ended_; });
  if (ended_) return false;
  pending_ = std::move(frame);
  pendingIndex_ = index;
  pendingLast_ = last;
  full_ = true;
  changed_.notify_all();
  return true;
}

void FrameWriter::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !full_ || ended_; });
}

bool FrameWriter::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  return !ended_;
}

void FrameWriter::Run() {
  for (;;) {
    StoredFrame frame;
    long index = 0;
    bool last = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return full_ || closing_; });
      if (!full_) return;
      frame = std::move(pending_);
      index = pendingIndex_;
      last = pendingLast_;
    }
    std::string error;
    const bool ok = output_->Write(frame, index, last, &error);
    std::lock_guard<std::mutex> lock(mutex_);
    full_ = false;
    if (!ok) {
      ended_ = true;
      error_ = error;
    }
    changed_.notify_all();
    if (!ok) return;
  }
}

}  // namespace frames
