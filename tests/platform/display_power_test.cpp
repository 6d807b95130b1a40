// When the display shows nothing, by what the X server's DPMS and screen-saver
// extensions report. Xvfb has no DPMS and a test cannot make an external saver
// blank the screen, so the rule is checked here over every kind of state.
#include <gtest/gtest.h>

#include "platform/x11/display_power.h"

namespace platform {
namespace {

DisplayPower Dpms(bool enabled, int level) {
  DisplayPower power;
  power.dpms = true;
  power.dpmsEnabled = enabled;
  power.dpmsLevel = level;
  return power;
}

DisplayPower Saver(int state, int kind) {
  DisplayPower power;
  power.saverExtension = true;
  power.saverState = state;
  power.saverKind = kind;
  return power;
}

TEST(DisplayPower, ShowsNothingOnlyWhenPoweredDownOrBlankedByTheServer) {
  DisplayPower dpmsOffWithoutExtension = Dpms(true, DPMSModeOff);
  dpmsOffWithoutExtension.dpms = false;  // the screen cannot use DPMS: nothing it says counts
  DisplayPower both = Dpms(true, DPMSModeOn);
  both.saverExtension = true;
  both.saverState = ScreenSaverOn;
  both.saverKind = ScreenSaverBlanked;
  const struct {
    const char* name;
    DisplayPower power;
    bool showsNothing;
  } kCases[] = {
      {"no extension at all", DisplayPower{}, false},
      {"DPMS on", Dpms(true, DPMSModeOn), false},
      {"DPMS standby", Dpms(true, DPMSModeStandby), true},
      {"DPMS suspend", Dpms(true, DPMSModeSuspend), true},
      {"DPMS off", Dpms(true, DPMSModeOff), true},
      {"DPMS disabled, level left at off", Dpms(false, DPMSModeOff), false},
      {"DPMS off on a screen that cannot use it", dpmsOffWithoutExtension, false},
      {"saver off", Saver(ScreenSaverOff, ScreenSaverBlanked), false},
      {"saver disabled", Saver(ScreenSaverDisabled, ScreenSaverBlanked), false},
      {"saver on, blanked", Saver(ScreenSaverOn, ScreenSaverBlanked), true},
      {"saver on, the server's pattern", Saver(ScreenSaverOn, ScreenSaverInternal), true},
      {"saver on, an external saver's window", Saver(ScreenSaverOn, ScreenSaverExternal), false},
      {"DPMS on, saver blanked", both, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DisplayShowsNothing(c.power), c.showsNothing) << c.name;
  }
}

}  // namespace
}  // namespace platform
