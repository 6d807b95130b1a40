// Windows: an xdg toplevel of our own (-window), titled and resizable, whose
// size follows the compositor's configure events; and the frame callbacks
// that pace its drawing.
#include <algorithm>
#include <cstring>

#include "platform/error_sink.h"
#include "platform/wayland/wayland_backend.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace {

constexpr const char* kAppId = "harbor-lights";
constexpr int kConfigureWaits = 50;  // of 100 ms each

WaylandWindow* Of(void* data) { return static_cast<WaylandWindow*>(data); }

void SurfaceEnter(void* data, wl_surface*, wl_output* output) {
  Of(data)->backend->OnSurfaceEnter(Of(data)->handle, output);
}
void SurfaceLeave(void* data, wl_surface*, wl_output* output) {
  Of(data)->backend->OnSurfaceLeave(Of(data)->handle, output);
}
const wl_surface_listener kSurfaceListener = {SurfaceEnter, SurfaceLeave};

void ShellSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  Of(data)->backend->OnSurfaceConfigured(Of(data)->handle);
}
const xdg_surface_listener kShellSurfaceListener = {ShellSurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  Of(data)->backend->OnToplevelConfigure(Of(data)->handle, width, height);
}
void ToplevelClose(void* data, xdg_toplevel*) { Of(data)->backend->OnToplevelClose(Of(data)->handle); }
// Bound at version 1: configure_bounds and wm_capabilities never come.
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

void FrameDone(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  Of(data)->frameCallback = nullptr;
  Of(data)->backend->OnFrameDone(Of(data)->handle);
}
const wl_callback_listener kFrameListener = {FrameDone};

}  // namespace

