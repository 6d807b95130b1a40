// The compositor's outputs: where each lies in its layout (xdg-output's
// logical place when offered), its mode and its integer scale. A change (an
// output added, removed, rescaled) posts WM_DISPLAYCHANGE to every window, as
// a monitor change does on X11, and the full-screen saver's surfaces follow.
#include <algorithm>

#include "platform/wayland/wayland_backend.h"
#include "xdg-output-unstable-v1-client-protocol.h"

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

void Done(void* data, wl_output*) {
  Record(data, nullptr)->described = true;
  Record(data, nullptr)->backend->OnOutputChanged();
}

void Scale(void* data, wl_output* output, int32_t factor) {
  if (WaylandOutput* record = Record(data, output)) record->scale = factor > 0 ? factor : 1;
}

// Bound at version 2: the name and description events (version 4) never come.
const wl_output_listener kOutputListener = {Geometry, Mode, Done, Scale, nullptr, nullptr};

void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* record = static_cast<WaylandOutput*>(data);
  record->logicalX = x;
  record->logicalY = y;
  record->logicalKnown = true;
}
void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* record = static_cast<WaylandOutput*>(data);
  record->logicalWidth = width;
  record->logicalHeight = height;
  record->logicalKnown = true;
}
// The logical place may come after the output's own done (the xdg-output is
// asked for once the output is bound): applied then too.
void XdgDone(void* data, zxdg_output_v1*) {
  auto* record = static_cast<WaylandOutput*>(data);
  if (record->described) record->backend->OnOutputChanged();
}
void XdgName(void*, zxdg_output_v1*, const char*) {}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {LogicalPosition, LogicalSize, XdgDone, XdgName,
                                                     XdgDescription};

}  // namespace

OutputPlace WaylandOutput::Place() const {
  if (logicalKnown && logicalWidth > 0 && logicalHeight > 0) {
    return OutputPlace{logicalX, logicalY, logicalWidth, logicalHeight, scale};
  }
  const int32_t factor = scale > 0 ? scale : 1;
  return OutputPlace{x, y, width / factor, height / factor, factor};
}

void WaylandBackend::AddXdgOutput(WaylandOutput& output) {
  if (!xdgOutputManager_ || output.xdgOutput) return;
  output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_, output.output);
  zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void WaylandBackend::AddOutput(uint32_t name, wl_output* output) {
  outputs_.push_back(WaylandOutput{});
  WaylandOutput& record = outputs_.back();
  record.backend = this;
  record.output = output;
  record.name = name;
  wl_output_add_listener(output, &kOutputListener, &record);
  AddXdgOutput(record);
}

void WaylandBackend::OnGlobalRemoved(uint32_t name) {
  auto it = std::find_if(outputs_.begin(), outputs_.end(), [&](const WaylandOutput& o) { return o.name == name; });
  if (it == outputs_.end()) return;
  for (auto& [handle, window] : windows_) {
    window.onOutputs.erase(std::remove(window.onOutputs.begin(), window.onOutputs.end(), it->output),
                           window.onOutputs.end());
    // The saver's surface on it goes first, while the output still exists.
    for (auto surface = window.outputSurfaces.begin(); surface != window.outputSurfaces.end();) {
      if (surface->output == it->output) {
        DestroyOutputSurface(*surface);
        surface = window.outputSurfaces.erase(surface);
      } else {
        if (surface->shownOn == it->output) surface->shownOn = nullptr;
        ++surface;
      }
    }
  }
  if (it->xdgOutput) zxdg_output_v1_destroy(it->xdgOutput);
  wl_output_destroy(it->output);
  outputs_.erase(it);
  OnOutputChanged();
}

void WaylandBackend::OnOutputChanged() {
  for (auto& [handle, window] : windows_) {
    if (window.layered) {
      SyncOutputSurfaces(handle, window);
      PostMessage(handle, WM_DISPLAYCHANGE, 0, 0);
      continue;
    }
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

std::vector<Rect> WaylandBackend::MonitorRects(WindowHandle handle) {
  // A toplevel does not learn where it lies in the layout: it is one view.
  // The layered saver is the layout, and each output a monitor of it.
  const WaylandWindow* window = Find(handle);
  if (!window || !window->layered) return {};
  const OutputLayout layout = CurrentLayout();
  std::vector<Rect> rects;
  for (size_t i = 0; i < layout.Count(); ++i) rects.push_back(layout.Region(i));
  return rects;
}

}  // namespace platform
