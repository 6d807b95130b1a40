// harbor-lights --idle on a private Xvfb (MIT-SCREEN-SAVER): idle starts the
// full-screen saver, a key ends it, idle brings it back; input keeps it away,
// and so does a client's XScreenSaverSuspend until it is lifted; a crashed
// saver waits for the user's return; a second watcher, another screen-saver
// daemon or no idle source at all are one line each; the X server's death
// and SIGTERM leave no saver behind; and the waiting process maps no GL.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/capability.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/session_bus.h"
#include "tests/support/spawn_program.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x11_test_client.h"  // Xlib last
#include <X11/Xatom.h>
#include <X11/extensions/scrnsaver.h>

namespace {

using testing_support::SaverProcess;
using testing_support::ScratchFolder;
using testing_support::TestClient;
using testing_support::XdoTool;
using testing_support::XvfbServer;

// Deadlines of polled conditions, generous for a loaded machine (the saver's
// first frame on llvmpipe, beside other tests): passing one means the thing
// did not happen.
constexpr double kDeadline = 60;

using testing_support::Children;
using testing_support::Ended;
using testing_support::Pause;
using testing_support::ReadFile;

bool WaitUntil(const std::function<bool()>& condition, double seconds = kDeadline) {
  return testing_support::WaitFor(condition, seconds, 50);
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class IdleX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(XvfbServer::Available(), "Xvfb");
    ASSERT_FALSE(scratch_.Path().empty());
    ASSERT_TRUE(server_.Start("640x480x24"));
    client_ = std::make_unique<TestClient>(server_.Display());
    ASSERT_TRUE(client_->Connected());
  }

  // The watcher on our server, with a runtime folder and settings of its own
  // and neither a Wayland compositor nor a session bus to find.
  std::unique_ptr<SaverProcess> StartWatcher(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {HL_PROGRAM, "--idle"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<SaverProcess>(
        server_.Display(), args,
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + scratch_.Path(), "XDG_CONFIG_HOME=" + scratch_.File("config"),
                                 "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"});
  }

  // The saver's full-screen window, once it holds the keyboard and draws.
  bool SaverShows(double seconds = kDeadline) {
    return WaitUntil(
        [&] {
          if (client_->WaitForWindowOfClass("OpenGL", 0) == 0 || !client_->KeyboardGrabbedElsewhere()) return false;
          int brightest = 0;
          client_->MeanBrightness(client_->Root(), &brightest);
          return brightest > 40;
        },
        seconds);
  }
  bool SaverGone(double seconds = kDeadline) {
    return WaitUntil([&] { return client_->WaitForWindowOfClass("OpenGL", 0) == 0; }, seconds);
  }
  // No saver window for the whole of `seconds`.
  bool NoSaverFor(double seconds) { return !WaitUntil([&] { return client_->WaitForWindowOfClass("OpenGL", 0) != 0; }, seconds); }

  // A key the saver sees, pressed again while it has not ended (a key that
  // comes between its window and its grab is lost, as for a user).
  bool KeyEndsSaver() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      XdoTool(server_.Display(), "key a");
      if (SaverGone(5)) return true;
    }
    return false;
  }

  pid_t SaverChild(pid_t watcher) {
    pid_t child = 0;
    WaitUntil([&] {
      const std::vector<pid_t> children = Children(watcher);
      child = children.empty() ? 0 : children[0];
      return child != 0;
    });
    return child;
  }

  ScratchFolder scratch_{"idle-x11"};
  XvfbServer server_;
  std::unique_ptr<TestClient> client_;
};

