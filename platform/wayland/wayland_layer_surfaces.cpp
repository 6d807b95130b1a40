// The full-screen saver: one surface per output. On a compositor with
// layer-shell each is an overlay-layer surface anchored to every edge, over
// every window and panel (exclusive zone -1) and holding the keyboard; on one
// without, a toplevel full screen on its output
// (wayland_fullscreen_toplevels.cpp). Together they stand for one
// window as large as the outputs' layout: the program draws that layout once,
// a kaleidoscope centred on each output (its monitors are the outputs), into
// an offscreen framebuffer, and each output's surface shows its own part.
// One output alone is drawn straight into its surface, with no copy.
// An output added while the saver runs gets its surface; one removed, or one
// whose surface the compositor closes, loses it.
//
// NOTE: a saver that ends on a mouse move must never hold the session lock
// (ext-session-lock): the session would stay locked if it died. A locker
// comes after it instead.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/egl/egl_setup.h"
#include "platform/error_sink.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/layer_shell_protocol.h"

namespace platform {
namespace {

constexpr const char* kNamespace = "harbor-lights";
constexpr int kConfigureWaits = 50;  // of 100 ms each

OutputSurface* Of(void* data) { return static_cast<OutputSurface*>(data); }

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  Of(data)->backend->OnLayerConfigure(*Of(data), static_cast<int>(width), static_cast<int>(height));
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) { Of(data)->backend->OnLayerClosed(*Of(data)); }
const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void SurfaceEnter(void* data, wl_surface*, wl_output* output) {
  Of(data)->backend->OnOutputSurfaceEnter(*Of(data), output);
}
void SurfaceLeave(void*, wl_surface*, wl_output*) {}
const wl_surface_listener kSurfaceListener = {SurfaceEnter, SurfaceLeave};

void FrameDone(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  Of(data)->frameCallback = nullptr;
}
const wl_callback_listener kFrameListener = {FrameDone};

// The framebuffer calls, beyond OpenGL 1.1, and the few 1.1 ones used with
// them: from the driver, through EGL (the module links no OpenGL library).
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
  decltype(&::glColorMask) colorMask = nullptr;
  decltype(&::glClearColor) clearColor = nullptr;
  decltype(&::glClear) clear = nullptr;
  decltype(&::glGetFloatv) getFloatv = nullptr;
  decltype(&::glGetBooleanv) getBooleanv = nullptr;
  decltype(&::glIsEnabled) isEnabled = nullptr;
  decltype(&::glDisable) disable = nullptr;
  decltype(&::glEnable) enable = nullptr;
  decltype(&::glReadPixels) readPixels = nullptr;

  bool Load() {
    if (blitFramebuffer) return true;
    auto get = [](const char* name) { return eglGetProcAddress(name); };
    genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
    deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
    bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
    genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
    deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
    bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
    renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
    framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
    checkFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
    colorMask = reinterpret_cast<decltype(&::glColorMask)>(get("glColorMask"));
    clearColor = reinterpret_cast<decltype(&::glClearColor)>(get("glClearColor"));
    clear = reinterpret_cast<decltype(&::glClear)>(get("glClear"));
    getFloatv = reinterpret_cast<decltype(&::glGetFloatv)>(get("glGetFloatv"));
    getBooleanv = reinterpret_cast<decltype(&::glGetBooleanv)>(get("glGetBooleanv"));
    isEnabled = reinterpret_cast<decltype(&::glIsEnabled)>(get("glIsEnabled"));
    disable = reinterpret_cast<decltype(&::glDisable)>(get("glDisable"));
    enable = reinterpret_cast<decltype(&::glEnable)>(get("glEnable"));
    readPixels = reinterpret_cast<decltype(&::glReadPixels)>(get("glReadPixels"));
    const bool all = genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
                     deleteRenderbuffers && bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer &&
                     checkFramebufferStatus && colorMask && clearColor && clear && getFloatv && getBooleanv &&
                     isEnabled && disable && enable && readPixels;
    PFNGLBLITFRAMEBUFFERPROC blit = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer"));
    if (all) blitFramebuffer = blit;
    return blitFramebuffer != nullptr;
  }
};

FramebufferCalls gl;

