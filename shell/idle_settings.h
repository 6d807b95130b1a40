#pragma once
// Whether the screen saver starts by itself when the session is idle, and
// after how long: the system's own two values under "Control Panel\Desktop",
// kept as strings the way the system keeps them ("ScreenSaveActive" "1" or
// "0", "ScreenSaveTimeOut" in seconds). On Linux the idle watcher reads them
// before every wait and the settings dialog writes them; on Windows the
// system owns them.
#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace hl {

struct IdleSettings {
  bool active = false;             // off until the user turns it on
  uint32_t timeoutSeconds = 300;   // five minutes
};

// The longest wait taken as meant: a day. Anything longer, zero, or not a
// whole number reads as the default.
constexpr uint32_t kMaxIdleTimeoutSeconds = 24 * 60 * 60;

// The stored values, or the defaults for whatever is missing or unreadable.
IdleSettings LoadIdleSettings();
// Stores both values in one change of the registry; ERROR_SUCCESS, or the
// registry's error (the file is then as it was).
platform::LONG SaveIdleSettings(const IdleSettings& idle);

// "300" → 300; "", "0", "5m", "-1", "99999999999" and anything above a day
// → nothing (false).
bool ParseIdleSeconds(const std::string& text, uint32_t* seconds);

}  // namespace hl