TEST_F(IdleX11Test, IdleRunsTheSaverAKeyEndsItAndIdleBringsItBack) {
  XdoTool(server_.Display(), "mousemove 100 100");
  auto watcher = StartWatcher({"--idle-after", "2"});
  // While it waits: nothing of GL or the window-system drawing code mapped.
  Pause(1000);
  ASSERT_TRUE(watcher->Running()) << watcher->Stderr();
  const std::string maps = ReadFile("/proc/" + std::to_string(watcher->Pid()) + "/maps");
  for (const char* library : {"libGL", "libEGL", "libOpenGL", "libGLX", "libgallium", "libLLVM", "harbor-lights-x11"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped while the watcher waits";
  }
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(SaverShows()) << "round " << round << ": " << watcher->Stderr();
    const pid_t saver = SaverChild(watcher->Pid());
    ASSERT_NE(saver, 0);
    EXPECT_EQ(ReadFile("/proc/" + std::to_string(saver) + "/cmdline"), std::string(HL_PROGRAM) + '\0' + "/s" + '\0');
    ASSERT_TRUE(KeyEndsSaver()) << watcher->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return Ended(saver); }));
    EXPECT_TRUE(watcher->Running()) << watcher->Stderr();
  }
  // SIGTERM ends the watcher and the saver it runs.
  ASSERT_TRUE(SaverShows()) << watcher->Stderr();
  const pid_t saver = SaverChild(watcher->Pid());
  kill(watcher->Pid(), SIGTERM);
  EXPECT_EQ(watcher->WaitForExit(15), 0) << watcher->Stderr();
  EXPECT_TRUE(WaitUntil([&] { return Ended(saver); }, 10)) << "the saver outlived the watcher";
  EXPECT_TRUE(SaverGone(10));
  EXPECT_EQ(watcher->Stderr(), "");
}

// Input every second for eight seconds keeps a 3-second watch from firing,
// and so do the screen-saver resets of players and `xdg-screensaver reset`.
TEST_F(IdleX11Test, InputAndResetsKeepTheSaverAwayAndItComesWhenTheyStop) {
  const struct {
    const char* name;
    const char* command;  // with {} for 0 or 1
  } cases[] = {
      {"mouse travel", "xdotool mousemove 1{}0 100"},
      {"screen-saver resets", "xset s reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto watcher = StartWatcher({"--idle-after", "3"});
    for (int i = 0; i < 8; ++i) {
      std::string command = c.command;
      if (const size_t at = command.find("{}"); at != std::string::npos) command.replace(at, 2, std::to_string(i % 2));
      ASSERT_EQ(testing_support::RunWithDisplay(server_.Display(), command), 0) << command;
      Pause(1000);
      ASSERT_EQ(client_->WaitForWindowOfClass("OpenGL", 0), 0u) << "the saver came meanwhile, second " << i;
    }
    EXPECT_TRUE(SaverShows()) << watcher->Stderr();
    kill(watcher->Pid(), SIGTERM);
    EXPECT_EQ(watcher->WaitForExit(15), 0) << watcher->Stderr();
    ASSERT_TRUE(SaverGone());
  }
}

// SIGTERM, SIGINT and SIGHUP end the watcher (status 0) and the saver it runs.
TEST_F(IdleX11Test, SignalsEndTheWatcherAndItsSaver) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    auto watcher = StartWatcher({"--idle-after", "1"});
    ASSERT_TRUE(SaverShows()) << watcher->Stderr();
    const pid_t saver = SaverChild(watcher->Pid());
    ASSERT_NE(saver, 0);
    kill(watcher->Pid(), signal);
    EXPECT_EQ(watcher->WaitForExit(15), 0) << watcher->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return Ended(saver); }, 10)) << "the saver outlived the watcher";
    EXPECT_TRUE(SaverGone(10));
    EXPECT_EQ(watcher->Stderr(), "");
  }
}

// As the session's autostart entry runs it: with the saver switched off in
// the settings, the watcher ends quietly at once; switched on, it watches.
TEST_F(IdleX11Test, SessionStartObeysTheStoredOnOff) {
  for (const char* active : {"0", "1"}) {
    SCOPED_TRACE(std::string("ScreenSaveActive ") + active);
    std::filesystem::create_directories(scratch_.File("config/harbor-lights"));
    ASSERT_TRUE(scratch_.Write("config/harbor-lights/registry.reg",
                               std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                                           "\"ScreenSaveActive\"=\"") +
                                   active + "\"\n\"ScreenSaveTimeOut\"=\"1\"\n"));
    auto watcher = StartWatcher({"--session-start"});
    if (active[0] == '0') {
      EXPECT_EQ(watcher->WaitForExit(15), 0);
      EXPECT_EQ(watcher->Stderr(), "");
      EXPECT_TRUE(NoSaverFor(3));
    } else {
      EXPECT_TRUE(SaverShows()) << watcher->Stderr();  // after the stored second
      kill(watcher->Pid(), SIGTERM);
      EXPECT_EQ(watcher->WaitForExit(15), 0) << watcher->Stderr();
    }
  }
}

