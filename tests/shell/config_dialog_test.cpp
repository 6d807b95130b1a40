// The configuration dialog of the real program on a private X server, driven
// from the keyboard with xdotool; what counts is the settings file on disk.
// gtest first: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <functional>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/idle_watcher_lock.h"
#include "regedit4/registry_document.h"
#include "shell/saver_settings.h"
#include "tests/shell/settings_test_support.h"
#include "tests/support/capability.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x11_test_client.h"
#include "tests/support/run_command.h"

namespace hl {
namespace {

using testing_support::TempConfigHome;
using testing_support::XvfbServer;

// NOTE: hl_test's ENVIRONMENT loses HL_BINARY_DIR today (the list separator
// splits it off), so the build also names the program.
std::string Binary() {
  const char* dir = std::getenv("HL_BINARY_DIR");
  return dir && *dir ? std::string(dir) + "/harbor-lights" : HL_PROGRAM;
}


// The value the file on disk holds, or -1 when it holds none.
int64_t StoredUseMirrors(const TempConfigHome& home) {
  regedit4::RegistryDocument document;
  regedit4::RegistryValue value;
  if (!document.Parse(home.Read()) || !document.FindValue(kOwnKey, "UseMirrors", &value) || value.data.size() != 4) {
    return -1;
  }
  uint32_t v = 0;
  std::memcpy(&v, value.data.data(), 4);
  return v;
}

// The "PictureFolder" string on disk; "(none)" when the file holds no such value.
std::string StoredPictureFolder(const TempConfigHome& home) {
  regedit4::RegistryDocument document;
  regedit4::RegistryValue value;
  if (!document.Parse(home.Read()) || !document.FindValue(kOwnKey, "PictureFolder", &value)) return "(none)";
  std::string text(value.data.begin(), value.data.end());
  return text.substr(0, text.find('\0'));
}

// A string under Control Panel\Desktop on disk; "(none)" when there is none.
std::string StoredDesktopValue(const TempConfigHome& home, const char* name) {
  regedit4::RegistryDocument document;
  regedit4::RegistryValue value;
  if (!document.Parse(home.Read()) || !document.FindValue(kDesktopKey, name, &value)) return "(none)";
  std::string text(value.data.begin(), value.data.end());
  return text.substr(0, text.find('\0'));
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ConfigDialog : public testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(XvfbServer::Available(), "Xvfb");
    HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("xdotool"), "xdotool");
    ASSERT_TRUE(server_.Start("1024x768x24"));
    display_ = XOpenDisplay(server_.Display().c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    EndWatchers();
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (display_) XCloseDisplay(display_);
  }

