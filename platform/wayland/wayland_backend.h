#pragma once
// The Wayland + EGL backend: one connection to the compositor standing in for
// the window system, the pixel formats and the GL contexts. Private to
// platform/wayland/; the rest of the program sees platform/window_system.h
// and platform/gl_window_context.h only.
//
// A window of ours is an xdg toplevel (-window), or, for the full-screen
// saver, one surface per output that together stand for one window as large
// as the outputs' layout (wayland_layer_surfaces.cpp): an overlay-layer
// surface where the compositor has layer-shell, else a toplevel made full
// screen on that output (wayland_fullscreen_toplevels.cpp). Pixels come from
// EGL on a wl_egl_window; frames are paced by the compositor's frame
// callbacks, so a surface the compositor does not show is not drawn.
#include <EGL/egl.h>
#include <wayland-client.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/gl_window_context.h"
#include "platform/wayland/output_layout.h"
#include "platform/window_system.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform {

class WaylandBackend;

struct WaylandOutput {
  WaylandBackend* backend = nullptr;
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;  // its logical place, when the compositor offers xdg-output
  uint32_t name = 0;  // the registry's name for it
  int32_t x = 0, y = 0;  // in the compositor's layout, logical pixels
  int32_t width = 0, height = 0;  // its mode, in buffer pixels
  int32_t scale = 1;
  // From xdg-output: its place and size in the layout, logical pixels (a
  // rotated or scaled output's differ from its mode's).
  bool logicalKnown = false;
  int32_t logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
  bool described = false;  // its first done came: the values above are whole
  bool refused = false;    // the compositor closed our surface on it: none again
  // Its place in logical pixels, from xdg-output or else from the mode.
  OutputPlace Place() const;
};

// One output's surface of the full-screen saver, showing that output's part
// of the drawing: an overlay-layer surface anchored to every edge, or without
// layer-shell an xdg toplevel full screen on the output.
struct OutputSurface {
  WaylandBackend* backend = nullptr;
  WindowHandle handle = kNoWindow;  // the window it belongs to
  wl_output* output = nullptr;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layerSurface = nullptr;
  xdg_surface* shellSurface = nullptr;  // without layer-shell
  xdg_toplevel* toplevel = nullptr;
  int pendingWidth = 0, pendingHeight = 0;  // from the toplevel's last configure
  wl_output* shownOn = nullptr;  // the output the compositor last showed it on
  wl_egl_window* eglWindow = nullptr;
  EGLSurface eglSurface = EGL_NO_SURFACE;
  wl_callback* frameCallback = nullptr;
  int width = 0, height = 0;  // logical, from the last configure
  int scale = 1;
  bool configured = false;
};

struct WaylandWindow {
  WaylandBackend* backend = nullptr;  // for the listeners, which get the record
  WindowHandle handle = kNoWindow;
  wl_surface* surface = nullptr;
  xdg_surface* shellSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_egl_window* eglWindow = nullptr;
  EGLSurface eglSurface = EGL_NO_SURFACE;
  int width = 0, height = 0;  // logical size; the buffer is scale times that
  int scale = 1;
  int pendingWidth = 0, pendingHeight = 0;  // from the last toplevel configure
  bool configured = false;
  wl_callback* frameCallback = nullptr;  // non-null: the compositor has not asked for the next frame yet
  std::vector<wl_output*> onOutputs;  // the outputs it is shown on
  // The full-screen saver: no surface of its own, one per output here (a
  // list: the listeners hold their record); the window's size is the
  // drawing's, and the picture is drawn into an offscreen framebuffer of that
  // size.
  bool layered = false;
  std::list<OutputSurface> outputSurfaces;
  std::string title;  // for the toplevels of a compositor without layer-shell
};

class WaylandBackend : public WindowSystem, public GlWindowBackend {
 public:
  explicit WaylandBackend(wl_display* display);
  ~WaylandBackend() override;
  // wayland_display.cpp: binds the globals; false (reported) when the
  // compositor lacks what we need.
  bool Start();

