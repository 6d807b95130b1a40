#pragma once
// Where each output's picture lies in the one drawing that covers them all.
// The full-screen saver draws the compositor's layout once, at the largest
// output scale, and each output shows its own part of it; the pointer's
// position over any output is told in the same coordinates, so its travel
// across outputs is one distance. No Wayland header here: plain arithmetic.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/window_system.h"

namespace platform {

// An output in the compositor's layout, in logical pixels, and its scale.
struct OutputPlace {
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  int32_t scale = 1;
};

class OutputLayout {
 public:
  explicit OutputLayout(std::vector<OutputPlace> places);

  // The drawing's scale: the largest output scale (1 without outputs).
  int32_t Scale() const { return scale_; }
  // The drawing's size in its pixels: the box around every output, scaled;
  // at least 1×1.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Output `index`'s part of the drawing (y downward from the top); empty
  // for an output of no size yet.
  Rect Region(size_t index) const;
  // A point on output `index`, in its logical pixels, in the drawing's.
  ScreenPoint ToDrawing(size_t index, double x, double y) const;
  size_t Count() const { return places_.size(); }

 private:
  std::vector<OutputPlace> places_;
  int32_t left_ = 0, top_ = 0;
  int32_t scale_ = 1;
  int32_t width_ = 1, height_ = 1;
};

}  // namespace platform