// HL_WAYLAND_READBACK=DIR: each output's frame, as handed to the compositor,
// is kept as DIR/output-X-Y.ppm (X, Y: the output's place in the layout),
// replaced with every frame. For tests on a compositor that offers no
// screenshots of its own (Mutter alone); slow, and never set otherwise.
const char* ReadbackFolder() {
  static const char* folder = [] {
    const char* value = std::getenv("HL_WAYLAND_READBACK");
    return value && *value ? value : nullptr;
  }();
  return folder;
}

// The bound draw surface's back buffer (`width`×`height` pixels) as a binary
// PPM at `path`, whole or not at all (written aside, then renamed).
void KeepFrame(int width, int height, const std::string& path) {
  if (width <= 0 || height <= 0) return;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
  gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const std::string aside = path + ".part";
  FILE* file = std::fopen(aside.c_str(), "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  bool written = true;
  for (int y = height - 1; y >= 0 && written; --y) {  // GL's rows go upward
    const unsigned char* from = &rgba[static_cast<size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x) {
      row[x * 3] = from[x * 4];
      row[x * 3 + 1] = from[x * 4 + 1];
      row[x * 3 + 2] = from[x * 4 + 2];
    }
    written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  if (std::fclose(file) == 0 && written) {
    std::rename(aside.c_str(), path.c_str());
  } else {
    std::remove(aside.c_str());
  }
}

}  // namespace

WindowHandle WaylandBackend::CreateLayeredWindow(const char* title) {
  const WindowHandle handle = nextWindow_++;
  WaylandWindow& window = windows_[handle];
  window.backend = this;
  window.handle = handle;
  window.layered = true;
  if (title) window.title = title;
  const OutputLayout layout = CurrentLayout();
  window.width = layout.Width();
  window.height = layout.Height();
  SyncOutputSurfaces(handle, window);
  // Each surface's first configure gives its output's size. A compositor
  // that never sends one must not hold the run forever.
  auto allConfigured = [&] {
    return std::all_of(window.outputSurfaces.begin(), window.outputSurfaces.end(),
                       [](const OutputSurface& s) { return s.configured; });
  };
  for (int wait = 0; !allConfigured() && wait < kConfigureWaits; ++wait) Dispatch(100);
  if (!allConfigured()) {
    ReportError("Wayland", "the compositor did not configure the saver's surfaces");
    DestroyNativeWindow(handle);
    return kNoWindow;
  }
  return handle;
}

std::vector<const WaylandOutput*> WaylandBackend::CoveredOutputs() const {
  std::vector<const WaylandOutput*> covered;
  for (const WaylandOutput& output : outputs_) {
    if (output.described && !output.refused) covered.push_back(&output);
  }
  return covered;
}

OutputLayout WaylandBackend::CurrentLayout() const {
  std::vector<OutputPlace> places;
  for (const WaylandOutput* output : CoveredOutputs()) places.push_back(output->Place());
  return OutputLayout(places);
}

void WaylandBackend::SyncOutputSurfaces(WindowHandle handle, WaylandWindow& window) {
  for (const WaylandOutput* output : CoveredOutputs()) {
    const bool has = std::any_of(window.outputSurfaces.begin(), window.outputSurfaces.end(),
                                 [&](const OutputSurface& s) { return s.output == output->output; });
    if (!has) AddOutputSurface(handle, window, output->output);
  }
  // Each surface at its output's scale: sharp there. A toplevel the
  // compositor shows on another output than asked takes that one's.
  for (OutputSurface& surface : window.outputSurfaces) {
    SetSurfaceScale(surface, OutputScale(surface.shownOn ? surface.shownOn : surface.output));
  }
  const OutputLayout layout = CurrentLayout();
  window.width = layout.Width();
  window.height = layout.Height();
  // The drawing follows at once when the context is current (during the
  // run), so the next frame is drawn at the new size. A layout the driver
  // cannot draw (said in one line) ends the run, as an EGL fault does, rather
  // than leave the outputs showing nothing.
  if (eglContext_ != EGL_NO_CONTEXT && eglGetCurrentContext() == eglContext_ && !MakeLayeredCurrent(window)) {
    _exit(1);
  }
  wl_display_flush(display_);
}

void WaylandBackend::AddOutputSurface(WindowHandle handle, WaylandWindow& window, wl_output* output) {
  window.outputSurfaces.emplace_back();
  OutputSurface& surface = window.outputSurfaces.back();
  surface.backend = this;
  surface.handle = handle;
  surface.output = output;
  surface.surface = wl_compositor_create_surface(compositor_);
  wl_surface_add_listener(surface.surface, &kSurfaceListener, &surface);
  if (!layerShell_) {
    AddFullScreenToplevel(surface, window.title);
    return;
  }
  surface.layerSurface = zwlr_layer_shell_v1_get_layer_surface(layerShell_, surface.surface, output,
                                                               ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
  zwlr_layer_surface_v1_add_listener(surface.layerSurface, &kLayerListener, &surface);
  zwlr_layer_surface_v1_set_anchor(surface.layerSurface,
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(surface.layerSurface, 0, 0);  // the output's
  zwlr_layer_surface_v1_set_exclusive_zone(surface.layerSurface, -1);  // over panels too
  zwlr_layer_surface_v1_set_keyboard_interactivity(surface.layerSurface,
                                                   ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  wl_surface_commit(surface.surface);
}

int WaylandBackend::OutputScale(const wl_output* output) const {
  auto record =
      std::find_if(outputs_.begin(), outputs_.end(), [&](const WaylandOutput& o) { return o.output == output; });
  return record != outputs_.end() && record->scale > 0 ? record->scale : 1;
}

void WaylandBackend::SetSurfaceScale(OutputSurface& surface, int scale) {
  if (scale == surface.scale) return;
  surface.scale = scale;
  wl_surface_set_buffer_scale(surface.surface, scale);
  if (surface.eglWindow) wl_egl_window_resize(surface.eglWindow, surface.width * scale, surface.height * scale, 0, 0);
}

void WaylandBackend::OnOutputSurfaceEnter(OutputSurface& surface, wl_output* output) {
  // Only outputs we know: one just announced may not be bound yet.
  if (std::none_of(outputs_.begin(), outputs_.end(), [&](const WaylandOutput& o) { return o.output == output; })) {
    return;
  }
  surface.shownOn = output;
  SetSurfaceScale(surface, OutputScale(output));
}

void WaylandBackend::OnLayerConfigure(OutputSurface& surface, int width, int height) {
  if (width <= 0 || height <= 0) return;  // ours to choose: never, anchored to every edge
  surface.width = width;
  surface.height = height;
  surface.configured = true;
  wl_surface_set_buffer_scale(surface.surface, surface.scale);
  if (surface.eglWindow) {
    wl_egl_window_resize(surface.eglWindow, width * surface.scale, height * surface.scale, 0, 0);
  } else if (eglDisplay_ != EGL_NO_DISPLAY) {
    // An output added while the saver runs: its surface can be drawn at once.
    MakeEglSurface(surface);
  }
  // Its new size may change whether the drawing goes straight to it.
  WaylandWindow* window = Find(surface.handle);
  if (window && eglContext_ != EGL_NO_CONTEXT && eglGetCurrentContext() == eglContext_ &&
      !MakeLayeredCurrent(*window)) {
    _exit(1);
  }
}

void WaylandBackend::OnLayerClosed(OutputSurface& closed) {
  // The compositor took the surface away (its output is going, say): the
  // output is no longer covered, and never asked again.
  WaylandWindow* window = Find(closed.handle);
  if (!window) return;
  for (WaylandOutput& output : outputs_) {
    if (output.output == closed.output) output.refused = true;
  }
  const wl_output* output = closed.output;
  DestroyOutputSurface(closed);
  window->outputSurfaces.remove_if([&](const OutputSurface& s) { return s.output == output; });
  OnOutputChanged();
}

bool WaylandBackend::MakeEglSurface(OutputSurface& surface) {
  if (surface.eglSurface != EGL_NO_SURFACE || !surface.configured) return true;
  surface.eglWindow = wl_egl_window_create(surface.surface, surface.width * surface.scale,
                                           surface.height * surface.scale);
  surface.eglSurface = eglCreatePlatformWindowSurface(eglDisplay_, eglConfig_, surface.eglWindow, nullptr);
  if (surface.eglSurface == EGL_NO_SURFACE) {
    ReportError("EGL", EglCause("cannot create a surface on the saver's output"));
    wl_egl_window_destroy(surface.eglWindow);
    surface.eglWindow = nullptr;
    return false;
  }
  return true;
}

void WaylandBackend::DestroyOutputSurface(OutputSurface& surface) {
  if (surface.eglSurface != EGL_NO_SURFACE) {
    if (eglGetCurrentSurface(EGL_DRAW) == surface.eglSurface) {
      eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext_);
    }
    eglDestroySurface(eglDisplay_, surface.eglSurface);
    surface.eglSurface = EGL_NO_SURFACE;
  }
  if (surface.eglWindow) wl_egl_window_destroy(surface.eglWindow);
  surface.eglWindow = nullptr;
  if (surface.frameCallback) wl_callback_destroy(surface.frameCallback);
  surface.frameCallback = nullptr;
  if (pointerSurface_ == surface.surface) pointerSurface_ = nullptr;
  if (surface.layerSurface) zwlr_layer_surface_v1_destroy(surface.layerSurface);
  surface.layerSurface = nullptr;
  DestroyFullScreenToplevel(surface);
  if (surface.surface) wl_surface_destroy(surface.surface);
  surface.surface = nullptr;
}

bool WaylandBackend::EnsureFramebuffer() {
  const OutputLayout layout = CurrentLayout();
  const int width = layout.Width(), height = layout.Height();
  if (framebuffer_ && width == framebufferWidth_ && height == framebufferHeight_) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
  }
  if (!gl.Load()) {
    ReportError("EGL", "the driver offers no framebuffer objects");
    return false;
  }
  if (!framebuffer_) {
    gl.genFramebuffers(1, &framebuffer_);
    gl.genRenderbuffers(1, &colorBuffer_);
    gl.genRenderbuffers(1, &depthBuffer_);
  }
  gl.bindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl.bindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  framebufferWidth_ = width;
  framebufferHeight_ = height;
  if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    ReportError("EGL", "cannot draw " + std::to_string(width) + "x" + std::to_string(height) +
                           " pixels, the outputs' layout");
    return false;
  }
  return true;
}

void WaylandBackend::DestroyFramebuffer() {
  if (!framebuffer_) return;
  if (eglGetCurrentContext() == eglContext_) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.deleteFramebuffers(1, &framebuffer_);
    gl.deleteRenderbuffers(1, &colorBuffer_);
    gl.deleteRenderbuffers(1, &depthBuffer_);
  }
  framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
  framebufferWidth_ = framebufferHeight_ = 0;
}

