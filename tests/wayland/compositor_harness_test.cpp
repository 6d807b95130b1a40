// The KWin and Mutter a test starts for itself: each on a runtime folder and
// a session bus of its own, so two at once never meet; KWin's screenshots of
// each output and of the workspace; Mutter's idle monitor on its bus and the
// input its remote-desktop interface makes; nothing left running once
// stopped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "frames/png_image.h"
#include "tests/support/capability.h"
#include "tests/support/kwin_server.h"
#include "tests/support/mutter_server.h"
#include "tests/support/scratch_folder.h"

namespace {

using testing_support::KwinServer;
using testing_support::MutterServer;
using testing_support::ScratchFolder;

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Mutter's idle time in milliseconds, from its idle monitor on `mutter`'s own
// bus; -1 when it does not answer.
long IdleTime(const MutterServer& mutter) {
  std::string reply;
  if (mutter.Run("dbus-send --session --print-reply --dest=org.gnome.Mutter.IdleMonitor "
                 "/org/gnome/Mutter/IdleMonitor/Core org.gnome.Mutter.IdleMonitor.GetIdletime 2>/dev/null",
                 &reply) != 0) {
    return -1;
  }
  const size_t at = reply.find("uint64 ");
  return at == std::string::npos ? -1 : std::stol(reply.substr(at + 7));
}

TEST(KwinServerTest, ScreenshotsEachOutputAndTheWorkspaceAndLeavesNothingRunning) {
  HL_REQUIRE_CAPABILITY(KwinServer::Available(), "kwin_wayland, dbus-daemon and python3-dbus with python3-pil");
  ScratchFolder scratch("kwin-harness");
  pid_t pid = -1;
  std::string folder;
  {
    KwinServer kwin;
    ASSERT_TRUE(kwin.Start(640, 360, 2)) << kwin.LogFile();
    pid = kwin.Pid();
    folder = kwin.RuntimeFolder();
    ASSERT_FALSE(folder.empty());
    struct stat info {};
    ASSERT_EQ(0, stat(folder.c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u) << "the runtime folder must be private";
    const struct {
      std::string output;
      int width, height;
    } shots[] = {{KwinServer::OutputName(0), 640, 360}, {KwinServer::OutputName(1), 640, 360}, {"", 1280, 360}};
    for (const auto& shot : shots) {
      SCOPED_TRACE("output '" + shot.output + "'");
      const std::string path = scratch.File("shot-" + shot.output + ".png");
      ASSERT_TRUE(kwin.Screenshot(shot.output, path));
      frames::RgbaImage image;
      std::string error;
      ASSERT_TRUE(frames::ReadPng(path, &image, &error)) << error;
      EXPECT_EQ(shot.width, image.width);
      EXPECT_EQ(shot.height, image.height);
    }
    EXPECT_FALSE(kwin.Screenshot("No-Such-Output", scratch.File("none.png"))) << "an unknown output is an error";
  }
  EXPECT_NE(0, kill(pid, 0)) << "KWin still runs after the server was stopped";
  EXPECT_FALSE(Exists(folder)) << "the runtime folder stays behind";
}

TEST(MutterServerTest, TwoAtOnceEachAnswerOnTheirOwnBusAndInputResetsTheIdleTime) {
  HL_REQUIRE_CAPABILITY(MutterServer::Available(), "mutter, dbus-daemon and python3-dbus");
  MutterServer first, second;
  ASSERT_TRUE(first.Start({"640x360"})) << first.LogFile();
  ASSERT_TRUE(second.Start({"640x360"})) << second.LogFile();
  EXPECT_NE(first.RuntimeFolder(), second.RuntimeFolder());
  EXPECT_NE(first.BusAddress(), second.BusAddress());
  // Idle grows on both while no one moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_GE(IdleTime(first), 1000);
  ASSERT_GE(IdleTime(second), 1000);
  // A key through the remote-desktop interface reaches the first one only.
  ASSERT_TRUE(first.Input("sleep 200 key 57 motion 20 0"));
  EXPECT_LT(IdleTime(first), 1000) << "input did not reach Mutter";
  EXPECT_GE(IdleTime(second), 1000) << "input on one Mutter reached the other";
  const pid_t pid = first.Pid();
  first.Stop();
  EXPECT_NE(0, kill(pid, 0)) << "Mutter still runs after Stop";
  EXPECT_GE(IdleTime(second), 0) << "stopping one Mutter took the other's bus away";
}

}  // namespace