  // wayland_surfaces.cpp
  WindowHandle CreateNativeWindow(const char* className, const char* title, uint32_t style, int x, int y, int width,
                                  int height, WindowHandle parent) override;
  bool AttachForeignWindow(WindowHandle) override { return false; }
  void DestroyNativeWindow(WindowHandle window) override;
  void ShowNativeWindow(WindowHandle window, int showCommand) override;
  bool WindowRect(WindowHandle window, Rect* rect) override;
  bool FrameWanted(WindowHandle window) override;
  void WaitForEvents(int timeoutMilliseconds) override;

  // wayland_display.cpp
  int ScreenMetric(int index) override;
  WindowHandle DesktopWindow() override { return kNoWindow; }
  void ActivateScreenSaver() override {}
  void PumpEvents() override;

  // wayland_outputs.cpp
  std::vector<Rect> MonitorRects(WindowHandle window) override;

  // wayland_input.cpp
  bool CursorPos(ScreenPoint* point) override;
  CursorHandle ArrowCursor() override { return 1; }
  void ShowCursorShape(CursorHandle cursor) override;

  // egl_context.cpp
  int ChoosePixelFormat(WindowHandle window, const PixelFormatDescriptor& descriptor) override;
  bool SetPixelFormat(WindowHandle window, int format) override;
  bool DescribePixelFormat(WindowHandle window, int format, PixelFormatDescriptor* descriptor) override;
  GlContextHandle CreateContext(WindowHandle window) override;
  bool MakeCurrent(WindowHandle window, GlContextHandle context) override;
  bool SwapBuffers(WindowHandle window) override;
  void DeleteContext(GlContextHandle context) override;

  // For the listeners (C callbacks) in the files above.
  void OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  void OnGlobalRemoved(uint32_t name);
  void OnOutputChanged();
  void OnToplevelConfigure(WindowHandle window, int width, int height);
  void OnSurfaceConfigured(WindowHandle window);
  void OnToplevelClose(WindowHandle window);
  void OnFrameDone(WindowHandle window);
  void OnSurfaceEnter(WindowHandle window, wl_output* output);
  void OnSurfaceLeave(WindowHandle window, wl_output* output);
  void OnSeatCapabilities(uint32_t capabilities);
  void OnKeymap(int fd, uint32_t size);
  void OnKeyboardEnter(wl_surface* surface);
  void OnKeyboardLeave(wl_surface* surface);
  void OnKey(uint32_t key, uint32_t state);
  void OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void OnPointerEnter(wl_surface* surface, uint32_t serial, wl_fixed_t x, wl_fixed_t y);
  void OnPointerLeave(wl_surface* surface);
  void OnPointerMotion(wl_fixed_t x, wl_fixed_t y);
  void OnButton(uint32_t button, uint32_t state);
  void OnLayerConfigure(OutputSurface& surface, int width, int height);
  void OnLayerClosed(OutputSurface& surface);
  void OnFullScreenConfigured(OutputSurface& surface);
  void OnOutputSurfaceEnter(OutputSurface& surface, wl_output* output);

  wl_display* Display() const { return display_; }

  // wayland_outputs.cpp and wayland_input.cpp: listeners on new globals.
  void AddOutput(uint32_t name, wl_output* output);
  void AddXdgOutput(WaylandOutput& output);
  void AddSeatListener();

 private:
  // The window a surface belongs to; kNoWindow for none of ours.
  WindowHandle WindowOf(wl_surface* surface) const;
  WaylandWindow* Find(WindowHandle window);
  // Reads and dispatches what the compositor sent, waiting up to
  // `timeoutMilliseconds` for it (0: not at all). A lost connection or a
  // protocol error ends the run with one line and status 1.
  void Dispatch(int timeoutMilliseconds);
  // A round trip, the same way.
  void Roundtrip();
  [[noreturn]] void ConnectionFailed();
  // Applies a new size or scale: the EGL window's buffer follows and WM_SIZE
  // is posted when the logical size changed.
  void Resize(WindowHandle handle, WaylandWindow& window, int width, int height, int scale);
  int ScaleOf(const WaylandWindow& window) const;
  void ApplyCursor();
  void RequestFrame(WaylandWindow& window);
  void ReleaseInput();
  // Where a point on one of our surfaces lies in its window's coordinates;
  // false for a surface of none of ours.
  bool SurfacePoint(wl_surface* surface, wl_fixed_t x, wl_fixed_t y, WindowHandle* window, ScreenPoint* point);