OutputSurface* WaylandBackend::DirectSurface(WaylandWindow& window) {
  // One output whose buffer is the whole drawing: no copy needed.
  if (window.outputSurfaces.size() != 1) return nullptr;
  OutputSurface& surface = window.outputSurfaces.front();
  const OutputLayout layout = CurrentLayout();
  if (surface.eglSurface == EGL_NO_SURFACE || surface.width * surface.scale != layout.Width() ||
      surface.height * surface.scale != layout.Height()) {
    return nullptr;
  }
  return &surface;
}

bool WaylandBackend::MakeLayeredCurrent(WaylandWindow& window) {
  if (!gl.Load()) {
    ReportError("EGL", "the driver offers no framebuffer objects");
    return false;
  }
  if (OutputSurface* direct = DirectSurface(window)) {
    if (!eglMakeCurrent(eglDisplay_, direct->eglSurface, direct->eglSurface, eglContext_)) {
      ReportError("EGL", EglCause("cannot make the context current"));
      return false;
    }
    eglSwapInterval(eglDisplay_, 0);  // paced by the frame callbacks, as in MakeCurrent
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
  }
  // No surface of its own: the context draws into the framebuffer alone.
  // NOTE: the renderer's glDrawBuffer(GL_BACK) is refused while a framebuffer
  // object is bound (an error nobody reads) and leaves the draw buffer on its
  // one colour buffer, where the frame belongs.
  if (!eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext_)) {
    ReportError("EGL", EglCause("cannot make the context current without a surface"));
    return false;
  }
  return EnsureFramebuffer();
}

