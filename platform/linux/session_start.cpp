// The idle watcher and the user's session: an XDG autostart entry that has
// the session start it at every login, the watcher started at once (detached
// from the dialog, which is about to end), and the running one ended.
#include "platform/session_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/error_sink.h"
#include "platform/linux/atomic_file.h"
#include "platform/linux/idle_watcher_lock.h"
#include "platform/linux/session_start_entry.h"

namespace platform {
namespace {

constexpr const char* kLayer = "session start";
constexpr const char* kEntryName = "harbor-lights-idle.desktop";
// Tests only: the program started as the watcher in place of this one (the
// entry still names this one). The watcher itself lives on in the session,
// so a test hands in a stand-in it can check and end.
constexpr const char* kStandInVariable = "HL_IDLE_WATCHER_STAND_IN";

bool Fail(const std::string& cause) {
  ReportError(kLayer, cause);
  return false;
}

std::string Cause(int error) { return std::strerror(error); }

// ${XDG_CONFIG_HOME:-$HOME/.config}/autostart, where the session looks for
// what it starts; a relative XDG_CONFIG_HOME is ignored, as the settings file
// ignores it. Empty when HOME is unusable too.
std::string AutostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return "";
  return std::string(home) + "/.config/autostart";
}

std::string NoFolderCause() {
  const char* home = std::getenv("HOME");
  return !home || !*home ? "HOME is not set" : "HOME is not an absolute path (" + std::string(home) + ")";
}

bool ThisProgram(std::string* path) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n < 0) return Fail("cannot find this program's path (/proc/self/exe): " + Cause(errno));
  if (static_cast<size_t>(n) >= sizeof buffer) return Fail("this program's path is too long");
  path->assign(buffer, static_cast<size_t>(n));
  return true;
}

bool WriteEntry(const std::string& program) {
  std::string text;
  if (!IdleWatcherEntryText(program, &text)) {
    return Fail("an autostart entry cannot name this program (its path is not UTF-8, or holds '=' or '%'): " + program);
  }
  const std::string folderPath = AutostartFolder();
  if (folderPath.empty()) return Fail("cannot write the autostart entry: " + NoFolderCause());
  struct stat there {};
  if (stat(folderPath.c_str(), &there) == 0 && !S_ISDIR(there.st_mode)) {
    return Fail("cannot create " + folderPath + ": " + Cause(ENOTDIR));
  }
  if (!MakeFolders(folderPath, 0700, MadeFolderOwner::Parent)) {
    return Fail("cannot create " + folderPath + ": " + Cause(errno));
  }
  // A user may keep the folder as a link into their own files; root (a
  // dialog run with sudo) follows no link in a user's folder.
  const int noFollow = geteuid() == 0 ? O_NOFOLLOW : 0;
  const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
  if (folder < 0) return Fail("cannot open " + folderPath + ": " + Cause(errno));
  const auto fill = [&](int fd) {
    if (!WriteAll(fd, text.data(), text.size())) return false;
    // Root writing in a user's folder leaves the entry theirs, like the folder.
    struct stat owner {};
    if (geteuid() == 0 && fstat(folder, &owner) == 0 && owner.st_uid != 0) {
      return fchown(fd, owner.st_uid, owner.st_gid) == 0;
    }
    return true;
  };
  ReplaceStep failed = ReplaceStep::Write;
  const bool written = ReplaceFile(folder, kEntryName, 0644, /*durable=*/true, fill, &failed);
  const int error = errno;
  close(folder);
  if (!written) return Fail("cannot write " + folderPath + "/" + kEntryName + ": " + Cause(error));
  return true;
}

bool RemoveEntry() {
  const std::string folderPath = AutostartFolder();
  if (folderPath.empty()) return true;  // nowhere an entry could be
  const std::string path = folderPath + "/" + kEntryName;
  if (unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    return Fail("cannot remove " + path + ": " + Cause(errno));
  }
  return true;
}

// Double fork: the watcher is no child of the dialog (nobody waits for it)
// and, in a session of its own, no terminal's hang-up ends it. Standard input
// and output go to /dev/null; standard error stays, for its one-line reports.
bool StartWatcher(const std::string& program) {
  if (RunningIdleWatcher() != 0) return true;
  const char* standIn = std::getenv(kStandInVariable);
  std::string path = standIn && *standIn ? standIn : program;
  std::string idle = "--idle", sessionStart = "--session-start";
  char* const argv[] = {path.data(), idle.data(), sessionStart.data(), nullptr};
  // The watcher's exec failure comes back through the pipe; a successful
  // exec closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Fail("cannot start the idle watcher: " + Cause(errno));
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return Fail("cannot start the idle watcher: " + Cause(error));
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on: the dialog has threads.
    setsid();
    const pid_t watcher = fork();
    if (watcher != 0) _exit(watcher < 0 ? 1 : 0);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      if (null > 2) close(null);
    }
    if (chdir("/") != 0) {
      // Any folder will do; "/" only keeps no mount busy.
    }
    // Nothing of the dialog's open files, signal mask or handlers goes along.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &standard, nullptr);
    execv(argv[0], argv);
    const int error = errno;
    if (write(report[1], &error, sizeof error) < 0) {
      // The dialog then sees no report and takes the start for done.
    }
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) return Fail("cannot start " + path + ": " + Cause(error));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail("cannot start the idle watcher: fork failed");
  return true;
}

bool EndWatcher() {
  const pid_t watcher = RunningIdleWatcher();
  if (watcher <= 0 || watcher == getpid()) return true;
  if (kill(watcher, SIGTERM) != 0 && errno != ESRCH) {
    return Fail("cannot end the idle watcher (process " + std::to_string(watcher) + "): " + Cause(errno));
  }
  return true;
}

}  // namespace

bool StartIdleWatcherWithSession(bool on) {
  if (!on) {
    const bool removed = RemoveEntry();
    const bool ended = EndWatcher();
    return removed && ended;
  }
  std::string program;
  if (!ThisProgram(&program)) return false;
  const bool written = WriteEntry(program);
  const bool started = StartWatcher(program);
  return written && started;
}

}  // namespace platform