  // wayland_layer_surfaces.cpp: the full-screen saver, one surface per
  // output.
  WindowHandle CreateLayeredWindow(const char* title);
  // The outputs that the saver covers, in the order of the layout's places.
  std::vector<const WaylandOutput*> CoveredOutputs() const;
  OutputLayout CurrentLayout() const;
  // Gives every covered output without one its surface, drops the surfaces
  // of outputs gone, and lets the drawing follow the layout.
  void SyncOutputSurfaces(WindowHandle handle, WaylandWindow& window);
  void AddOutputSurface(WindowHandle handle, WaylandWindow& window, wl_output* output);
  // wayland_fullscreen_toplevels.cpp: an output's surface without layer-shell.
  void AddFullScreenToplevel(OutputSurface& surface, const std::string& title);
  void DestroyFullScreenToplevel(OutputSurface& surface);
  void DestroyOutputSurface(OutputSurface& surface);
  // The buffer scale of the output's surface: its output's, sharp there.
  void SetSurfaceScale(OutputSurface& surface, int scale);
  int OutputScale(const wl_output* output) const;
  bool MakeEglSurface(OutputSurface& surface);
  // The offscreen framebuffer the layered window is drawn into, as large as
  // the layout; made or resized while the context is current.
  bool EnsureFramebuffer();
  void DestroyFramebuffer();
  // The one output's surface when the drawing can go straight to it (one
  // output, its buffer the whole drawing); else none, and the drawing goes
  // to the framebuffer.
  OutputSurface* DirectSurface(WaylandWindow& window);
  bool MakeLayeredCurrent(WaylandWindow& window);
  bool ShowSurface(OutputSurface& surface);  // made opaque, then swapped
  bool SwapLayered(WaylandWindow& window);
  bool LayeredFrameWanted(const WaylandWindow& window) const;
  void RequestFrame(OutputSurface& surface);

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  zxdg_output_manager_v1* xdgOutputManager_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  std::list<WaylandOutput> outputs_;  // a list: the listeners hold their record
  std::map<WindowHandle, WaylandWindow> windows_;
  WindowHandle nextWindow_ = 1;

  // Input.
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* keyState_ = nullptr;
  WindowHandle keyboardFocus_ = kNoWindow;
  // A window that lost the keyboard during this dispatch. Focus passing
  // between two of its own surfaces (the saver's, on two outputs) is no loss:
  // the loss is told once the dispatch is over, unless the keyboard came back.
  WindowHandle keyboardLeft_ = kNoWindow;
  WindowHandle pointerFocus_ = kNoWindow;
  wl_surface* pointerSurface_ = nullptr;  // which of the window's surfaces it is over
  uint32_t pointerSerial_ = 0;
  ScreenPoint pointerAt_{};  // in the pointer window's coordinates
  // Where the pointer was first seen over our surfaces. A compositor tells
  // no client where the pointer is elsewhere, so the run's first sight of it
  // stands for where it was when the run began: positions are reported from
  // there, and the saver's reference (taken at its start, before any sight)
  // is that place.
  bool pointerOriginKnown_ = false;
  ScreenPoint pointerOrigin_{};
  CursorHandle shownCursor_ = 1;

  // EGL.
  EGLDisplay eglDisplay_ = EGL_NO_DISPLAY;
  EGLConfig eglConfig_ = nullptr;
  EGLContext eglContext_ = EGL_NO_CONTEXT;
  // The layered window's drawing (wayland_layer_surfaces.cpp).
  unsigned framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
  int framebufferWidth_ = 0, framebufferHeight_ = 0;
};

bool ConnectWayland(WindowSystem** windows, GlWindowBackend** gl);
void DisconnectWayland();

}  // namespace platform
