// No frames nobody can see: in each X11 drawing mode the program stops
// presenting frames while its window is unmapped, covered whole by another
// window, hidden with an unmapped ancestor, or while the server's screen
// saver blanks the display, and presents them again once the window shows.
// Frames are counted by the images the program puts on the server (RECORD),
// which a hidden window's frames would still send; damage reports would not
// tell a hidden frame from none.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/capability.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/x_frame_counter.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x11_test_client.h"  // Xlib last

#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

namespace {

using testing_support::RunWithDisplay;
using testing_support::SaverProcess;
using testing_support::TestClient;
using testing_support::XFrameCounter;
using testing_support::XvfbServer;

constexpr double kStartUp = 30;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

enum class Mode { kWindowId, kDaemonWindow, kRootWindow, kOwnWindow, kPreview, kSaver };
enum class Cause { kUnmapped, kCovered, kAncestorUnmapped, kScreenBlanked };

const struct Row {
  Mode mode;
  Cause cause;
  const char* name;
} kRows[] = {
    {Mode::kWindowId, Cause::kUnmapped, "-window-id, unmapped"},
    {Mode::kWindowId, Cause::kCovered, "-window-id, covered"},
    {Mode::kWindowId, Cause::kAncestorUnmapped, "-window-id, parent unmapped"},
    {Mode::kWindowId, Cause::kScreenBlanked, "-window-id, screen saver blanks"},
    {Mode::kDaemonWindow, Cause::kUnmapped, "-root on the daemon's window, unmapped"},
    {Mode::kDaemonWindow, Cause::kAncestorUnmapped, "-root on the daemon's window, parent unmapped"},
    {Mode::kRootWindow, Cause::kScreenBlanked, "-root on the root window, screen saver blanks"},
    {Mode::kOwnWindow, Cause::kUnmapped, "-window, unmapped"},
    {Mode::kOwnWindow, Cause::kCovered, "-window, covered"},
    {Mode::kPreview, Cause::kAncestorUnmapped, "/p, host unmapped"},
    {Mode::kPreview, Cause::kCovered, "/p, host covered"},
    {Mode::kSaver, Cause::kCovered, "/s, covered"},
    {Mode::kSaver, Cause::kScreenBlanked, "/s, screen saver blanks"},
};

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The first window below `top` (depth first) that the program made.
Window FindProgramWindow(Display* display, Window top) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, top, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XClassHint hint{};
    if (XGetClassHint(display, children[i], &hint)) {
      if (hint.res_name && std::string(hint.res_name) == "harbor-lights") found = children[i];
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (!found) found = FindProgramWindow(display, children[i]);
  }
  if (children) XFree(children);
  return found;
}

class HiddenWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(XvfbServer::Available(), "Xvfb");
    unsetenv("XSCREENSAVER_WINDOW");
    ASSERT_FALSE(scratch_.Path().empty());
    ASSERT_TRUE(server_.Start(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"));
    client_ = std::make_unique<TestClient>(server_.Display());
    ASSERT_TRUE(client_->Connected());
    ASSERT_TRUE(counter_.Start(server_.Display())) << "the X server records no requests";
  }

  Display* X() { return client_->display(); }

  // A white window of the test's own, mapped; a child of `parent` when given.
  Window MakeWindow(Window parent, int width, int height) {
    if (!parent) return client_->MakeWindow(width, height);
    const Window w = XCreateSimpleWindow(X(), parent, 10, 10, width, height, 0, 0, WhitePixel(X(), 0));
    XMapWindow(X(), w);
    XSync(X(), False);
    return w;
  }

  // Waits until the program has presented `frames` more frames; false when
  // it does not within the start-up bound.
  bool FramesArrive(long frames) {
    const long start = counter_.Frames();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartUp);
    while (std::chrono::steady_clock::now() < deadline) {
      if (counter_.Frames() - start >= frames) return true;
      Pause(0.05);
    }
    return false;
  }

  XvfbServer server_;
  std::unique_ptr<TestClient> client_;
  XFrameCounter counter_;
  testing_support::ScratchFolder scratch_{"hidden-window"};
};

