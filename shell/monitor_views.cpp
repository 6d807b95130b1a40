#include "shell/monitor_views.h"

namespace hl {

namespace {

bool Contains(const platform::Rect& outer, const platform::Rect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

std::vector<platform::Rect> DistinctMonitors(const std::vector<platform::Rect>& monitors) {
  // A mirrored output shows part or all of another monitor's picture: it is
  // the same screen, and a second kaleidoscope centred on it would be drawn
  // over the first. Of two equal monitors the first listed stays.
  std::vector<platform::Rect> kept;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const platform::Rect& m = monitors[i];
    if (m.right <= m.left || m.bottom <= m.top) continue;
    bool inside = false;
    for (size_t j = 0; j < monitors.size() && !inside; ++j) {
      if (j == i || !Contains(monitors[j], m)) continue;
      // Equal rectangles contain one another: only the earlier one counts.
      inside = !Contains(m, monitors[j]) || j < i;
    }
    if (!inside) kept.push_back(m);
  }
  return kept;
}

std::vector<ViewRect> MonitorViews(const std::vector<platform::Rect>& all, int height, MonitorPolicy policy) {
  const std::vector<platform::Rect> monitors = DistinctMonitors(all);
  if (policy == MonitorPolicy::kOneView || monitors.empty()) return {};
  // An ordinary window on one monitor is drawn as designed even where part of
  // it lies off the screen.
  if (policy == MonitorPolicy::kWhenSeveral && monitors.size() < 2) return {};
  std::vector<ViewRect> views;
  for (const platform::Rect& m : monitors) {
    views.push_back({m.left, height - m.bottom, m.right - m.left, m.bottom - m.top});
  }
  return views;
}

void UpdateMonitorViews(KaleidoscopeRenderer& renderer, platform::WindowHandle window, MonitorPolicy policy) {
  if (policy == MonitorPolicy::kOneView) return;
  platform::Rect rect;
  if (!platform::GetWindowRect(window, &rect)) return;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  if (width != renderer.width || height != renderer.height) renderer.Resize(width, height);
  renderer.SetViews(MonitorViews(platform::GetMonitorRects(window), height, policy));
}

}  // namespace hl
