#pragma once
// A private headless sway for one test. sway refuses to run as root, so it
// runs as the unprivileged user nobody with a runtime folder of its own
// (mode 0700); the test, as root, reaches its socket there. Outputs are
// HEADLESS-1, HEADLESS-2, …; no input devices until a client makes virtual
// ones (wtype does). Stopped by the destructor.
#include <sys/types.h>

#include <string>

#include "tests/support/scratch_folder.h"

namespace testing_support {

class SwayServer {
 public:
  SwayServer();
  ~SwayServer();
  SwayServer(const SwayServer&) = delete;
  SwayServer& operator=(const SwayServer&) = delete;

  static bool Available();  // sway, swaymsg, grim and wtype are on PATH

  // Starts sway with one output of `mode` ("640x360") and further config
  // lines; waits until it accepts clients.
  bool Start(const std::string& mode = "640x360", const std::string& extraConfig = "");
  void Stop();  // SIGTERM, then wait
  void Kill();  // SIGKILL, as if the compositor died

  // "XDG_RUNTIME_DIR=… WAYLAND_DISPLAY=… SWAYSOCK=…": the environment a
  // command line needs to reach this compositor.
  std::string Environment() const;
  // Runs `command` with that environment; its status and standard output.
  int Run(const std::string& command, std::string* output = nullptr) const;
  // swaymsg with `arguments`; true when sway said it succeeded.
  bool Message(const std::string& arguments, std::string* output = nullptr) const;
  // A screenshot of one output as PNG at `path`.
  bool Screenshot(const std::string& output, const std::string& path) const;
  pid_t Pid() const { return pid_; }
  const std::string& RuntimeFolder() const { return folder_.Path(); }

 private:
  ScratchFolder folder_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