TEST_F(HiddenWindowTest, NoFramesWhileHiddenAndFramesAgainOnceShown) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const bool ancestorCase = row.cause == Cause::kAncestorUnmapped;
    Window frame = 0, target = 0;
    std::vector<std::string> args = {HL_PROGRAM};
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + scratch_.Path()};
    switch (row.mode) {
      case Mode::kWindowId:
      case Mode::kDaemonWindow:
        if (ancestorCase) frame = MakeWindow(0, 260, 200);
        target = MakeWindow(frame, 200, 150);
        if (row.mode == Mode::kWindowId) {
          args.insert(args.end(), {"-window-id", std::to_string(target)});
        } else {
          args.push_back("-root");
          environment.push_back("XSCREENSAVER_WINDOW=" + std::to_string(target));
        }
        break;
      case Mode::kRootWindow:
        args.push_back("-root");
        break;
      case Mode::kOwnWindow:
        args.push_back("-window");
        break;
      case Mode::kPreview:
        frame = MakeWindow(0, 200, 150);
        args.insert(args.end(), {"/p", std::to_string(frame)});
        break;
      case Mode::kSaver:
        testing_support::XdoTool(server_.Display(), "mousemove 200 200");
        args.push_back("/s");
        break;
    }
    SaverProcess saver(server_.Display(), args, environment);
    if (!FramesArrive(3)) {
      ADD_FAILURE() << "no frames at start; stderr: " << saver.Stderr();
      continue;
    }
    if (row.mode == Mode::kOwnWindow || row.mode == Mode::kSaver) {
      target = FindProgramWindow(X(), client_->Root());
      ASSERT_NE(target, 0u);
    }

    // Hide.
    Window cover = 0;
    switch (row.cause) {
      case Cause::kUnmapped:
        XUnmapWindow(X(), target);
        break;
      case Cause::kCovered: {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(X(), 0);
        cover = XCreateWindow(X(), client_->Root(), 0, 0, kScreenWidth, kScreenHeight, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(X(), cover);
        break;
      }
      case Cause::kAncestorUnmapped:
        XUnmapWindow(X(), frame);
        break;
      case Cause::kScreenBlanked:
        ASSERT_EQ(RunWithDisplay(server_.Display(), "xset s blank"), 0);
        ASSERT_EQ(RunWithDisplay(server_.Display(), "xset s activate"), 0);
        break;
    }
    XSync(X(), False);
    // A frame already under way when the window went may still arrive.
    Pause(1.0);
    const long before = counter_.Frames();
    Pause(2.0);
    EXPECT_EQ(counter_.Frames() - before, 0) << "frames presented while hidden";

    // Show again.
    switch (row.cause) {
      case Cause::kUnmapped:
        XMapWindow(X(), target);
        break;
      case Cause::kCovered:
        XDestroyWindow(X(), cover);
        break;
      case Cause::kAncestorUnmapped:
        XMapWindow(X(), frame);
        break;
      case Cause::kScreenBlanked:
        ASSERT_EQ(RunWithDisplay(server_.Display(), "xset s reset"), 0);
        break;
    }
    XSync(X(), False);
    EXPECT_TRUE(FramesArrive(3)) << "no frames once shown again; stderr: " << saver.Stderr();
    EXPECT_TRUE(saver.Running()) << saver.Stderr();

    kill(saver.Pid(), SIGTERM);
    saver.WaitForExit(kStartUp);
    if (frame) {
      client_->Destroy(frame);
    } else if (row.mode == Mode::kWindowId || row.mode == Mode::kDaemonWindow) {
      client_->Destroy(target);
    }
  }
}

// A screen saver that draws in a window of its own (the extension's
// external kind) hides the screen behind that window, which may be the very
// window we were given to draw in: drawing there goes on.
TEST_F(HiddenWindowTest, DrawsInTheServersExternalSaverWindow) {
  XScreenSaverSetAttributes(X(), client_->Root(), 0, 0, kScreenWidth, kScreenHeight, 0, CopyFromParent,
                            InputOutput, CopyFromParent, 0, nullptr);
  XSync(X(), False);
  ASSERT_EQ(RunWithDisplay(server_.Display(), "xset s activate"), 0);
  XScreenSaverInfo info{};
  ASSERT_TRUE(XScreenSaverQueryInfo(X(), client_->Root(), &info));
  ASSERT_EQ(info.state, ScreenSaverOn);
  ASSERT_EQ(info.kind, ScreenSaverExternal);

  SaverProcess saver(server_.Display(), {HL_PROGRAM, "-window-id", std::to_string(info.window)},
                     {"XDG_CONFIG_HOME=" + scratch_.Path()});
  EXPECT_TRUE(FramesArrive(3)) << "no frames in the saver's window; stderr: " << saver.Stderr();
  // Still drawing once the extension's state has been asked again.
  Pause(1.5);
  EXPECT_TRUE(FramesArrive(3)) << saver.Stderr();
}

}  // namespace
