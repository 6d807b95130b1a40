#include "platform/wayland/output_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

OutputLayout::OutputLayout(std::vector<OutputPlace> places) : places_(std::move(places)) {
  int64_t left = std::numeric_limits<int32_t>::max(), top = left;
  int64_t right = std::numeric_limits<int32_t>::min(), bottom = right;
  bool any = false;
  for (OutputPlace& p : places_) {
    if (p.scale < 1) p.scale = 1;
    // An output that has not told its size yet covers nothing.
    if (p.width <= 0 || p.height <= 0) continue;
    any = true;
    scale_ = std::max(scale_, p.scale);
    left = std::min<int64_t>(left, p.x);
    top = std::min<int64_t>(top, p.y);
    right = std::max<int64_t>(right, int64_t{p.x} + p.width);
    bottom = std::max<int64_t>(bottom, int64_t{p.y} + p.height);
  }
  if (!any) return;
  left_ = static_cast<int32_t>(left);
  top_ = static_cast<int32_t>(top);
  width_ = static_cast<int32_t>(std::max<int64_t>(1, (right - left) * scale_));
  height_ = static_cast<int32_t>(std::max<int64_t>(1, (bottom - top) * scale_));
}

Rect OutputLayout::Region(size_t index) const {
  if (index >= places_.size()) return Rect{};
  const OutputPlace& p = places_[index];
  if (p.width <= 0 || p.height <= 0) return Rect{};
  const int32_t left = (p.x - left_) * scale_, top = (p.y - top_) * scale_;
  return Rect{left, top, left + p.width * scale_, top + p.height * scale_};
}

ScreenPoint OutputLayout::ToDrawing(size_t index, double x, double y) const {
  if (index >= places_.size()) return ScreenPoint{};
  const OutputPlace& p = places_[index];
  return ScreenPoint{static_cast<int32_t>(std::floor((p.x - left_ + x) * scale_)),
                     static_cast<int32_t>(std::floor((p.y - top_ + y) * scale_))};
}

}  // namespace platform