TEST_F(IdleX11Test, AClientSuspendingTheScreenSaverHoldsItOff) {
  auto watcher = StartWatcher({"--idle-after", "2"});
  Pause(1000);  // the watcher is up and following the suspensions
  // A player of our own, suspending twice (the server counts them).
  Display* player = XOpenDisplay(server_.Display().c_str());
  ASSERT_NE(player, nullptr);
  XScreenSaverSuspend(player, True);
  XScreenSaverSuspend(player, True);
  XSync(player, False);
  EXPECT_TRUE(NoSaverFor(6)) << watcher->Stderr();
  XScreenSaverSuspend(player, False);
  XSync(player, False);
  EXPECT_TRUE(NoSaverFor(4)) << "one suspension is still held";
  XScreenSaverSuspend(player, False);
  XSync(player, False);
  EXPECT_TRUE(SaverShows()) << watcher->Stderr();
  ASSERT_TRUE(KeyEndsSaver());
  // A player that leaves without lifting its suspension lifts it.
  XScreenSaverSuspend(player, True);
  XSync(player, False);
  EXPECT_TRUE(NoSaverFor(5)) << watcher->Stderr();
  XCloseDisplay(player);
  EXPECT_TRUE(SaverShows()) << watcher->Stderr();
}

// Where no desktop answers org.freedesktop.ScreenSaver on the session bus,
// the watcher does: a player's inhibition holds the saver off until the
// player gives its cookie back, or leaves the bus without doing so.
TEST_F(IdleX11Test, APlayersInhibitionOnTheSessionBusHoldsItOff) {
  // Debian's python3, whatever else is first on PATH.
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("dbus-daemon") &&
                            testing_support::RunCommand("/usr/bin/python3 -c 'import dbus' 2>/dev/null").status == 0,
                        "dbus-daemon and python3-dbus");
  const struct {
    const char* name;
    const char* stay;  // after giving the cookie back; negative: leaves without
  } cases[] = {{"the cookie given back", "60"}, {"the player leaving the bus", "-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder busFolder("idle-bus");
    testing_support::SessionBus bus;
    ASSERT_TRUE(bus.Start(busFolder.Path()));
    const std::string address = "DBUS_SESSION_BUS_ADDRESS=" + bus.Address();
    XdoTool(server_.Display(), "mousemove 10" + std::to_string(&c - cases) + " 100");  // the session is not idle yet
    auto watcher = std::make_unique<SaverProcess>(
        server_.Display(), std::vector<std::string>{HL_PROGRAM, "--idle", "--idle-after", "4"},
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + scratch_.Path(), "XDG_CONFIG_HOME=" + scratch_.File("config"),
                                 "WAYLAND_DISPLAY", address});
    ASSERT_TRUE(WaitUntil([&] { return bus.HasOwner("org.freedesktop.ScreenSaver"); })) << watcher->Stderr();
    SaverProcess player(server_.Display(), {"/usr/bin/python3", HL_INHIBIT_CLIENT, "8", c.stay}, {address});
    EXPECT_TRUE(NoSaverFor(7)) << "the saver came while a player held it off";
    EXPECT_TRUE(SaverShows()) << watcher->Stderr() << player.Stderr();
    EXPECT_TRUE(player.Running() == (c.stay[0] != '-')) << player.Stderr();
    kill(watcher->Pid(), SIGTERM);
    EXPECT_EQ(watcher->WaitForExit(15), 0) << watcher->Stderr();
    ASSERT_TRUE(SaverGone());
  }
}

