// The full-screen saver on a compositor without layer-shell (GNOME's, say):
// each output's surface is an xdg toplevel made full screen on that output,
// instead of an overlay-layer surface. Everything else is the layered
// window's (wayland_layer_surfaces.cpp): one drawing of the layout, a
// kaleidoscope centred on each output, each surface showing its own part;
// the keyboard and pointer on any of them are the window's; outputs added
// and removed while it runs gain and lose their surface.
//
// NOTE: a toplevel is the compositor's to place. A full-screen one asked for
// an output is shown there at that output's size; should the compositor
// configure it at another size (the output going away, say), the surface
// takes that size and shows the part of the drawing scaled to it, as the
// compositor asked.
#include <algorithm>

#include "platform/wayland/wayland_backend.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace {

constexpr const char* kAppId = "harbor-lights";

OutputSurface* Of(void* data) { return static_cast<OutputSurface*>(data); }

void ShellSurfaceConfigure(void* data, xdg_surface* shellSurface, uint32_t serial) {
  xdg_surface_ack_configure(shellSurface, serial);
  Of(data)->backend->OnFullScreenConfigured(*Of(data));
}
const xdg_surface_listener kShellSurfaceListener = {ShellSurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  Of(data)->pendingWidth = width;
  Of(data)->pendingHeight = height;
}
void ToplevelClose(void* data, xdg_toplevel*) { Of(data)->backend->OnToplevelClose(Of(data)->handle); }
// Bound at version 1: configure_bounds and wm_capabilities never come.
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

}  // namespace

void WaylandBackend::AddFullScreenToplevel(OutputSurface& surface, const std::string& title) {
  surface.shellSurface = xdg_wm_base_get_xdg_surface(wmBase_, surface.surface);
  xdg_surface_add_listener(surface.shellSurface, &kShellSurfaceListener, &surface);
  surface.toplevel = xdg_surface_get_toplevel(surface.shellSurface);
  xdg_toplevel_add_listener(surface.toplevel, &kToplevelListener, &surface);
  if (!title.empty()) xdg_toplevel_set_title(surface.toplevel, title.c_str());
  xdg_toplevel_set_app_id(surface.toplevel, kAppId);
  xdg_toplevel_set_fullscreen(surface.toplevel, surface.output);
  wl_surface_commit(surface.surface);
}

void WaylandBackend::OnFullScreenConfigured(OutputSurface& surface) {
  int width = surface.pendingWidth, height = surface.pendingHeight;
  if (width <= 0 || height <= 0) {
    // Ours to choose: the output's size, which full screen means.
    auto output = std::find_if(outputs_.begin(), outputs_.end(),
                               [&](const WaylandOutput& o) { return o.output == surface.output; });
    if (output != outputs_.end()) {
      const OutputPlace place = output->Place();
      width = place.width;
      height = place.height;
    }
    // Nothing known of the output yet: the size we had, or a small one to be
    // mapped at all until the compositor tells more.
    if (width <= 0 || height <= 0) {
      width = surface.width > 0 ? surface.width : 1;
      height = surface.height > 0 ? surface.height : 1;
    }
  }
  OnLayerConfigure(surface, width, height);
}

void WaylandBackend::DestroyFullScreenToplevel(OutputSurface& surface) {
  if (surface.toplevel) xdg_toplevel_destroy(surface.toplevel);
  surface.toplevel = nullptr;
  if (surface.shellSurface) xdg_surface_destroy(surface.shellSurface);
  surface.shellSurface = nullptr;
}

}  // namespace platform
