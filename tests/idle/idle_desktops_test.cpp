// harbor-lights --idle on the desktops' own compositors, each started
// headless by the test with two outputs, a private runtime folder and a
// session bus of its own:
//  - KWin 5.27 (ext-idle-notify-v1): idle → the saver on both outputs
//    (screenshots) → it ends → the user's return → idle → back. KWin offers
//    test clients no virtual keyboard, so the saver is ended with SIGTERM
//    and the user's return is org_kde_kwin_idle's simulate_user_activity
//    (what presentation tools call), which KWin's idle detectors all take.
//  - Mutter 43 (org.gnome.Mutter.IdleMonitor on the session bus, as it has
//    no idle protocol): idle → the saver on both monitors (the protocol log
//    shows a toplevel shown on each) → a key through Mutter's remote-desktop
//    interface ends it and counts as the user's input → idle → back.
// Both: the compositor's death ends the watcher and the saver.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "frames/png_image.h"
#include "tests/support/capability.h"
#include "tests/support/image_checks.h"
#include "tests/support/kwin_server.h"
#include "tests/support/mutter_server.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/spawn_program.h"

namespace {

using testing_support::KwinServer;
using testing_support::MutterServer;
using testing_support::ScratchFolder;

constexpr double kDeadline = 60;

using testing_support::Ended;
using testing_support::LitShare;
using testing_support::ReadFile;

bool WaitFor(const std::function<bool()>& condition, double seconds = kDeadline) {
  return testing_support::WaitFor(condition, seconds);
}

// The watcher with the compositor's client environment; standard error
// (its saver's too) to a file.
class Watcher : public testing_support::ProgramProcess {
 public:
  Watcher(std::vector<std::string> environment, const std::string& errorFile)
      : ProgramProcess(HL_PROGRAM, {"--idle", "--idle-after", "2"}, Environment(std::move(environment), errorFile),
                       errorFile, kDeadline) {}
  // The saver it runs, once one does; 0 when none came within `seconds`.
  pid_t Saver(double seconds = kDeadline) { return FirstChild(seconds); }

 private:
  static std::vector<std::string> Environment(std::vector<std::string> environment, const std::string& errorFile) {
    environment.push_back("PATH=/usr/bin:/bin");
    environment.push_back("HOME=" + errorFile + ".home");
    environment.push_back("XDG_CONFIG_HOME=" + errorFile + ".config");
    return environment;
  }
};

constexpr double kLit = 0.1;


TEST(KwinIdleTest, IdleRunsTheSaverOnEveryOutputAndTheUsersReturnThenIdleBringsItBack) {
  HL_REQUIRE_CAPABILITY(KwinServer::Available(), "kwin_wayland, dbus-daemon and python3-dbus with python3-pil");
  KwinServer kwin;
  ASSERT_TRUE(kwin.Start(640, 480, 2)) << ReadFile(kwin.LogFile());
  ScratchFolder scratch("kwin-idle");
  std::vector<std::string> environment = kwin.ClientEnvironment();
  environment.push_back("WAYLAND_DEBUG=client");  // which protocol the watcher took
  Watcher watcher(environment, scratch.File("stderr"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t saver = watcher.Saver();
    ASSERT_NE(saver, 0) << watcher.Errors().substr(0, 4000);
    for (int index = 0; index < 2; ++index) {
      const std::string output = KwinServer::OutputName(index);
      const std::string path = scratch.File(output + ".png");
      frames::RgbaImage shot;
      const bool lit = WaitFor([&] {
        std::string error;
        return kwin.Screenshot(output, path) && frames::ReadPng(path, &shot, &error) && LitShare(shot) > kLit;
      });
      if (!lit) testing_support::RunCommand("cp '" + path + "' '" HL_TEST_ARTIFACTS "/kwin-idle-" + output + ".png'");
      EXPECT_TRUE(lit) << output << " shows no saver";
    }
    kill(saver, SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return Ended(saver); }));
    // Still idle: it waits for the user.
    EXPECT_EQ(watcher.Saver(4), 0) << "back before the user was";
    ASSERT_EQ(kwin.Run("'" HL_SIMULATE_ACTIVITY "'"), 0);
  }
  ASSERT_NE(watcher.Saver(), 0) << watcher.Errors().substr(0, 4000);
  const std::string log = watcher.Errors();
  EXPECT_NE(log.find(".get_idle_notification("), std::string::npos) << "ext-idle-notify-v1 was not used";
  EXPECT_EQ(log.find(".get_idle_timeout("), std::string::npos) << "org_kde_kwin_idle was used instead";
  kwin.Kill();
  EXPECT_EQ(watcher.Wait(20), 1) << watcher.Errors();
  const std::string errors = watcher.Errors();
  EXPECT_NE(errors.find("harbor-lights: Wayland: the compositor"), std::string::npos)
      << errors.substr(errors.size() > 2000 ? errors.size() - 2000 : 0);
}

// Toplevels the saver's protocol log shows configured and entered, by output.
std::set<std::string> OutputsShowingAToplevel(const std::string& log) {
  static const std::regex toplevelSurface(R"(get_xdg_surface\(new id xdg_surface@\d+, (wl_surface@\d+)\))");
  static const std::regex enter(R"((wl_surface@\d+)\.enter\((wl_output@\d+)\))");
  std::set<std::string> surfaces, outputs;
  std::smatch m;
  for (auto it = log.cbegin(); std::regex_search(it, log.cend(), m, toplevelSurface); it = m.suffix().first) {
    surfaces.insert(m[1]);
  }
  for (auto it = log.cbegin(); std::regex_search(it, log.cend(), m, enter); it = m.suffix().first) {
    if (surfaces.count(m[1])) outputs.insert(m[2]);
  }
  return outputs;
}

TEST(MutterIdleTest, IdleRunsTheSaverOnEveryMonitorAKeyEndsItAndIdleBringsItBack) {
  HL_REQUIRE_CAPABILITY(MutterServer::Available(), "mutter, dbus-daemon and python3-dbus");
  MutterServer mutter;
  ASSERT_TRUE(mutter.Start({"1280x720", "800x600"})) << ReadFile(mutter.LogFile());
  ScratchFolder scratch("mutter-idle");
  std::vector<std::string> environment = mutter.ClientEnvironment();
  environment.push_back("WAYLAND_DEBUG=client");  // the saver's protocol log
  Watcher watcher(environment, scratch.File("stderr"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t logStart = watcher.Errors().size();
    const pid_t saver = watcher.Saver();
    ASSERT_NE(saver, 0) << watcher.Errors().substr(0, 4000);
    EXPECT_TRUE(WaitFor([&] { return OutputsShowingAToplevel(watcher.Errors().substr(logStart)).size() == 2; }))
        << "the saver is not shown on both monitors";
    bool ended = false;
    for (int attempt = 0; attempt < 4 && !ended; ++attempt) {
      ASSERT_TRUE(mutter.Input("key 42 sleep 600 key 57"));
      ended = WaitFor([&] { return Ended(saver); }, 5);
    }
    ASSERT_TRUE(ended) << "a key did not end the saver";
    EXPECT_TRUE(watcher.Running());
  }
  ASSERT_NE(watcher.Saver(), 0);
  mutter.Kill();
  EXPECT_EQ(watcher.Wait(20), 1);
  const std::string errors = watcher.Errors();
  EXPECT_TRUE(errors.find("harbor-lights: D-Bus") != std::string::npos ||
              errors.find("harbor-lights: GNOME idle monitor") != std::string::npos)
      << errors.substr(errors.size() > 2000 ? errors.size() - 2000 : 0);
}

}  // namespace