  // Starts the program with `switches`, its settings in the test's folder, and
  // waits for the dialog's window. `beforeExec` runs in the child first.
  Window Start(const std::vector<std::string>& switches, const std::function<void()>& beforeExec = {}) {
    program_ = fork();
    if (program_ == 0) {
      if (beforeExec) beforeExec();
      setenv("DISPLAY", server_.Display().c_str(), 1);
      setenv("HOME", home_.Root().c_str(), 1);
      std::vector<std::string> args = {Binary()};
      args.insert(args.end(), switches.begin(), switches.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return WaitForWindow("Config dialog");
  }

  // Waits for a viewable window of the program titled `title`.
  Window WaitForWindow(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string found;
      testing_support::RunWithDisplay(server_.Display(), "xdotool search --name '^" + title + "$' 2>/dev/null",
                                      &found);
      if (!found.empty()) {
        // Named before it is mapped: focusing it before then fails.
        const Window dialog = static_cast<Window>(std::strtoul(found.c_str(), nullptr, 10));
        if (Viewable(dialog)) return dialog;
      }
      int status = 0;
      if (waitpid(program_, &status, WNOHANG) == program_) {
        ADD_FAILURE() << "the program ended with status " << status << " before its window showed";
        program_ = -1;
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }

  void Keys(Window dialog, const std::string& keys) {
    const std::string command =
        "xdotool windowfocus --sync " + std::to_string(dialog) + " sleep 0.2 key --delay 100 " + keys;
    ASSERT_EQ(testing_support::RunWithDisplay(server_.Display(), command), 0) << command;
  }

  // False also for a window that no longer exists.
  bool Viewable(Window window) {
    XSync(display_, False);
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes{};
    const bool viewable = XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    XSync(display_, False);
    XSetErrorHandler(previous);
    return viewable;
  }

  // Waits until `window` is no longer shown.
  bool WaitUntilGone(Window window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Viewable(window)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void CloseBox(Window dialog) { testing_support::SendDeleteWindow(display_, dialog); }

  // The program's exit status, or -1 when it has not ended within the time.
  int WaitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(program_, &status, WNOHANG) == program_) {
        program_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  Window MakeWindow() {
    Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
  }

  void SetActiveWindow(Window w) {
    const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    const unsigned long value = w;
    XChangeProperty(display_, DefaultRootWindow(display_), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(display_, False);
  }

  Window TransientFor(Window dialog) {
    Window owner = 0;
    XSync(display_, False);
    return XGetTransientForHint(display_, dialog, &owner) ? owner : 0;
  }

  // The idle row's tests: the session's runtime folder is the test's own,
  // and the watcher the dialog starts is the stand-in, which notes each start
  // in report_ and holds the session's watcher lock as the watcher does.
  // The test process looks at that lock too, so the variables are its own.
  void UseStandInWatcher() {
    ASSERT_FALSE(runtime_.Path().empty());
    ASSERT_EQ(chmod(runtime_.Path().c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    setenv("DISPLAY", server_.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("HL_IDLE_WATCHER_STAND_IN", HL_IDLE_WATCHER_STAND_IN, 1);
    setenv("HL_STAND_IN_REPORT", report_.c_str(), 1);
    standIn_ = true;
  }

  std::string Entry() const { return home_.Root() + "/autostart/harbor-lights-idle.desktop"; }

  // One line per start of the stand-in.
  std::vector<std::string> Starts() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadWhole(report_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // A watcher started by hand: a child of the test, holding the lock.
  pid_t StartWatcherByHand() {
    const pid_t pid = fork();
    if (pid == 0) {
      execl(HL_IDLE_WATCHER_STAND_IN, HL_IDLE_WATCHER_STAND_IN, "--idle", static_cast<char*>(nullptr));
      _exit(127);
    }
    handWatcher_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (platform::RunningIdleWatcher() != pid && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return platform::RunningIdleWatcher() == pid ? pid : -1;
  }

  // The lock holder, once one holds it; 0 when none does within the time.
  pid_t WaitForWatcher() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (const pid_t pid = platform::RunningIdleWatcher()) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  // How the hand-started watcher ended: its signal, 0 when it still runs
  // after `patience`.
  int HandWatcherSignal(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    do {
      int status = 0;
      if (waitpid(handWatcher_, &status, WNOHANG) == handWatcher_) {
        handWatcher_ = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
  }

  // Ends every stand-in, whoever started it, and waits for the lock to go.
  void EndWatchers() {
    if (!standIn_) return;
    for (int i = 0; i < 200; ++i) {
      const pid_t pid = platform::RunningIdleWatcher();
      if (pid <= 0) break;
      kill(pid, SIGKILL);
      if (pid == handWatcher_) {
        waitpid(handWatcher_, nullptr, 0);
        handWatcher_ = -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (handWatcher_ > 0) {
      kill(handWatcher_, SIGKILL);
      waitpid(handWatcher_, nullptr, 0);
      handWatcher_ = -1;
    }
  }

  XvfbServer server_;
  TempConfigHome home_;
  Display* display_ = nullptr;
  pid_t program_ = -1;
  testing_support::ScratchFolder runtime_{"runtime"};
  std::string report_ = runtime_.File("stand-in-report");
  bool standIn_ = false;
  pid_t handWatcher_ = -1;
};

// Ways through the dialog from the keyboard (and the close box), each with the
// value on disk afterwards; -1 is "nothing written".
struct Session {
  const char* what;
  const char* keys;  // nullptr: the close box
  int64_t stored;
};

TEST_F(ConfigDialog, OkStoresTheBoxAndEveryWayOfCancellingWritesNothing) {
  const Session sessions[] = {
      {"Enter on OK, the box untouched: 1, and the key is created", "Return", 1},
      {"Space on OK", "space", 1},
      {"Tab, Tab to the box, Space clears it, then OK", "Tab Tab space shift+Tab shift+Tab Return", 0},
      {"the next run shows it cleared: Enter writes what it shows", "Return", 0},
      {"Enter on the box means OK, not a toggle", "Tab Tab Return", 0},
      {"Escape after checking the box", "Tab Tab space Escape", 0},
      {"Cancel", "Tab space", 0},
      {"the close box", nullptr, 0},
  };
  bool first = true;
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.what);
    const std::string before = home_.Read();
    struct stat old {};
    const bool existed = stat(home_.File().c_str(), &old) == 0;
    const Window dialog = Start({"/c", "0"});
    ASSERT_NE(dialog, 0u) << "no dialog appeared";
    if (s.keys) {
      Keys(dialog, s.keys);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      CloseBox(dialog);
    }
    ASSERT_EQ(WaitForExit(), 0) << "the dialog did not end";
    EXPECT_EQ(StoredUseMirrors(home_), s.stored);
    if (first) {
      EXPECT_NE(home_.Read().find("[HKEY_CURRENT_USER\\Software\\Qz\\Harbor Lights]"), std::string::npos);
      first = false;
    }
    // Cancelling must not even rewrite the same text.
    const bool cancelled = std::strstr(s.what, "Escape") || std::strstr(s.what, "Cancel") || !s.keys;
    if (cancelled) {
      struct stat now {};
      ASSERT_TRUE(existed);
      ASSERT_EQ(stat(home_.File().c_str(), &now), 0);
      EXPECT_EQ(home_.Read(), before);
      EXPECT_EQ(now.st_ino, old.st_ino) << "the file was replaced";
    }
  }
}

TEST_F(ConfigDialog, PictureFolderRoundTripsThroughTheDialog) {
  struct FolderSession {
    const char* what;
    const char* keysBefore;  // then `typed`, then Return or Escape
    const char* typed;
    const char* finalKey;
    std::string stored;
  };
  // Tab three times from OK: Cancel, the check box, the folder field.
  const FolderSession sessions[] = {
      {"OK without a folder writes none", nullptr, nullptr, "Return", "(none)"},
      {"a folder typed into the field", "Tab Tab Tab", "/srv/my pictures", "Return", "/srv/my pictures"},
      {"the next run shows it: OK keeps it", nullptr, nullptr, "Return", "/srv/my pictures"},
      {"Escape after editing keeps the stored folder", "Tab Tab Tab ctrl+a BackSpace", nullptr, "Escape",
       "/srv/my pictures"},
      {"cleared in the field: the embedded pictures again, no value", "Tab Tab Tab ctrl+a BackSpace", nullptr,
       "Return", "(none)"},
      {"another folder typed", "Tab Tab Tab", "/srv/other", "Return", "/srv/other"},
      // Built-in is the tab stop after Browse; one more Tab wraps to OK.
      {"Built-in: the embedded pictures again, no value", "Tab Tab Tab Tab Tab space Tab", nullptr, "Return",
       "(none)"},
  };
  for (const FolderSession& s : sessions) {
    SCOPED_TRACE(s.what);
    const Window dialog = Start({"/c", "0"});
    ASSERT_NE(dialog, 0u) << "no dialog appeared";
    if (s.keysBefore) Keys(dialog, s.keysBefore);
    if (s.typed) {
      // xdotool's type takes the rest of its command line as text: a call of its own.
      const std::string command = "xdotool type --delay 30 '" + std::string(s.typed) + "'";
      ASSERT_EQ(testing_support::RunWithDisplay(server_.Display(), command), 0);
    }
    Keys(dialog, s.finalKey);
    ASSERT_EQ(WaitForExit(), 0) << "the dialog did not end";
    EXPECT_EQ(StoredPictureFolder(home_), s.stored);
    EXPECT_EQ(StoredUseMirrors(home_), 1) << "the check box is untouched";
  }
}

// Browse starts where a user keeps pictures: the folder the field names when
// it is there, else the Pictures folder (as xdg-user-dirs names it, else
// ~/Pictures), else home; never the chooser's empty "Recent" view. Select
// there takes the folder it shows, and OK stores it. Without a session bus
// (as under a bare X server) nothing is printed: the chooser's own settings
// stay in memory instead of failing to reach dconf.
TEST_F(ConfigDialog, BrowseStartsInThePicturesFolderElseHomeAndPrintsNothing) {
  const std::string home = home_.Root();
  const struct {
    const char* what;
    const char* userDirs;        // user-dirs.dirs, nullptr for none
    const char* makeFolder;      // under home, nullptr for none
    std::string storedFolder;    // in the settings file, "" for none
    std::string expected;        // the folder stored after Select and OK
  } cases[] = {
      {"xdg-user-dirs names the Pictures folder", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder", "",
       home + "/Bilder"},
      {"no user-dirs, ~/Pictures exists", nullptr, "Pictures", "", home + "/Pictures"},
      {"neither: home", nullptr, nullptr, "", home},
      {"the stored folder was removed: Pictures", nullptr, "Pictures", "/nonexistent/gone", home + "/Pictures"},
      {"the stored folder is there: it", nullptr, "Pictures", "/", "/"},
      {"a picture's file stored: its folder", nullptr, "Bilder", home + "/Bilder/a.jpg", home + "/Bilder"},
  };
  const std::string errors = home + "/stderr.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -rf '" + home + "/Bilder' '" + home + "/Pictures' '" + home + "/user-dirs.dirs' '" +
                 home_.File() + "'").c_str());
    if (c.userDirs) std::ofstream(home + "/user-dirs.dirs") << c.userDirs;
    if (c.makeFolder) {
      ASSERT_EQ(mkdir((home + "/" + c.makeFolder).c_str(), 0755), 0);
      std::ofstream(home + "/" + c.makeFolder + "/a.jpg") << "a picture";
    }
    if (!c.storedFolder.empty()) {
      home_.Write(std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Qz\\Harbor Lights]\r\n\"PictureFolder\"=\"") +
                  c.storedFolder + "\"\r\n\r\n");
    }
    const Window dialog = Start({"/c", "0"}, [&] {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      unsetenv("XDG_RUNTIME_DIR");
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, 2);
    });
    ASSERT_NE(dialog, 0u) << "no dialog appeared";
    Keys(dialog, "Tab Tab Tab Tab space");  // from OK: Cancel, the box, the field, Browse
    const Window chooser = WaitForWindow("Pictures folder");
    ASSERT_NE(chooser, 0u) << "no folder chooser appeared";
    Keys(chooser, "Return");  // Select: the folder it shows
    ASSERT_TRUE(WaitUntilGone(chooser));
    Keys(dialog, "shift+Tab Return");  // Enter in the field means OK
    ASSERT_EQ(WaitForExit(), 0) << "the dialog did not end";
    EXPECT_EQ(StoredPictureFolder(home_), c.expected);
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "");
  }
}

TEST_F(ConfigDialog, IsTransientForTheWindowTheCommandLineNames) {
  const Window owner = MakeWindow();
  const Window active = MakeWindow();
  struct OwnerCase {
    const char* what;
    std::vector<std::string> switches;
    bool activeWindowKnown;
    Window expected;
  };
  const OwnerCase cases[] = {
      {"a window number", {"/c", std::to_string(owner)}, true, owner},
      {"-c:N", {"-c:" + std::to_string(owner)}, false, owner},
      {"no number: the active window", {"/c"}, true, active},
      {"no number and no active window", {"/c"}, false, 0},
      {"0: no owner", {"/c", "0"}, true, 0},
      {"a window that does not exist", {"/c", "123456789"}, true, 0},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.activeWindowKnown) {
      SetActiveWindow(active);
    } else {
      XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False));
      XSync(display_, False);
    }
    const Window dialog = Start(c.switches);
    ASSERT_NE(dialog, 0u) << "no dialog appeared";
    EXPECT_EQ(TransientFor(dialog), c.expected);
    Keys(dialog, "Escape");
    ASSERT_EQ(WaitForExit(), 0);
  }
}

// A save that cannot happen says why in a box titled "Error", leaves the file
// as it was and keeps the dialog open: Cancel then leaves, or, once the cause
// is mended, OK saves.
TEST_F(ConfigDialog, AFailedSaveShowsItsCauseAndTheDialogStaysOpen) {
  const std::string kept =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Qz\\Harbor Lights]\n\"UseMirrors\"=dword:00000000\n"
      "; a note the user keeps, long enough that the file is not small at all, and then some more\n";
  struct FailureCase {
    const char* what;
    std::string file;
    mode_t mode;
    rlim_t largestFile;  // RLIM_INFINITY, or a limit that makes every write of the file fail
    const char* cause;   // in the one line on standard error
    const char* mend;    // shell command mending the cause, then OK; nullptr: Cancel
  };
  const FailureCase cases[] = {
      {"a file that is not REGEDIT4", "my own notes\n", 0600, RLIM_INFINITY, "not a REGEDIT4 file", nullptr},
      {"a read-only file, then made writable and saved", kept, 0444, RLIM_INFINITY, "read-only", "chmod 0600"},
      {"a full disk (no room for the new file)", kept, 0600, 64, "File too large", nullptr},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    home_.Write(c.file);
    ASSERT_EQ(chmod(home_.File().c_str(), c.mode), 0);
    struct stat old {};
    ASSERT_EQ(stat(home_.File().c_str(), &old), 0);
    // Standard error through a pipe: a file would be held to the size limit too.
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    const Window dialog = Start({"/c", "0"}, [&] {
      dup2(errors[1], 2);
      if (c.largestFile != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit limit{c.largestFile, c.largestFile};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
    });
    close(errors[1]);
    ASSERT_NE(dialog, 0u) << "no dialog appeared";
    Keys(dialog, "Tab Tab space shift+Tab shift+Tab Return");  // check the box, then OK
    const Window box = WaitForWindow("Error");
    ASSERT_NE(box, 0u) << "no Error box";
    // Written before the box shows.
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(errors[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(errors[0]);
    EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    EXPECT_NE(text.find("not saved"), std::string::npos) << text;
    // One fault, one line (the box tells the rest), with one prefix.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.find("harbor-lights:", 1), std::string::npos) << text;
    Keys(box, "Return");
    ASSERT_TRUE(WaitUntilGone(box)) << "the Error box stayed";
    EXPECT_TRUE(Viewable(dialog)) << "the dialog must stay open";
    EXPECT_EQ(waitpid(program_, nullptr, WNOHANG), 0) << "the program ended";
    struct stat now {};
    ASSERT_EQ(stat(home_.File().c_str(), &now), 0);
    EXPECT_EQ(home_.Read(), c.file);
    EXPECT_EQ(now.st_ino, old.st_ino) << "the file was replaced";
    EXPECT_EQ(now.st_mode & 07777, c.mode);

    if (c.mend) {
      ASSERT_EQ(std::system((std::string(c.mend) + " '" + home_.File() + "'").c_str()), 0);
      Keys(dialog, "Return");
      ASSERT_EQ(WaitForExit(), 0) << "OK after mending did not end the dialog";
      EXPECT_EQ(StoredUseMirrors(home_), 1) << "the box checked in the dialog is what is saved";
      EXPECT_NE(home_.Read().find("; a note the user keeps"), std::string::npos);
    } else {
      Keys(dialog, "Escape");
      ASSERT_EQ(WaitForExit(), 0) << "Cancel did not end the dialog";
      EXPECT_EQ(home_.Read(), c.file);
    }
  }
}

// The settings text with the idle row's two values as the system keeps them.
std::string StoredIdle(const char* active, const char* seconds) {
  return std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"ScreenSaveActive\"=\"") + active +
         "\"\n\"ScreenSaveTimeOut\"=\"" + seconds + "\"\n\n";
}

// From OK, Tab six times reaches the idle row's box and seven its minutes:
// it comes after everything else. Each session toggles the box and steps
// the minutes up by one, so what it stores tells what the row showed.
constexpr const char* kToggleAndStepUp = "Tab Tab Tab Tab Tab Tab space Tab Up Return";

enum class EntryAfter { Absent, Written, Kept };
enum class WatcherAfter { Nobody, StartedByTheDialog, HandOneEnded, HandOneKept };

TEST_F(ConfigDialog, IdleRowShowsTheStoredTimeAndOkStartsOrEndsTheWatcher) {
  UseStandInWatcher();
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(Binary().c_str(), resolved), nullptr);
  const std::string exec = std::string("Exec=") + resolved + " --idle --session-start\n";
  const struct {
    const char* what;
    std::string stored;  // "" for no file
    bool handWatcher;    // a watcher runs before the dialog opens
    const char* keys;
    const char* active;   // stored afterwards
    const char* seconds;  // stored afterwards
    EntryAfter entry;
    WatcherAfter watcher;
  } sessions[] = {
      {"no file shows off and 5 minutes: ticked, 6 minutes, the watcher starts", "", false, kToggleAndStepUp, "1",
       "360", EntryAfter::Written, WatcherAfter::StartedByTheDialog},
      {"stored 1/600 shows ticked and 10: unticked, 11 minutes, the running watcher ends", StoredIdle("1", "600"),
       true, kToggleAndStepUp, "0", "660", EntryAfter::Absent, WatcherAfter::HandOneEnded},
      {"stored 301 seconds shows 6 minutes (rounded up)", StoredIdle("0", "301"), false, kToggleAndStepUp, "1", "420",
       EntryAfter::Written, WatcherAfter::StartedByTheDialog},
      {"a stored time that is no number shows 5 minutes", StoredIdle("0", "5m"), false, kToggleAndStepUp, "1", "360",
       EntryAfter::Written, WatcherAfter::StartedByTheDialog},
      {"typed past a day: a day", "", false, "Tab Tab Tab Tab Tab Tab space Tab ctrl+a 2 0 0 0 Return", "1", "86400",
       EntryAfter::Written, WatcherAfter::StartedByTheDialog},
      {"the minutes emptied: the time shown stays", StoredIdle("0", "600"), false,
       "Tab Tab Tab Tab Tab Tab space Tab ctrl+a BackSpace Return", "1", "600", EntryAfter::Written,
       WatcherAfter::StartedByTheDialog},
      {"only ticked: the stored seconds stay as they were", StoredIdle("0", "301"), false, "Tab Tab Tab Tab Tab Tab space Return",
       "1", "301", EntryAfter::Written, WatcherAfter::StartedByTheDialog},
      {"ticked while a watcher runs: no second one", StoredIdle("0", "300"), true, "Tab Tab Tab Tab Tab Tab space Return",
       "1", "300", EntryAfter::Written, WatcherAfter::HandOneKept},
      {"ticked and left alone: the entry is written again (it went missing), the watcher runs on",
       StoredIdle("1", "300"), true, "Return", "1", "300", EntryAfter::Written, WatcherAfter::HandOneKept},
      {"unticked and left alone: nothing rewritten, a watcher started by hand runs on", StoredIdle("0", "5m"), true,
       "Return", "0", "5m", EntryAfter::Absent, WatcherAfter::HandOneKept},
      {"Escape after ticking: nothing stored, no entry, no watcher", "", false, "Tab Tab Tab Tab Tab Tab space Escape",
       "(none)", "(none)", EntryAfter::Absent, WatcherAfter::Nobody},
      {"Cancel after unticking: the entry stays, the watcher runs on", StoredIdle("1", "600"), true,
       "Tab Tab Tab Tab Tab Tab space shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space", "1", "600", EntryAfter::Kept,
       WatcherAfter::HandOneKept},
  };
  for (const auto& s : sessions) {
    SCOPED_TRACE(s.what);
    EndWatchers();
    std::remove(report_.c_str());
    std::remove(Entry().c_str());
    std::remove(home_.File().c_str());
    if (!s.stored.empty()) home_.Write(s.stored);
    // An entry from before, where the stored value says there is one (but
    // not where the row says the dialog writes it again).
    const bool entryBefore = s.stored.find("\"ScreenSaveActive\"=\"1\"") != std::string::npos &&
                             s.entry != EntryAfter::Written;
    if (entryBefore) {
      ASSERT_EQ(std::system(("mkdir -p '" + home_.Root() + "/autostart'").c_str()), 0);
      std::ofstream(Entry()) << "[Desktop Entry]\nan entry from before\n";
    }
    pid_t hand = -1;
    if (s.handWatcher) {
      hand = StartWatcherByHand();
      ASSERT_GT(hand, 0) << "the stand-in did not take the lock";
    }
    const std::string before = home_.Read();

    const Window dialog = Start({"/c", "0"});
    ASSERT_NE(dialog, 0u) << "no dialog appeared";
    Keys(dialog, s.keys);
    ASSERT_EQ(WaitForExit(), 0) << "the dialog did not end";

    EXPECT_EQ(StoredDesktopValue(home_, "ScreenSaveActive"), s.active);
    EXPECT_EQ(StoredDesktopValue(home_, "ScreenSaveTimeOut"), s.seconds);
    if (std::string(s.active) == "(none)") {
      EXPECT_EQ(home_.Read(), before);
    }
    const std::string entry = ReadWhole(Entry());
    switch (s.entry) {
      case EntryAfter::Absent:
        EXPECT_EQ(access(Entry().c_str(), F_OK), -1) << entry;
        break;
      case EntryAfter::Written:
        EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
        EXPECT_NE(entry.find("\n" + exec), std::string::npos) << entry;
        for (const char* line : {"\nType=Application\n", "\nX-GNOME-Autostart-enabled=true\n", "\nNoDisplay=true\n"}) {
          EXPECT_NE(entry.find(line), std::string::npos) << line << " missing from\n" << entry;
        }
        break;
      case EntryAfter::Kept:
        EXPECT_EQ(entry, "[Desktop Entry]\nan entry from before\n");
        break;
    }

    switch (s.watcher) {
      case WatcherAfter::Nobody:
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(platform::RunningIdleWatcher(), 0);
        EXPECT_TRUE(Starts().empty());
        break;
      case WatcherAfter::StartedByTheDialog: {
        // Detached: in a session of its own, with nothing to read from or
        // write to but standard error, started as the entry starts it.
        const pid_t watcher = WaitForWatcher();
        ASSERT_GT(watcher, 0) << "no watcher holds the lock";
        const std::vector<std::string> starts = Starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0], "pid=" + std::to_string(watcher) + " lock=taken sid=" + std::to_string(getsid(watcher)) +
                                 " stdin=/dev/null stdout=/dev/null args=--idle --session-start");
        EXPECT_NE(getsid(watcher), getsid(0));
        EXPECT_NE(getsid(watcher), watcher) << "a session leader could take a terminal";
        break;
      }
      case WatcherAfter::HandOneEnded:
        EXPECT_EQ(HandWatcherSignal(std::chrono::seconds(10)), SIGTERM);
        EXPECT_EQ(Starts().size(), 1u) << "only the one started by hand";
        break;
      case WatcherAfter::HandOneKept:
        EXPECT_EQ(HandWatcherSignal(std::chrono::milliseconds(500)), 0) << "the watcher was ended";
        EXPECT_EQ(platform::RunningIdleWatcher(), hand);
        EXPECT_EQ(Starts().size(), 1u) << "a second watcher was started";
        break;
    }
  }
}

// A save of the row that fails shows its box once and keeps the dialog open,
// like any failed save, and adds nothing to the session's start. An entry
// that cannot be written is told the same way (the values are saved and the
// watcher runs all the same), and OK once the cause is mended writes it.
TEST_F(ConfigDialog, AFailureOfTheIdleRowShowsItsBoxAndTheDialogStays) {
  UseStandInWatcher();
  const struct {
    const char* what;
    mode_t mode;                // of the settings file
    bool fileWhereFolderGoes;   // a file named "autostart" in the settings home
    const char* said;           // the one line on standard error beside the box; nullptr: the box alone
    const char* cause;          // in that line
    const char* active;         // stored afterwards
    bool watcherRuns;
    bool mendAndRetry;          // remove the "autostart" file, then OK again
  } cases[] = {
      {"a read-only settings file", 0444, false, "registry: ", "read-only", "0", false, false},
      {"the autostart folder cannot be made, then can", 0600, true, nullptr, "autostart: Not a directory", "1", true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EndWatchers();
    std::remove(report_.c_str());
    const std::string autostart = home_.Root() + "/autostart";
    std::system(("rm -rf '" + autostart + "'").c_str());
    if (c.fileWhereFolderGoes) std::ofstream(autostart) << "not a folder\n";
    home_.Write(StoredIdle("0", "300"));
    ASSERT_EQ(chmod(home_.File().c_str(), c.mode), 0);
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    const Window dialog = Start({"/c", "0"}, [&] { dup2(errors[1], 2); });
    close(errors[1]);
    ASSERT_NE(dialog, 0u) << "no dialog appeared";
    Keys(dialog, "Tab Tab Tab Tab Tab Tab space Return");  // tick, then OK
    const Window box = WaitForWindow("Error");
    ASSERT_NE(box, 0u) << "no Error box";
    Keys(box, "Return");
    ASSERT_TRUE(WaitUntilGone(box)) << "the Error box stayed";
    EXPECT_TRUE(Viewable(dialog)) << "the dialog must stay open";
    EXPECT_EQ(waitpid(program_, nullptr, WNOHANG), 0) << "the program ended";
    const std::string entry = autostart + "/harbor-lights-idle.desktop";
    EXPECT_EQ(access(entry.c_str(), F_OK), -1);
    if (c.mendAndRetry) {
      ASSERT_EQ(std::remove(autostart.c_str()), 0);
      Keys(dialog, "Return");
      ASSERT_EQ(WaitForExit(), 0) << "OK after mending did not end the dialog";
      EXPECT_EQ(ReadWhole(entry).rfind("[Desktop Entry]\n", 0), 0u);
    } else {
      Keys(dialog, "Escape");
      ASSERT_EQ(WaitForExit(), 0) << "Cancel did not end the dialog";
      EXPECT_EQ(access(entry.c_str(), F_OK), -1);
    }
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(errors[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(errors[0]);
    // Told once: the box on the screen, and at most one line on standard error.
    if (!c.said) {
      EXPECT_EQ(text.find(c.cause), std::string::npos) << "told twice:\n" << text;
    } else {
      const size_t said = text.find(std::string("harbor-lights: ") + c.said);
      ASSERT_NE(said, std::string::npos) << text;
      EXPECT_NE(text.substr(said, text.find('\n', said) - said).find(c.cause), std::string::npos) << text;
      EXPECT_EQ(text.find(c.cause, text.find('\n', said)), std::string::npos) << "told more than once:\n" << text;
    }
    EXPECT_EQ(StoredDesktopValue(home_, "ScreenSaveActive"), c.active);
    EXPECT_EQ(WaitForWatcher() != 0, c.watcherRuns);
    EXPECT_LE(Starts().size(), 1u) << "OK again started a second watcher";
    chmod(home_.File().c_str(), 0600);
  }
}

}  // namespace
}  // namespace hl
