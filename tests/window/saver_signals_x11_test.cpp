// The ends a run meets from outside: SIGTERM, SIGINT and SIGHUP in every
// drawing mode, and the X server going away. Each run is a child process on a
// private X server; a signal ends it within a second, cleanly (status 0, or
// the signal's own end for a render), and lets go of the keyboard and the
// pointer; a server that dies ends it with status 1 and no core.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/capability.h"
#include "tests/support/xvfb_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/window/x11_test_client.h"  // Xlib last

namespace {

namespace fs = std::filesystem;
using testing_support::SaverProcess;
using testing_support::TestClient;
using testing_support::XdoTool;
using testing_support::XvfbServer;

// The designed bounds are 1 s after a signal and 2 s after the server's
// death. On a shared, loaded machine (or in the sanitizer build) a process
// may wait longer than that for a core, so the tests allow five times as
// much: enough to tell a prompt end from one that waits for something (a
// frame that never comes, a timeout, SIGKILL). Each case prints how long the
// end took, and the slowest, to compare with the designed bounds.
constexpr double kSlack = 5;
constexpr double kSignalBound = 1.0 * kSlack;
constexpr double kServerLossBound = 2.0 * kSlack;
constexpr double kStartUp = 30;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits for the end; how long it took.
double TimedEnd(SaverProcess& saver, double bound, int* status) {
  const double start = Now();
  *status = saver.WaitForExit(bound);
  return Now() - start;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <typename Condition>
bool WaitUntil(Condition condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    Pause(50);
  }
  return condition();
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
  }
  return std::to_string(signal);
}

enum class Mode { kSaver, kPreview, kRoot, kOwnWindow, kWindowId, kRender };

const struct ModeRow {
  Mode mode;
  const char* name;
} kModes[] = {
    {Mode::kSaver, "/s"},          {Mode::kPreview, "/p"},          {Mode::kRoot, "-root"},
    {Mode::kOwnWindow, "-window"}, {Mode::kWindowId, "-window-id"}, {Mode::kRender, "--render"},
};

class SaverEndsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(XvfbServer::Available(), "Xvfb");
    scratch_ = scratchFolder_.Path();
    ASSERT_FALSE(scratch_.empty());
    StartServer();
  }
  void TearDown() override {
    client_.reset();
  }

  void StartServer() {
    ASSERT_TRUE(server_.Start("640x480x24"));
    client_ = std::make_unique<TestClient>(server_.Display());
    ASSERT_TRUE(client_->Connected());
  }

  // Starts the program in `mode` and waits until it draws (a render: until
  // its first frame is written). Null when it did not get that far.
  std::unique_ptr<SaverProcess> Start(Mode mode, const std::string& tag) {
    // An empty settings folder: the user's own file plays no part.
    const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + scratch_};
    std::vector<std::string> args = {HL_PROGRAM};
    std::vector<std::string> extra;
    Window target = 0;
    std::string frames;
    switch (mode) {
      case Mode::kSaver:
        XdoTool(server_.Display(), "mousemove 200 200");
        args.push_back("/s");
        break;
      case Mode::kPreview:
        target = client_->MakeWindow(200, 150);
        args.insert(args.end(), {"/p", std::to_string(target)});
        break;
      case Mode::kRoot:
        target = client_->MakeWindow(300, 200);
        args.push_back("-root");
        extra.push_back("XSCREENSAVER_WINDOW=" + std::to_string(target));
        break;
      case Mode::kOwnWindow:
        args.push_back("-window");
        break;
      case Mode::kWindowId:
        target = client_->MakeWindow(300, 200);
        args.insert(args.end(), {"-window-id", std::to_string(target)});
        break;
      case Mode::kRender:
        frames = scratch_ + "/frames-" + tag;
        fs::create_directory(frames);
        // Long enough never to end by itself; small enough to be quick.
        args.insert(args.end(), {"--render", frames, "--seconds", "3000", "--size", "64x64", "--seed", "1"});
        break;
    }
    extra.insert(extra.end(), environment.begin(), environment.end());
    auto saver = std::make_unique<SaverProcess>(server_.Display(), args, extra);
    bool drawing = false;
    switch (mode) {
      case Mode::kSaver:
        drawing = WaitUntil(
            [&] {
              int brightest = 0;
              client_->MeanBrightness(client_->Root(), &brightest);
              return client_->KeyboardGrabbedElsewhere() && client_->PointerGrabbedElsewhere() && brightest > 40;
            },
            kStartUp);
        break;
      case Mode::kOwnWindow:
        drawing = client_->WaitForWindowOfClass("HarborLights", kStartUp) != 0;
        break;
      case Mode::kPreview:
      case Mode::kRoot:
      case Mode::kWindowId:
        drawing = WaitUntil([&] { return client_->MeanBrightness(target) < 200; }, kStartUp);
        break;
      case Mode::kRender:
        drawing = WaitUntil([&] { return fs::exists(frames + "/frame-00001.png"); }, kStartUp);
        break;
    }
    if (!drawing || !saver->Running()) {
      ADD_FAILURE() << "did not start drawing; stderr: " << saver->Stderr();
      return nullptr;
    }
    return saver;
  }

  XvfbServer server_;
  std::unique_ptr<TestClient> client_;
  testing_support::ScratchFolder scratchFolder_{"signals"};
  std::string scratch_;
};

