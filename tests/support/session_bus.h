#pragma once
// A private D-Bus session bus for one test's compositor: KWin and Mutter
// serve their screenshot, idle and input interfaces on the session bus, and a
// test must reach exactly its own compositor's. The bus listens on a socket in
// the given folder and starts no services of its own (no activation), so
// nothing outlives the test. Stopped by the destructor.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace testing_support {

class SessionBus {
 public:
  SessionBus() = default;
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // Starts dbus-daemon listening on `folder`/bus; waits until it answers.
  bool Start(const std::string& folder);
  void Stop();

  // "unix:path=…,guid=…": DBUS_SESSION_BUS_ADDRESS for clients; empty
  // before Start.
  const std::string& Address() const { return address_; }
  // True when `name` has an owner on this bus now.
  bool HasOwner(const std::string& name) const;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// The exec of a compositor for a test: `program` with `args` in a process
// group of its own, with exactly `environment`, its output to `logFile`. The
// child's pid, or -1.
pid_t StartCompositorProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment, const std::string& logFile);

// SIGTERM to the process group of `*pid`, up to `graceMilliseconds` for its
// leader to end, then SIGKILL to the group (at once when the grace is 0).
// Sets *pid to -1.
void StopProcessGroup(pid_t* pid, int graceMilliseconds);

// "NAME='value' …" from "NAME=value" entries: an environment as a prefix for
// a shell command line.
std::string CommandLineEnvironment(const std::vector<std::string>& environment);

// What a compositor that serves its interfaces on a session bus (KWin,
// Mutter) is to a test: a runtime folder of its own (mode 0700) named after
// `tag`, a SessionBus in it, the compositor in a process group of its own
// with its output to LogFile(), and the environment its clients need.
// Stopped by the destructor.
class BusCompositor {
 public:
  explicit BusCompositor(const std::string& tag);
  ~BusCompositor();
  BusCompositor(const BusCompositor&) = delete;
  BusCompositor& operator=(const BusCompositor&) = delete;

  void Stop();  // SIGTERM, then wait
  void Kill();  // SIGKILL, as if the compositor died

  // The environment a client needs ("NAME=value" each): XDG_RUNTIME_DIR,
  // WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS.
  std::vector<std::string> ClientEnvironment() const;
  // The same as one command-line prefix: "XDG_RUNTIME_DIR='…' …".
  std::string Environment() const;
  // Runs `command` with that environment; its status and standard output.
  int Run(const std::string& command, std::string* output = nullptr) const;

  pid_t Pid() const { return pid_; }
  const std::string& RuntimeFolder() const { return folder_.Path(); }
  const std::string& BusAddress() const { return bus_.Address(); }
  std::string WaylandDisplay() const { return "wayland-1"; }
  std::string LogFile() const { return folder_.File(tag_ + ".log"); }

 protected:
  // Makes the runtime folder private and starts the bus in it.
  bool StartBus();
  // Starts `program` with `args`, with PATH, HOME, XDG_RUNTIME_DIR,
  // DBUS_SESSION_BUS_ADDRESS, LANG and `extraEnvironment`; waits until its
  // socket is there and each of `busNames` has an owner on the bus. False
  // when it ended or was not up in time (it is stopped then).
  bool StartCompositor(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& extraEnvironment, const std::vector<std::string>& busNames);

 private:
  std::string tag_;
  ScratchFolder folder_;
  SessionBus bus_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
