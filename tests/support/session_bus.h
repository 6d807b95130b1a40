#pragma once
// A private D-Bus session bus for one test's compositor: KWin and Mutter
// serve their screenshot, idle and input interfaces on the session bus, and a
// test must reach exactly its own compositor's. The bus listens on a socket in
// the given folder and starts no services of its own (no activation), so
// nothing outlives the test. Stopped by the destructor.
#include <sys/types.h>

#include <string>
#include <vector>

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

}  // namespace testing_support
