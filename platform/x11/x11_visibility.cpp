// Whether a frame can be seen at all: the window mapped with every ancestor,
// not covered whole by other windows, and the display neither blanked nor
// powered down. Frames nobody can see are not drawn, and the loop sleeps on
// the connection meanwhile.
//
// The window's own mapping and visibility arrive as events. The server sends
// no visibility event when a window stops being viewable, so the ancestors'
// mapping is followed too: StructureNotify on each of them, which any number
// of clients may select, so the daemon or the preview's host keep what they
// selected. The screen-saver extension reports its changes; DPMS sends no
// events, so it is asked at most once a second.
#include "platform/x11/x11_backend.h"  // Xlib first: the extensions' headers need it

#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>

#include "platform/x11/display_power.h"

namespace platform {
namespace {

constexpr auto kDisplayPollInterval = std::chrono::seconds(1);

bool Viewable(Display* display, Window window, bool* viewable) {
  X11ErrorTrap trap(display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || trap.Failed()) return false;
  *viewable = attributes.map_state == IsViewable;
  return true;
}

}  // namespace

void X11Backend::WatchDisplayPower() {
  int eventBase = 0, errorBase = 0;
  dpms_ = DPMSQueryExtension(display_, &eventBase, &errorBase) && DPMSCapable(display_);
  if (XScreenSaverQueryExtension(display_, &eventBase, &errorBase)) {
    saverEventBase_ = eventBase;
    XScreenSaverSelectInput(display_, root_, ScreenSaverNotifyMask);
  }
}

void X11Backend::WatchVisibility(Window window, X11WindowInfo& info) {
  info.ancestors.clear();
  X11ErrorTrap trap(display_);
  Window at = window;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, at, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (!parent || parent == root) break;
    info.ancestors.push_back(parent);
    if (watchedAncestors_.insert(parent).second) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, parent, &attributes)) {
        XSelectInput(display_, parent, attributes.your_event_mask | StructureNotifyMask);
      }
    }
    at = parent;
  }
  if (trap.Failed()) return;  // the window or an ancestor went: DestroyNotify follows
  Viewable(display_, window, &info.viewable);
}

bool X11Backend::TranslateVisibilityEvent(XEvent& event) {
  if (saverEventBase_ >= 0 && event.type == saverEventBase_ + ScreenSaverNotify) {
    DisplayOff(true);
    return true;
  }
  const Window window = event.xany.window;
  const auto own = windows_.find(window);
  const bool tracked = own != windows_.end();
  const bool ancestor = watchedAncestors_.count(window) != 0;
  switch (event.type) {
    case VisibilityNotify:
      if (tracked) own->second.fullyObscured = event.xvisibility.state == VisibilityFullyObscured;
      return true;
    case ReparentNotify:
      // Another chain of ancestors to follow.
      if (tracked || ancestor) {
        for (auto& [each, info] : windows_) WatchVisibility(each, info);
      }
      return true;
    case MapNotify:
    case UnmapNotify:
      // A window shows again, or stops showing, with any of its ancestors:
      // ask the server where each window stands now.
      if (tracked || ancestor) {
        for (auto& [each, info] : windows_) Viewable(display_, each, &info.viewable);
      }
      return true;
    case DestroyNotify:
      if (!ancestor || tracked || event.xdestroywindow.window != window) return false;
      watchedAncestors_.erase(window);
      return true;
    default:
      return false;
  }
}

bool X11Backend::DisplayOff(bool now) {
  if (!dpms_ && saverEventBase_ < 0) return false;
  const auto time = std::chrono::steady_clock::now();
  if (!now && displayAsked_ && time - displayAskedAt_ < kDisplayPollInterval) return displayOff_;
  displayAsked_ = true;
  displayAskedAt_ = time;
  DisplayPower power;
  power.dpms = dpms_;
  if (dpms_) {
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (DPMSInfo(display_, &level, &enabled)) {
      power.dpmsEnabled = enabled;
      power.dpmsLevel = level;
    }
  }
  XScreenSaverInfo info{};
  if (saverEventBase_ >= 0 && XScreenSaverQueryInfo(display_, root_, &info)) {
    power.saverExtension = true;
    power.saverState = info.state;
    power.saverKind = info.kind;
  }
  displayOff_ = DisplayShowsNothing(power);
  return displayOff_;
}

bool X11Backend::FrameWanted(WindowHandle handle) {
  const auto it = windows_.find(static_cast<Window>(handle));
  if (it == windows_.end()) return true;
  if (!it->second.viewable || it->second.fullyObscured) return false;
  return !DisplayOff(false);
}

void X11Backend::WaitForEvents(int timeoutMilliseconds) {
  if (XPending(display_) > 0) return;  // flushes our requests too
  pollfd connection{ConnectionNumber(display_), POLLIN, 0};
  poll(&connection, 1, timeoutMilliseconds);
}

}  // namespace platform