// Every drawing mode against every signal that asks a program to end.
TEST_F(SaverEndsTest, TerminationSignalsEndEveryModeCleanly) {
  double slowest = 0;
  for (const ModeRow& row : kModes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(row.name) + ", " + SignalName(signal));
      auto saver = Start(row.mode, std::to_string(signal));
      if (!saver) continue;
      ASSERT_EQ(kill(saver->Pid(), signal), 0);
      int status = 0;
      const double took = TimedEnd(*saver, kSignalBound, &status);
      slowest = std::max(slowest, took);
      std::printf("  %-11s %-8s ended in %.3f s\n", row.name, SignalName(signal).c_str(), took);
      if (saver->Running()) {
        ADD_FAILURE() << "still running " << kSignalBound << " s after the signal";
        continue;
      }
      EXPECT_FALSE(saver->DumpedCore());
      if (row.mode == Mode::kRender) {
        // A render may end as the signal's default does; the shell then
        // reports 128 + the signal.
        EXPECT_TRUE(status == 0 || status == 128 + signal || saver->EndingSignal() == signal)
            << "status " << status << ", signal " << saver->EndingSignal() << "; " << saver->Stderr();
      } else {
        EXPECT_EQ(status, 0) << "ended by signal " << saver->EndingSignal() << "; " << saver->Stderr();
        EXPECT_EQ(saver->Stderr(), "");
      }
      // Another client can take the keyboard and the pointer now.
      EXPECT_FALSE(client_->KeyboardGrabbedElsewhere()) << "the keyboard grab outlived the run";
      EXPECT_FALSE(client_->PointerGrabbedElsewhere()) << "the pointer grab outlived the run";
    }
  }
  std::printf("  slowest end after a signal: %.3f s (designed: within 1 s)\n", slowest);
  RecordProperty("slowest_end_ms", static_cast<int>(slowest * 1000));
}

// The X server dies under the program: it leaves with status 1 (not by a
// signal, so no core) within two seconds.
TEST_F(SaverEndsTest, ServerDeathEndsTheRunWithStatus1) {
  double slowest = 0;
  for (const ModeRow& row : kModes) {
    if (row.mode == Mode::kRender) continue;  // no X server involved
    SCOPED_TRACE(row.name);
    if (!client_) StartServer();
    auto saver = Start(row.mode, "server");
    if (!saver) continue;
    client_.reset();
    server_.Kill();
    int status = 0;
    const double took = TimedEnd(*saver, kServerLossBound, &status);
    slowest = std::max(slowest, took);
    std::printf("  %-11s ended in %.3f s after the server died\n", row.name, took);
    EXPECT_FALSE(saver->Running()) << "still running " << kServerLossBound << " s after the server died";
    EXPECT_EQ(status, 1) << "ended by signal " << saver->EndingSignal() << "; " << saver->Stderr();
    EXPECT_FALSE(saver->DumpedCore());
  }
  std::printf("  slowest end after the server died: %.3f s (designed: within 2 s)\n", slowest);
  RecordProperty("slowest_end_ms", static_cast<int>(slowest * 1000));
}

}  // namespace