WaylandWindow* WaylandBackend::Find(WindowHandle window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowHandle WaylandBackend::WindowOf(wl_surface* surface) const {
  if (!surface) return kNoWindow;
  for (const auto& [handle, window] : windows_) {
    if (window.surface == surface) return handle;
    for (const OutputSurface& s : window.outputSurfaces) {
      if (s.surface == surface) return handle;
    }
  }
  return kNoWindow;
}

WindowHandle WaylandBackend::CreateNativeWindow(const char*, const char* title, uint32_t style, int, int, int width,
                                                int height, WindowHandle) {
  // A preview draws inside an X window; a Wayland compositor has no windows
  // that another program could lend us.
  if (style & WS_CHILD) return kNoWindow;
  if (width <= 0 || height <= 0) return kNoWindow;
  // The full-screen saver: a surface on every output, on layer-shell where
  // the compositor has it, else a full-screen toplevel on each.
  if (style & WS_POPUP) return CreateLayeredWindow(title);
  const WindowHandle handle = nextWindow_++;
  WaylandWindow& window = windows_[handle];
  window.backend = this;
  window.handle = handle;
  window.width = width;
  window.height = height;
  window.surface = wl_compositor_create_surface(compositor_);
  wl_surface_add_listener(window.surface, &kSurfaceListener, &window);
  window.shellSurface = xdg_wm_base_get_xdg_surface(wmBase_, window.surface);
  xdg_surface_add_listener(window.shellSurface, &kShellSurfaceListener, &window);
  window.toplevel = xdg_surface_get_toplevel(window.shellSurface);
  xdg_toplevel_add_listener(window.toplevel, &kToplevelListener, &window);
  if (title) xdg_toplevel_set_title(window.toplevel, title);
  xdg_toplevel_set_app_id(window.toplevel, kAppId);
  wl_surface_commit(window.surface);
  // The first configure gives the size the compositor wants (0×0: ours). A
  // compositor that never sends it must not hold the run forever.
  for (int wait = 0; !window.configured && wait < kConfigureWaits; ++wait) Dispatch(100);
  if (!window.configured) {
    ReportError("Wayland", "the compositor did not configure the window");
    DestroyNativeWindow(handle);
    return kNoWindow;
  }
  return handle;
}

void WaylandBackend::OnToplevelConfigure(WindowHandle handle, int width, int height) {
  WaylandWindow* window = Find(handle);
  if (!window) return;
  window->pendingWidth = width;
  window->pendingHeight = height;
}

void WaylandBackend::OnSurfaceConfigured(WindowHandle handle) {
  WaylandWindow* window = Find(handle);
  if (!window) return;
  window->configured = true;
  const int width = window->pendingWidth > 0 ? window->pendingWidth : window->width;
  const int height = window->pendingHeight > 0 ? window->pendingHeight : window->height;
  Resize(handle, *window, width, height, window->scale);
}

void WaylandBackend::OnToplevelClose(WindowHandle handle) { PostMessage(handle, WM_CLOSE, 0, 0); }

void WaylandBackend::Resize(WindowHandle handle, WaylandWindow& window, int width, int height, int scale) {
  // The window's size in the program is its buffer's: a new scale is a new size.
  const bool sizeChanged = width * scale != window.width * window.scale || height * scale != window.height * window.scale;
  window.width = width;
  window.height = height;
  window.scale = scale;
  // The buffer is scale times the logical size; the compositor shows it
  // sharp on an output of that scale.
  if (window.eglWindow) wl_egl_window_resize(window.eglWindow, width * scale, height * scale, 0, 0);
  if (window.surface) wl_surface_set_buffer_scale(window.surface, scale);
  if (sizeChanged) PostMessage(handle, WM_SIZE, 0, MAKELPARAM(width * scale, height * scale));
}

void WaylandBackend::DestroyNativeWindow(WindowHandle handle) {
  auto it = windows_.find(handle);
  if (it == windows_.end()) return;
  WaylandWindow& window = it->second;
  if (keyboardFocus_ == handle) keyboardFocus_ = kNoWindow;
  if (keyboardLeft_ == handle) keyboardLeft_ = kNoWindow;
  if (pointerFocus_ == handle) pointerFocus_ = kNoWindow;
  if (window.surface && pointerSurface_ == window.surface) pointerSurface_ = nullptr;
  if (window.layered) {
    for (OutputSurface& surface : window.outputSurfaces) DestroyOutputSurface(surface);
    DestroyFramebuffer();
  }
  if (window.eglSurface != EGL_NO_SURFACE) {
    if (eglGetCurrentSurface(EGL_DRAW) == window.eglSurface) {
      eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroySurface(eglDisplay_, window.eglSurface);
  }
  if (window.eglWindow) wl_egl_window_destroy(window.eglWindow);
  if (window.frameCallback) wl_callback_destroy(window.frameCallback);
  if (window.toplevel) xdg_toplevel_destroy(window.toplevel);
  if (window.shellSurface) xdg_surface_destroy(window.shellSurface);
  if (window.surface) wl_surface_destroy(window.surface);
  windows_.erase(it);
  wl_display_flush(display_);
}

void WaylandBackend::ShowNativeWindow(WindowHandle handle, int) {
  // A surface shows once it has a buffer: the first swap maps it.
  if (Find(handle)) PostMessage(handle, WM_SETCURSOR, handle, 0);
}

bool WaylandBackend::WindowRect(WindowHandle handle, Rect* rect) {
  const WaylandWindow* window = Find(handle);
  if (!window) return false;
  // Where a toplevel lies is the compositor's secret: the rectangle starts at
  // the origin, and is as large as its buffer.
  rect->left = 0;
  rect->top = 0;
  rect->right = window->width * window->scale;
  rect->bottom = window->height * window->scale;
  return true;
}

bool WaylandBackend::FrameWanted(WindowHandle handle) {
  const WaylandWindow* window = Find(handle);
  if (window && window->layered) return LayeredFrameWanted(*window);
  return !window || !window->frameCallback;
}

void WaylandBackend::OnFrameDone(WindowHandle) {}

// Asks for the callback that says when the compositor wants the next frame;
// before the commit that eglSwapBuffers makes.
void WaylandBackend::RequestFrame(WaylandWindow& window) {
  if (window.frameCallback) wl_callback_destroy(window.frameCallback);
  window.frameCallback = wl_surface_frame(window.surface);
  wl_callback_add_listener(window.frameCallback, &kFrameListener, &window);
}

}  // namespace platform
