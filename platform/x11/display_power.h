#pragma once
// Whether the display shows anything, from what the server's DPMS and
// screen-saver extensions report. Apart from the connection, so that the rule
// holds for every state, including those a test server cannot take.
#include <X11/extensions/dpmsconst.h>
#include <X11/extensions/saver.h>

namespace platform {

struct DisplayPower {
  bool dpms = false;  // the server has DPMS and the screen can use it
  bool dpmsEnabled = false;
  int dpmsLevel = DPMSModeOn;
  bool saverExtension = false;  // the server has MIT-SCREEN-SAVER
  int saverState = ScreenSaverOff;
  int saverKind = ScreenSaverBlanked;
};

inline bool DisplayShowsNothing(const DisplayPower& power) {
  if (power.dpms && power.dpmsEnabled && power.dpmsLevel != DPMSModeOn) return true;
  // NOTE: an external saver is a window some program draws in, perhaps the
  // very window we were given: only the server's own blanking and pattern
  // hide the screen.
  return power.saverExtension && power.saverState == ScreenSaverOn && power.saverKind != ScreenSaverExternal;
}

}  // namespace platform