bool WaylandBackend::LayeredFrameWanted(const WaylandWindow& window) const {
  // A frame is drawn once an output that can show it has asked for it;
  // outputs that show nothing send no callbacks and keep their last frame.
  return std::any_of(window.outputSurfaces.begin(), window.outputSurfaces.end(), [](const OutputSurface& s) {
    return s.eglSurface != EGL_NO_SURFACE && !s.frameCallback;
  });
}

void WaylandBackend::RequestFrame(OutputSurface& surface) {
  if (surface.frameCallback) wl_callback_destroy(surface.frameCallback);
  surface.frameCallback = wl_surface_frame(surface.surface);
  wl_callback_add_listener(surface.frameCallback, &kFrameListener, &surface);
}

// Opaque: what the drawing leaves in alpha would let the desktop through.
static void MakeOpaque() {
  GLboolean mask[4];
  GLfloat clearColor[4];
  gl.getBooleanv(GL_COLOR_WRITEMASK, mask);
  gl.getFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
  const bool scissor = gl.isEnabled(GL_SCISSOR_TEST);
  if (scissor) gl.disable(GL_SCISSOR_TEST);
  gl.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  gl.clearColor(0, 0, 0, 1);
  gl.clear(GL_COLOR_BUFFER_BIT);
  gl.colorMask(mask[0], mask[1], mask[2], mask[3]);
  gl.clearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  if (scissor) gl.enable(GL_SCISSOR_TEST);
}

