// The connection to the compositor: its globals, reading and dispatching its
// events, and the faults that end a run (the compositor gone, a protocol
// error), each in one line.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/error_sink.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/layer_shell_protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace {

WaylandBackend* backend = nullptr;

// What libwayland would print on its own (a protocol error's text, say):
// kept for our one line instead of a second line of its own.
std::string libraryMessage;

void KeepLibraryMessage(const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  libraryMessage = text;
  while (!libraryMessage.empty() && libraryMessage.back() == '\n') libraryMessage.pop_back();
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  static_cast<WaylandBackend*>(data)->OnGlobal(registry, name, interface, version);
}

void GlobalRemove(void* data, wl_registry*, uint32_t name) { static_cast<WaylandBackend*>(data)->OnGlobalRemoved(name); }

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

const xdg_wm_base_listener kWmBaseListener = {Ping};

}  // namespace

WaylandBackend::WaylandBackend(wl_display* display) : display_(display) {}

WaylandBackend::~WaylandBackend() {
  while (!windows_.empty()) DestroyNativeWindow(windows_.begin()->first);
  if (eglDisplay_ != EGL_NO_DISPLAY) {
    eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (eglContext_ != EGL_NO_CONTEXT) eglDestroyContext(eglDisplay_, eglContext_);
    eglTerminate(eglDisplay_);
  }
  ReleaseInput();
  if (xkb_) xkb_context_unref(xkb_);
  for (WaylandOutput& output : outputs_) {
    if (output.xdgOutput) zxdg_output_v1_destroy(output.xdgOutput);
    wl_output_destroy(output.output);
  }
  if (seat_) wl_seat_destroy(seat_);
  if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
  if (xdgOutputManager_) zxdg_output_manager_v1_destroy(xdgOutputManager_);
  if (wmBase_) xdg_wm_base_destroy(wmBase_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

bool WaylandBackend::Start() {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  Roundtrip();  // the globals
  Roundtrip();  // what the outputs and the seat say of themselves
  if (!compositor_) {
    ReportError("Wayland", "the compositor offers no wl_compositor");
    return false;
  }
  if (!wmBase_) {
    ReportError("Wayland", "the compositor offers no xdg_wm_base (xdg-shell)");
    return false;
  }
  return true;
}

void WaylandBackend::OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  const std::string kind = interface;
  if (kind == wl_compositor_interface.name && version >= 3) {
    compositor_ = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 3));
  } else if (kind == xdg_wm_base_interface.name) {
    wmBase_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, this);
  } else if (kind == zwlr_layer_shell_v1_interface.name && !layerShell_) {
    // Version 3 at least: the keyboard's exclusive grab is an enum there.
    if (version >= 3) {
      layerShell_ = static_cast<zwlr_layer_shell_v1*>(
          wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, version < 4 ? version : 4));
    }
  } else if (kind == zxdg_output_manager_v1_interface.name && !xdgOutputManager_) {
    // Version 2: each output's own done event still comes.
    xdgOutputManager_ = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, version < 2 ? version : 2));
    for (WaylandOutput& output : outputs_) AddXdgOutput(output);
  } else if (kind == wl_seat_interface.name && !seat_) {
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    AddSeatListener();
  } else if (kind == wl_output_interface.name && version >= 2) {
    AddOutput(name, static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2)));
  }
}

void WaylandBackend::Roundtrip() {
  if (wl_display_roundtrip(display_) < 0) ConnectionFailed();
}

void WaylandBackend::Dispatch(int timeoutMilliseconds) {
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) ConnectionFailed();
  }
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    ConnectionFailed();
  }
  pollfd descriptor{wl_display_get_fd(display_), POLLIN, 0};
  if (poll(&descriptor, 1, timeoutMilliseconds) > 0) {
    if (wl_display_read_events(display_) < 0) ConnectionFailed();
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0) ConnectionFailed();
  if (keyboardLeft_ != kNoWindow) {
    PostMessage(keyboardLeft_, WM_ACTIVATE, WA_INACTIVE, 0);
    keyboardLeft_ = kNoWindow;
  }
}

void WaylandBackend::ConnectionFailed() {
  const int error = wl_display_get_error(display_);
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
    // libwayland's text of it is "interface@id: error code: the compositor's words".
    const std::string marker = ": error " + std::to_string(code) + ": ";
    const size_t words = libraryMessage.find(marker);
    ReportError("Wayland", "protocol error " + std::to_string(code) + " on " +
                               (interface ? interface->name : "an unknown object") + " " + std::to_string(id) +
                               (words == std::string::npos ? "" : ": " + libraryMessage.substr(words + marker.size())));
  } else {
    ReportError("Wayland", "lost the connection to the compositor");
  }
  // Nothing can be sent any more, and whatever the compositor held for us
  // went with the connection: leave at once, as on a lost X connection.
  _exit(1);
}

void WaylandBackend::PumpEvents() { Dispatch(0); }

void WaylandBackend::WaitForEvents(int timeoutMilliseconds) { Dispatch(timeoutMilliseconds); }

int WaylandBackend::ScreenMetric(int index) {
  // The outputs' bounding box in the compositor's layout.
  int32_t right = 0, bottom = 0;
  for (const WaylandOutput& output : outputs_) {
    const OutputPlace place = output.Place();
    right = std::max(right, place.x + place.width);
    bottom = std::max(bottom, place.y + place.height);
  }
  switch (index) {
    case SM_CXSCREEN:
      return right;
    case SM_CYSCREEN:
      return bottom;
    default:
      return 0;
  }
}

bool ConnectWayland(WindowSystem** windows, GlWindowBackend** gl) {
  if (!backend) {
    wl_log_set_handler_client(KeepLibraryMessage);
    const char* name = std::getenv("WAYLAND_DISPLAY");
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
      ReportError("Wayland", std::string("cannot connect to the compositor \"") + (name ? name : "wayland-0") +
                                 "\": " + std::strerror(errno));
      return false;
    }
    auto* made = new WaylandBackend(display);
    if (!made->Start()) {
      delete made;
      return false;
    }
    backend = made;
  }
  *windows = backend;
  *gl = backend;
  return true;
}

void DisconnectWayland() {
  delete backend;
  backend = nullptr;
}

}  // namespace platform