TEST_F(IdleX11Test, ACrashedSaverWaitsForTheUsersReturn) {
  XdoTool(server_.Display(), "mousemove 100 100");
  auto watcher = StartWatcher({"--idle-after", "2"});
  ASSERT_TRUE(SaverShows()) << watcher->Stderr();
  const pid_t saver = SaverChild(watcher->Pid());
  ASSERT_NE(saver, 0);
  kill(saver, SIGKILL);
  ASSERT_TRUE(SaverGone());
  // Still idle: no new saver, however long.
  EXPECT_TRUE(NoSaverFor(6)) << watcher->Stderr();
  EXPECT_TRUE(watcher->Running());
  // The user comes back and leaves again: the next idle time runs it.
  XdoTool(server_.Display(), "mousemove 150 150");
  EXPECT_TRUE(SaverShows()) << watcher->Stderr();
  const std::string errors = watcher->Stderr();
  EXPECT_EQ(Lines(errors), 1) << errors;
  EXPECT_NE(errors.find("signal"), std::string::npos) << errors;
}

TEST_F(IdleX11Test, TheXServersDeathEndsTheWatcherAndItsSaver) {
  auto watcher = StartWatcher({"--idle-after", "1"});
  ASSERT_TRUE(SaverShows()) << watcher->Stderr();
  const pid_t saver = SaverChild(watcher->Pid());
  ASSERT_NE(saver, 0);
  client_.reset();
  server_.Kill();
  EXPECT_EQ(watcher->WaitForExit(20), 1) << watcher->Stderr();
  EXPECT_TRUE(WaitUntil([&] { return Ended(saver); }, 10)) << "a saver was left behind";
  const std::string errors = watcher->Stderr();
  // Our line (the saver, which shares our standard error, may say its own).
  const std::string ours = "harbor-lights: X11: the X server closed the connection\n";
  const size_t first = errors.find(ours);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(ours, first + 1), std::string::npos) << "said more than once: " << errors;
}

TEST_F(IdleX11Test, ASecondWatcherOrAnotherDaemonStepsAside) {
  auto first = StartWatcher({"--idle-after", "600"});
  Pause(1000);
  ASSERT_TRUE(first->Running()) << first->Stderr();
  auto second = StartWatcher({});
  EXPECT_EQ(second->WaitForExit(15), 0);
  EXPECT_EQ(Lines(second->Stderr()), 1) << second->Stderr();
  EXPECT_NE(second->Stderr().find("already runs"), std::string::npos) << second->Stderr();
  EXPECT_TRUE(first->Running());
  kill(first->Pid(), SIGTERM);
  ASSERT_EQ(first->WaitForExit(15), 0) << first->Stderr();

  // The XScreenSaver daemon marks the root window while it runs.
  const Atom version = XInternAtom(client_->display(), "_SCREENSAVER_VERSION", False);
  const char text[] = "5.45";
  XChangeProperty(client_->display(), client_->Root(), version, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text), sizeof text - 1);
  XSync(client_->display(), False);
  auto beside = StartWatcher({"--idle-after", "1"});
  EXPECT_EQ(beside->WaitForExit(15), 0);
  EXPECT_EQ(Lines(beside->Stderr()), 1) << beside->Stderr();
  EXPECT_NE(beside->Stderr().find("XScreenSaver"), std::string::npos) << beside->Stderr();
  EXPECT_TRUE(NoSaverFor(3));
}

TEST(IdleNoSource, OneLineAndStatus1) {
  ScratchFolder scratch("idle-none");
  SaverProcess watcher("", {HL_PROGRAM, "--idle"},
                       {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + scratch.Path()});
  EXPECT_EQ(watcher.WaitForExit(15), 1);
  EXPECT_EQ(Lines(watcher.Stderr()), 1) << watcher.Stderr();
  EXPECT_NE(watcher.Stderr().find("no idle source"), std::string::npos) << watcher.Stderr();
}

}  // namespace