bool WaylandBackend::ShowSurface(OutputSurface& surface) {
  MakeOpaque();
  if (const char* folder = ReadbackFolder()) {
    auto output = std::find_if(outputs_.begin(), outputs_.end(),
                               [&](const WaylandOutput& o) { return o.output == surface.output; });
    if (output != outputs_.end()) {
      const OutputPlace place = output->Place();
      gl.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      KeepFrame(surface.width * surface.scale, surface.height * surface.scale,
                std::string(folder) + "/output-" + std::to_string(place.x) + "-" + std::to_string(place.y) + ".ppm");
    }
  }
  RequestFrame(surface);
  if (!eglSwapBuffers(eglDisplay_, surface.eglSurface)) {
    const std::string cause = EglCause("cannot show the frame");
    Dispatch(0);
    ReportError("EGL", cause);
    _exit(1);
  }
  return true;
}

bool WaylandBackend::SwapLayered(WaylandWindow& window) {
  if (OutputSurface* direct = DirectSurface(window)) {
    if (eglGetCurrentSurface(EGL_DRAW) != direct->eglSurface) {
      // Drawn elsewhere (the layout changed under the frame): dropped, and
      // the next one goes to the surface.
      if (!MakeLayeredCurrent(window)) _exit(1);
    } else if (!direct->frameCallback) {
      ShowSurface(*direct);
    }
    return true;
  }
  if (!framebuffer_) {
    if (!MakeLayeredCurrent(window)) _exit(1);
    return true;
  }
  const OutputLayout layout = CurrentLayout();
  const std::vector<const WaylandOutput*> covered = CoveredOutputs();
  for (OutputSurface& surface : window.outputSurfaces) {
    if (surface.eglSurface == EGL_NO_SURFACE || surface.frameCallback) continue;
    const auto place = std::find_if(covered.begin(), covered.end(),
                                    [&](const WaylandOutput* o) { return o->output == surface.output; });
    if (place == covered.end()) continue;
    const Rect region = layout.Region(static_cast<size_t>(place - covered.begin()));
    if (!eglMakeCurrent(eglDisplay_, surface.eglSurface, surface.eglSurface, eglContext_)) {
      ReportError("EGL", EglCause("cannot show the frame"));
      _exit(1);
    }
    eglSwapInterval(eglDisplay_, 0);  // paced by the frame callbacks, as in MakeCurrent
    // The output's part of the drawing (GL's rows go upward), to its buffer.
    const int bottom = framebufferHeight_ - region.bottom, top = framebufferHeight_ - region.top;
    const bool scissor = gl.isEnabled(GL_SCISSOR_TEST);
    if (scissor) gl.disable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.blitFramebuffer(region.left, bottom, region.right, top, 0, 0, surface.width * surface.scale,
                       surface.height * surface.scale, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    if (scissor) gl.enable(GL_SCISSOR_TEST);
    ShowSurface(surface);
  }
  if (!MakeLayeredCurrent(window)) _exit(1);
  return true;
}

}  // namespace platform
