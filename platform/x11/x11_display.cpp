// The connection to the X server, its error handling, and the display's
// geometry.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/error_sink.h"
#include "platform/linux/display_message.h"
#include "platform/x11/x11_backend.h"

namespace platform {
namespace {

X11Backend* backend = nullptr;
int trapDepth = 0;
int trappedError = 0;

int OnProtocolError(Display*, XErrorEvent* error) {
  // NOTE: errors outside a trap are asynchronous leftovers, typically a GL
  // swap on a window whose parent has just destroyed it. The DestroyNotify
  // that follows ends the run; there is nothing to report.
  if (trapDepth > 0) trappedError = error->error_code;
  return 0;
}

int OnConnectionLost(Display*) {
  // Xlib cannot go on once the connection is gone, and whatever the server
  // held for us (window, grabs) went with it: leave at once.
  ReportError("X11", "lost the connection to the X server");
  _exit(1);
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);
  if (trapDepth++ == 0) trappedError = 0;
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(display_, False);
  --trapDepth;
}

bool X11ErrorTrap::Failed() {
  XSync(display_, False);
  return trappedError != 0;
}

X11Backend::X11Backend(Display* display)
    : display_(display),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, DefaultScreen(display))),
      wmProtocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
      wmDeleteWindow_(XInternAtom(display, "WM_DELETE_WINDOW", False)),
      netWmName_(XInternAtom(display, "_NET_WM_NAME", False)),
      utf8String_(XInternAtom(display, "UTF8_STRING", False)) {
  WatchMonitors();
  WatchDisplayPower();
}

bool X11Backend::ClaimSaverDisplay() {
  if (saverClaim_) return true;
  // A selection of the screen, as window managers claim theirs: its owner is
  // a window of ours that the server destroys when our connection goes, so a
  // saver that dies leaves no stale claim. The server grab makes the check
  // and the claim one step for two savers started together.
  const std::string name = "_HARBOR_LIGHTS_SAVER_S" + std::to_string(screen_);
  const Atom selection = XInternAtom(display_, name.c_str(), False);
  XGrabServer(display_);
  const bool taken = XGetSelectionOwner(display_, selection) != None;
  if (!taken) {
    saverClaim_ = XCreateSimpleWindow(display_, root_, -1, -1, 1, 1, 0, 0, 0);  // never mapped
    XSetSelectionOwner(display_, selection, saverClaim_, CurrentTime);
  }
  XUngrabServer(display_);
  XSync(display_, False);
  return !taken;
}

X11Backend::~X11Backend() {
  for (auto& [window, info] : windows_) {
    if (info.own) {
      XDestroyWindow(display_, window);
      if (info.colormap) XFreeColormap(display_, info.colormap);
    }
  }
  if (saverClaim_) XDestroyWindow(display_, saverClaim_);
  if (arrowCursor_) XFreeCursor(display_, arrowCursor_);
  if (blankCursor_) XFreeCursor(display_, blankCursor_);
  if (glVisual_) XFree(glVisual_);
  TerminateEgl();
  XCloseDisplay(display_);
}

bool X11Backend::WindowRect(WindowHandle window, Rect* rect) {
  X11ErrorTrap trap(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, static_cast<Window>(window), &attributes) || trap.Failed()) return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, static_cast<Window>(window), root_, 0, 0, &x, &y, &child);
  if (trap.Failed()) return false;
  const int border = attributes.border_width;
  rect->left = x - border;
  rect->top = y - border;
  rect->right = x + attributes.width + border;
  rect->bottom = y + attributes.height + border;
  return true;
}

int X11Backend::ScreenMetric(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return DisplayWidth(display_, screen_);
    case SM_CYSCREEN:
      return DisplayHeight(display_, screen_);
    default:
      return 0;
  }
}

void X11Backend::ActivateScreenSaver() {
  XActivateScreenSaver(display_);
  XFlush(display_);
}

bool ConnectX11(WindowSystem** windows, GlWindowBackend** gl) {
  if (!backend) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      ReportError("X11", CannotOpenDisplay(std::getenv("DISPLAY")));
      return false;
    }
    XSetErrorHandler(OnProtocolError);
    XSetIOErrorHandler(OnConnectionLost);
    backend = new X11Backend(display);
  }
  *windows = backend;
  *gl = backend;
  return true;
}

void DisconnectX11() {
  delete backend;
  backend = nullptr;
}

}  // namespace platform
