#pragma once
// A private headless KWin for one test, with virtual outputs Virtual-0,
// Virtual-1, … side by side, on a runtime folder of its own (mode 0700) and
// a session bus of its own, where its D-Bus interfaces (screenshots among
// them) answer. It runs as root, as the test does. The installed binary
// carries a file capability that exec cannot grant here, so a copy of it
// (keeping its name, which it needs to find its Qt platform plugin) in the
// runtime folder is what runs. No input devices. Stopped by the destructor.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/session_bus.h"

namespace testing_support {

class KwinServer : public BusCompositor {
 public:
  KwinServer();

  // kwin_wayland, dbus-daemon, dbus-send, and python3 with its D-Bus and
  // imaging modules for the screenshots.
  static bool Available();

  // Starts KWin with `outputs` virtual outputs of `width`×`height`; waits
  // until it accepts clients and serves its D-Bus interfaces.
  bool Start(int width = 800, int height = 600, int outputs = 2);

  // The name KWin gives the output with index `index` (0 for the first).
  static std::string OutputName(int index) { return "Virtual-" + std::to_string(index); }

  // A screenshot as PNG at `path`: of the output named `output`, or of the
  // whole workspace when `output` is empty.
  bool Screenshot(const std::string& output, const std::string& path) const;
};

}  // namespace testing_support
