// The compositor's outputs: where each lies in its layout, its mode and its
// integer scale. A change (an output added, removed, rescaled) posts
// WM_DISPLAYCHANGE to every window, as a monitor change does on X11.
#include <algorithm>

#include "platform/wayland/wayland_backend.h"

namespace platform {
namespace {

WaylandOutput* Record(void* data, wl_output*) { return static_cast<WaylandOutput*>(data); }

void Geometry(void* data, wl_output* output, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
              const char*, int32_t) {
  if (WaylandOutput* record = Record(data, output)) {
    record->x = x;
    record->y = y;
  }
}

void Mode(void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  if (WaylandOutput* record = Record(data, output)) {
    record->width = width;
    record->height = height;
  }
}

void Done(void* data, wl_output*) { Record(data, nullptr)->backend->OnOutputChanged(); }

void Scale(void* data, wl_output* output, int32_t factor) {
  if (WaylandOutput* record = Record(data, output)) record->scale = factor > 0 ? factor : 1;
}

// Bound at version 2: the name and description events (version 4) never come.
const wl_output_listener kOutputListener = {Geometry, Mode, Done, Scale, nullptr, nullptr};

}  // namespace

void WaylandBackend::AddOutput(uint32_t name, wl_output* output) {
  outputs_.push_back(WaylandOutput{});
  WaylandOutput& record = outputs_.back();
  record.backend = this;
  record.output = output;
  record.name = name;
  wl_output_add_listener(output, &kOutputListener, &record);
}

void WaylandBackend::OnGlobalRemoved(uint32_t name) {
  auto it = std::find_if(outputs_.begin(), outputs_.end(), [&](const WaylandOutput& o) { return o.name == name; });
  if (it == outputs_.end()) return;
  for (auto& [handle, window] : windows_) {
    window.onOutputs.erase(std::remove(window.onOutputs.begin(), window.onOutputs.end(), it->output),
                           window.onOutputs.end());
  }
  wl_output_destroy(it->output);
  outputs_.erase(it);
  OnOutputChanged();
}

void WaylandBackend::OnOutputChanged() {
  for (auto& [handle, window] : windows_) {
    const int scale = ScaleOf(window);
    if (scale != window.scale) Resize(handle, window, window.width, window.height, scale);
    PostMessage(handle, WM_DISPLAYCHANGE, 0, 0);
  }
}

int WaylandBackend::ScaleOf(const WaylandWindow& window) const {
  // The largest scale among the outputs the surface is on: sharp on the
  // densest, scaled down by the compositor elsewhere.
  int scale = 0;
  for (const WaylandOutput& output : outputs_) {
    if (std::find(window.onOutputs.begin(), window.onOutputs.end(), output.output) != window.onOutputs.end()) {
      scale = std::max(scale, output.scale);
    }
  }
  return scale > 0 ? scale : window.scale;
}

void WaylandBackend::OnSurfaceEnter(WindowHandle handle, wl_output* output) {
  WaylandWindow* window = Find(handle);
  if (!window) return;
  window->onOutputs.push_back(output);
  const int scale = ScaleOf(*window);
  if (scale != window->scale) Resize(handle, *window, window->width, window->height, scale);
}

void WaylandBackend::OnSurfaceLeave(WindowHandle handle, wl_output* output) {
  WaylandWindow* window = Find(handle);
  if (!window) return;
  window->onOutputs.erase(std::remove(window->onOutputs.begin(), window->onOutputs.end(), output),
                          window->onOutputs.end());
  const int scale = ScaleOf(*window);
  if (scale != window->scale) Resize(handle, *window, window->width, window->height, scale);
}

std::vector<Rect> WaylandBackend::MonitorRects(WindowHandle) {
  // A toplevel does not learn where it lies in the layout: it is one view.
  return {};
}

}  // namespace platform
