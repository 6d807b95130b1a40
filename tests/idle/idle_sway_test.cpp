// harbor-lights --idle on a headless sway 1.7 (org_kde_kwin_idle; sway runs
// as the user nobody, as in tests/wayland): idle starts the saver on every
// output, a key (wtype) ends it, idle brings it back; an idle inhibitor on a
// window holds it off until it is lifted; the compositor's death ends the
// watcher with one line and leaves no saver behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frames/png_image.h"
#include "tests/support/capability.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/spawn_program.h"
#include "tests/support/sway_server.h"

namespace {

using testing_support::ScratchFolder;
using testing_support::SwayServer;

constexpr double kDeadline = 60;

using testing_support::Ended;
using testing_support::Pause;
using testing_support::ReadFile;

bool WaitFor(const std::function<bool()>& condition, double seconds = kDeadline) {
  return testing_support::WaitFor(condition, seconds);
}

// A process of ours with the compositor's environment; standard error to a file.
class Program : public testing_support::ProgramProcess {
 public:
  Program(const SwayServer& sway, const std::vector<std::string>& args, const std::string& errorFile)
      : ProgramProcess(HL_PROGRAM, args,
                       {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + sway.RuntimeFolder(), "WAYLAND_DISPLAY=wayland-1",
                        "HOME=" + errorFile + ".home", "XDG_CONFIG_HOME=" + errorFile + ".config"},
                       errorFile, kDeadline) {}
  // The saver it runs, once one does; 0 when none came within `seconds`.
  pid_t Saver(double seconds = kDeadline) { return FirstChild(seconds); }
};

// Lit: neither (nearly) black nor sway's empty grey (63, 63, 63).
double LitShare(const frames::RgbaImage& image) {
  long lit = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      const bool grey = p[0] == 63 && p[1] == 63 && p[2] == 63;
      lit += (p[0] + p[1] + p[2]) > 60 && !grey;
    }
  }
  const long all = static_cast<long>(image.width) * image.height;
  return all > 0 ? static_cast<double>(lit) / static_cast<double>(all) : 0;
}
constexpr double kLit = 0.1;

class IdleSwayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(SwayServer::Available(), "sway, swaymsg, grim and wtype");
    ASSERT_TRUE(sway_.Start("640x360", "default_border none\n")) << ReadFile(sway_.RuntimeFolder() + "/sway.log");
  }

  bool OutputLit(const std::string& output) {
    const std::string path = scratch_.File(output + ".png");
    const bool lit = WaitFor([&] {
      frames::RgbaImage image;
      std::string error;
      return sway_.Screenshot(output, path) && frames::ReadPng(path, &image, &error) && LitShare(image) > kLit;
    });
    if (!lit) testing_support::RunCommand("cp '" + path + "' '" HL_TEST_ARTIFACTS "/idle-sway-" + output + ".png'");
    return lit;
  }

  // wtype's key, again while the saver runs (wtype's keyboard comes and goes
  // with it, and a key sent before the saver has bound it is lost).
  bool KeyEnds(pid_t saver) {
    for (int attempt = 0; attempt < 6; ++attempt) {
      sway_.Run("wtype -s 300 -k space >/dev/null 2>&1");
      if (WaitFor([&] { return Ended(saver); }, 5)) return true;
    }
    return false;
  }

  ScratchFolder scratch_{"idle-sway"};
  SwayServer sway_;
};

TEST_F(IdleSwayTest, IdleRunsTheSaverOnEveryOutputAKeyEndsItAndIdleBringsItBack) {
  ASSERT_TRUE(sway_.Message("create_output"));
  ASSERT_TRUE(sway_.Message("output HEADLESS-2 mode 640x360 pos 640 0"));
  Program watcher(sway_, {"--idle", "--idle-after", "2"}, scratch_.File("watcher.err"));
  Pause(1000);
  ASSERT_TRUE(watcher.Running()) << watcher.Errors();
  const std::string maps = ReadFile("/proc/" + std::to_string(watcher.Pid()) + "/maps");
  for (const char* library : {"libGL", "libEGL", "libOpenGL", "libgallium", "libLLVM", "libwayland-egl",
                              "harbor-lights-wayland"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped while the watcher waits";
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t saver = watcher.Saver();
    ASSERT_NE(saver, 0) << watcher.Errors();
    EXPECT_TRUE(OutputLit("HEADLESS-1"));
    EXPECT_TRUE(OutputLit("HEADLESS-2"));
    ASSERT_TRUE(KeyEnds(saver)) << watcher.Errors();
    EXPECT_TRUE(watcher.Running()) << watcher.Errors();
  }
  const pid_t saver = watcher.Saver();
  ASSERT_NE(saver, 0) << watcher.Errors();
  kill(watcher.Pid(), SIGTERM);
  EXPECT_EQ(watcher.Wait(15), 0) << watcher.Errors();
  EXPECT_TRUE(WaitFor([&] { return Ended(saver); }, 10)) << "the saver outlived the watcher";
  EXPECT_EQ(watcher.Errors(), "");
}

TEST_F(IdleSwayTest, AnIdleInhibitorHoldsTheSaverOff) {
  // A window standing for a video player: ours, drawing slowly.
  Program player(sway_, {"-window", "-delay", "200000"}, scratch_.File("player.err"));
  ASSERT_TRUE(WaitFor([&] {
    std::string tree;
    return sway_.Message("-t get_tree", &tree) && tree.find("\"app_id\": \"harbor-lights\"") != std::string::npos;
  })) << player.Errors();
  ASSERT_TRUE(sway_.Message("'[app_id=harbor-lights] inhibit_idle open'"));
  Program watcher(sway_, {"--idle", "--idle-after", "2"}, scratch_.File("watcher.err"));
  EXPECT_EQ(watcher.Saver(7), 0) << "the saver came despite the inhibitor";
  ASSERT_TRUE(sway_.Message("'[app_id=harbor-lights] inhibit_idle none'"));
  const pid_t saver = watcher.Saver();
  ASSERT_NE(saver, 0) << watcher.Errors();
  EXPECT_TRUE(KeyEnds(saver));
}

TEST_F(IdleSwayTest, TheCompositorsDeathEndsTheWatcherAndItsSaver) {
  Program watcher(sway_, {"--idle", "--idle-after", "1"}, scratch_.File("watcher.err"));
  const pid_t saver = watcher.Saver();
  ASSERT_NE(saver, 0) << watcher.Errors();
  ASSERT_TRUE(OutputLit("HEADLESS-1"));
  sway_.Kill();
  EXPECT_EQ(watcher.Wait(20), 1) << watcher.Errors();
  EXPECT_TRUE(WaitFor([&] { return Ended(saver); }, 10)) << "a saver was left behind";
  const std::string errors = watcher.Errors();
  // Our line (the saver, which shares our standard error, may say its own).
  const std::string ours = "harbor-lights: Wayland: the compositor closed the connection\n";
  const size_t first = errors.find(ours);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(ours, first + 1), std::string::npos) << "said more than once: " << errors;
}

}  // namespace
