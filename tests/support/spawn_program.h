#pragma once
// Starts a program as a child with exactly the environment given: what the
// Wayland tests and benchmarks need to point it at a compositor of their own.
// Also what the tests that run one need to follow it: polling a condition
// with a deadline, its children, whether a process has ended.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Runs `program` with `args` (without the program itself) and `environment`
// ("NAME=value" each, nothing else); standard input and output go to
// /dev/null, standard error to `errorFile`. The child's pid, or -1.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::string& errorFile);

// The fork and exec under SpawnProgram and StartCompositorProcess: `program`
// with `args` and exactly `environment`, standard input from /dev/null,
// standard error to `errorFile` and standard output there too when
// `outputToo` (else to /dev/null), in a process group of its own when
// `ownGroup`. The child's pid, or -1.
pid_t ForkExec(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, const std::string& errorFile, bool outputToo,
               bool ownGroup);

void Pause(int milliseconds);

// Polls `condition` every `pauseMilliseconds` until it holds or `seconds`
// have passed; then once more, so a deadline passed while paused still sees
// the last state.
bool WaitFor(const std::function<bool()>& condition, double seconds, int pauseMilliseconds = 100);

// The whole of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The live children of `parent` (zombies left out).
std::vector<pid_t> Children(pid_t parent);

// Gone, or a zombie nobody has reaped yet.
bool Ended(pid_t pid);

// A program of ours run by a test: started by SpawnProgram with `environment`
// and the sanitizer settings of the test itself, followed until it ends, and
// killed (with whatever children it has left) by the destructor when it did
// not. `deadline` is the default for the waits, in seconds.
class ProgramProcess {
 public:
  ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                 std::vector<std::string> environment, const std::string& errorFile, double deadline);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // The exit status once it ended within the deadline (or `seconds`); -1
  // when it did not, or when a signal ended it. Asked again, the same answer.
  int Wait() { return Wait(deadline_); }
  int Wait(double seconds);
  // Not ended yet. When it has, its status is kept for Wait.
  bool Running();
  // Sent only while it has not been reaped: its pid may be another's then.
  void Signal(int number);
  // Its pid while it has not been reaped; -1 after.
  pid_t Pid() const { return reaped_ ? -1 : pid_; }
  // What it wrote to standard error so far.
  std::string Errors() const { return ReadFile(errorFile_); }
  // Its first child (a saver it ran) once it has one; 0 when none came
  // within the deadline (or `seconds`).
  pid_t FirstChild() { return FirstChild(deadline_); }
  pid_t FirstChild(double seconds);

 private:
  // Reaps it if it has ended; true when it has been reaped.
  bool Reap(int options);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string errorFile_;
  double deadline_;
};

}  // namespace testing_support
