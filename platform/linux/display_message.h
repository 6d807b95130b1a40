#pragma once
// What the X11 and GTK modules say when no display opens: which display was
// tried (the DISPLAY variable names it) and what to do about it.
#include <string>

namespace platform {

inline std::string CannotOpenDisplay(const char* display) {
  if (!display || !*display) {
    return "cannot open a display: DISPLAY is not set; run it in an X session or set DISPLAY (e.g. DISPLAY=:0), "
           "or draw without a display with --render DIR";
  }
  return std::string("cannot open display \"") + display +
         "\" (from DISPLAY): no X server answers there or it refuses the connection; check DISPLAY and the "
         "server's access (XAUTHORITY, xhost)";
}

}  // namespace platform
