// The program on a Wayland compositor: a headless sway started by each test
// (as the user nobody: sway refuses root), with grim for screenshots, wtype
// for keys and a virtual pointer of ours. -window is an xdg toplevel that
// draws, follows its size and ends on q, Escape or the close request; /s
// covers every output (one added later too) with an overlay-layer surface,
// ends on a key, a button, pointer travel beyond the threshold or losing the
// keyboard, and hides the cursor; on Weston (no layer-shell) it is a
// full-screen window. The compositor's death or a protocol error ends a run
// with one line and status 1; the signals end it cleanly. Without a
// compositor the session rule still holds: $WAYLAND_DISPLAY chooses Wayland,
// --x11 and --wayland force either.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frames/png_image.h"
#include "tests/support/capability.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/spawn_program.h"
#include "tests/support/sway_server.h"

namespace {

using testing_support::ScratchFolder;
using testing_support::SwayServer;

// Deadlines for conditions that are polled; passing one means the thing did
// not happen, not that it was slow.
constexpr double kDeadline = 40;

using testing_support::Pause;
using testing_support::ReadFile;

bool WaitFor(const std::function<bool()>& condition, double seconds = kDeadline) {
  return testing_support::WaitFor(condition, seconds);
}

// The program, started with an environment of our choosing; standard error
// goes to a file for the test to read.
class Program : public testing_support::ProgramProcess {
 public:
  Program(std::vector<std::string> environment, const std::vector<std::string>& args, const std::string& errorFile)
      : ProgramProcess(HL_PROGRAM, args, WithHome(std::move(environment), errorFile), errorFile, kDeadline) {}

 private:
  static std::vector<std::string> WithHome(std::vector<std::string> environment, const std::string& errorFile) {
    environment.push_back("HOME=" + errorFile + ".home");
    return environment;
  }
};

// Runs `command` (a key through wtype, say) until the program ends, and gives
// its exit status; -1 when it never did. NOTE: wtype's keyboard exists only
// while wtype runs, and a program busy with a frame when it comes and goes
// never sees it: the key is pressed again, as a user would.
int PressUntilEnded(const SwayServer& sway, Program& program, const std::string& command) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    sway.Run(command + " >/dev/null 2>&1");
    const int status = program.Wait(attempt < 4 ? 5 : kDeadline);
    if (status != -1) return status;
    // Ended just after the wait: Running() keeps its status.
    if (!program.Running()) return program.Wait(0);
  }
  return -1;
}

std::vector<std::string> SessionEnvironment(const SwayServer& sway) {
  return {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + sway.RuntimeFolder(), "WAYLAND_DISPLAY=wayland-1"};
}

// The share of lit pixels that tells a kaleidoscope from an empty output. The
// animation has dim phases (a picture fading while the next grows out of a
// point), so far less than half the pixels may be bright at a time.
constexpr double kLit = 0.1;

// What sway shows on an output where nothing is drawn: a flat grey, itself
// brighter than the threshold below, so it is told apart.
constexpr int kEmptyOutputGrey = 63;

// Exactly that grey: the pictures are grey too, and shades near it are theirs.
bool EmptyOutputPixel(const uint8_t* p) {
  return p[0] == kEmptyOutputGrey && p[1] == kEmptyOutputGrey && p[2] == kEmptyOutputGrey;
}

// The share of the screenshot's pixels in a rectangle that pass `test`.
template <typename Test>
double Share(const frames::RgbaImage& image, int left, int top, int right, int bottom, Test test) {
  long passing = 0, all = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      passing += test(image.At(x, y));
      ++all;
    }
  }
  return all ? static_cast<double>(passing) / static_cast<double>(all) : 0;
}

// Pixels of the screenshot that are neither (nearly) black nor the empty
// output's grey.
double LitShare(const frames::RgbaImage& image, int left, int top, int right, int bottom) {
  return Share(image, left, top, right, bottom,
               [](const uint8_t* p) { return (p[0] + p[1] + p[2]) > 60 && !EmptyOutputPixel(p); });
}

// Pixels of the empty output's grey: where nothing of ours is drawn.
double EmptyShare(const frames::RgbaImage& image, int left, int top, int right, int bottom) {
  return Share(image, left, top, right, bottom, EmptyOutputPixel);
}

class WaylandWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(SwayServer::Available(), "sway, swaymsg, grim and wtype");
    ASSERT_TRUE(sway_.Start()) << ReadFile(sway_.RuntimeFolder() + "/sway.log");
  }

  // Starts -window and waits until sway shows our toplevel.
  std::unique_ptr<Program> StartWindow(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"-window"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto program = std::make_unique<Program>(SessionEnvironment(sway_), args, scratch_.File("stderr"));
    const bool shown = WaitFor([&] {
      std::string tree;
      return sway_.Message("-t get_tree", &tree) && tree.find("\"app_id\": \"harbor-lights\"") != std::string::npos;
    });
    EXPECT_TRUE(shown) << program->Errors();
    return program;
  }

  // A screenshot of the output once it shows a picture over `share` of the
  // area (a kaleidoscope fills its window); an empty image when none came.
  frames::RgbaImage ShotWhenLit(const std::string& name, double share, int expectWidth = 0,
                                const std::string& output = "HEADLESS-1") {
    frames::RgbaImage image;
    const std::string path = scratch_.File(name + ".png");
    WaitFor([&] {
      std::string error;
      if (!sway_.Screenshot(output, path) || !frames::ReadPng(path, &image, &error)) return false;
      if (expectWidth && image.width != expectWidth) return false;
      return LitShare(image, 0, 0, image.width, image.height) > share;
    });
    if (::testing::Test::HasFailure() || LitShare(image, 0, 0, image.width, image.height) <= share) {
      RunCommand("cp '" + path + "' '" HL_TEST_ARTIFACTS "/wayland-" + name + ".png' 2>/dev/null");
    }
    return image;
  }

  static int RunCommand(const std::string& command) { return testing_support::RunCommand(command).status; }

  ScratchFolder scratch_{"wayland"};
  SwayServer sway_;
};

TEST_F(WaylandWindowTest, WindowDrawsTheKaleidoscopeAndFollowsItsSize) {
  auto program = StartWindow();
  std::string tree;
  sway_.Message("-t get_tree", &tree);
  EXPECT_NE(tree.find("\"name\": \"Harbor Lights\""), std::string::npos) << "the toplevel's title";

  // Tiled alone, the window takes the whole 640×360 output.
  frames::RgbaImage first = ShotWhenLit("window", kLit, 640);
  ASSERT_EQ(first.width, 640);
  // Every quarter of the window shows the picture: the drawing covers it.
  for (int qx = 0; qx < 2; ++qx) {
    for (int qy = 0; qy < 2; ++qy) {
      EXPECT_GT(LitShare(first, qx * 320, qy * 180, qx * 320 + 320, qy * 180 + 180), kLit / 2)
          << "quarter " << qx << "," << qy;
    }
  }

  // The output grows; the tiled window with it, and the drawing follows.
  ASSERT_TRUE(sway_.Message("output HEADLESS-1 mode 800x600"));
  // The kaleidoscope's own corners may be black; sway's flat grey fills the
  // corner while the drawing keeps its old size, and must go once it follows.
  frames::RgbaImage grown;
  WaitFor([&] {
    grown = ShotWhenLit("window-resized", kLit, 800);
    return grown.width == 800 && EmptyShare(grown, 640, 400, 800, 600) < 0.5;
  });
  ASSERT_EQ(grown.width, 800);
  EXPECT_LT(EmptyShare(grown, 640, 400, 800, 600), 0.5) << "the corner beyond the old size stays undrawn";
  EXPECT_TRUE(program->Running()) << program->Errors();
}

// Commits of the window's surface in the protocol log so far.
size_t Commits(const std::string& log) {
  size_t count = 0;
  for (size_t at = log.find(".commit()"); at != std::string::npos; at = log.find(".commit()", at + 1)) ++count;
  return count;
}

// A window the compositor does not show gets no frame callbacks, and so no
// frames: on another workspace it stops drawing, and back in view it goes on.
TEST_F(WaylandWindowTest, AHiddenWindowDrawsNothing) {
  std::vector<std::string> environment = SessionEnvironment(sway_);
  environment.push_back("WAYLAND_DEBUG=1");
  Program program(environment, {"-window"}, scratch_.File("stderr"));
  ASSERT_TRUE(WaitFor([&] { return Commits(program.Errors()) > 10; })) << program.Errors().substr(0, 4000);
  ASSERT_TRUE(sway_.Message("workspace 2"));
  // The frame in flight when the workspace changed may still land; after
  // that, nothing while hidden.
  Pause(500);
  const size_t hidden = Commits(program.Errors());
  Pause(1000);
  EXPECT_LE(Commits(program.Errors()), hidden + 1) << "frames drawn for a hidden window";
  EXPECT_TRUE(program.Running());
  ASSERT_TRUE(sway_.Message("workspace 1"));
  EXPECT_TRUE(WaitFor([&] { return Commits(program.Errors()) > hidden + 10; })) << "no frames once shown again";
}

// q, Escape and the compositor's close request each end -window, status 0.
TEST_F(WaylandWindowTest, KeysAndTheCloseRequestEndTheWindow) {
  struct Case {
    const char* name;
    const char* command;
  };
  const Case cases[] = {
      {"q", "wtype -s 300 q"},
      {"Escape", "wtype -s 300 -k Escape"},
      {"close", "swaymsg '[app_id=harbor-lights] kill'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto program = StartWindow();
    ShotWhenLit(std::string("before-") + c.name, kLit);
    EXPECT_EQ(PressUntilEnded(sway_, *program, c.command), 0) << program->Errors();
    EXPECT_EQ(program->Errors(), "");
  }
}

TEST_F(WaylandWindowTest, SignalsEndTheWindowCleanly) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    auto program = StartWindow();
    ShotWhenLit("before-signal", kLit);
    program->Signal(number);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
  }
}

// -window and /s alike, each on a compositor of its own that dies under it.
TEST_F(WaylandWindowTest, CompositorDeathEndsTheRunWithOneLine) {
  for (const char* mode : {"-window", "/s"}) {
    SCOPED_TRACE(mode);
    SwayServer sway;
    ASSERT_TRUE(sway.Start()) << ReadFile(sway.RuntimeFolder() + "/sway.log");
    Program program(SessionEnvironment(sway), {mode}, scratch_.File("stderr-death"));
    const std::string path = scratch_.File("before-death.png");
    EXPECT_TRUE(WaitFor([&] {
      frames::RgbaImage image;
      std::string error;
      return sway.Screenshot("HEADLESS-1", path) && frames::ReadPng(path, &image, &error) &&
             LitShare(image, 0, 0, image.width, image.height) > kLit;
    })) << program.Errors();
    sway.Kill();
    // Well under the deadline on an idle machine; the deadline only bounds a hang.
    EXPECT_EQ(program.Wait(), 1);
    EXPECT_EQ(program.Errors(), "harbor-lights: Wayland: lost the connection to the compositor\n");
  }
}

// -window and each of /s's surfaces alike.
TEST_F(WaylandWindowTest, AnOutputAtScaleTwoGetsABufferOfTwiceTheSize) {
  ASSERT_TRUE(sway_.Message("output HEADLESS-1 scale 2"));
  // The 640×360 output shows a 320×180 logical window. A buffer of that
  // logical size, scaled up, repeats each pixel in pairs; ours, twice the
  // size, differs from its neighbour all over the picture.
  auto differingShare = [](const frames::RgbaImage& shot) {
    long pairs = 0, differing = 0;
    for (int y = 0; y < shot.height; y += 2) {
      for (int x = 0; x + 1 < shot.width; x += 2) {
        const uint8_t* a = shot.At(x, y);
        const uint8_t* b = shot.At(x + 1, y);
        differing += (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) > 6;
        ++pairs;
      }
    }
    return pairs ? static_cast<double>(differing) / static_cast<double>(pairs) : 0.0;
  };
  for (const char* mode : {"-window", "/s"}) {
    SCOPED_TRACE(mode);
    Program program(SessionEnvironment(sway_), {mode}, scratch_.File("stderr"));
    // The first frames may come before the window learns its output's scale.
    frames::RgbaImage shot;
    WaitFor([&] {
      shot = ShotWhenLit(std::string("scale-2") + (mode[0] == '/' ? "-saver" : "-window"), kLit, 640);
      return shot.width == 640 && differingShare(shot) > 0.05;
    });
    ASSERT_EQ(shot.width, 640);
    EXPECT_GT(differingShare(shot), 0.05);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Errors();
  }
}

// /s on a compositor: a full-screen surface that shows the kaleidoscope and
// ends on a key with status 0, as the close policy has it. On sway it is an
// overlay-layer surface, no window of the tree.
TEST_F(WaylandWindowTest, SaverCoversTheOutputAndEndsOnAKey) {
  Program program(SessionEnvironment(sway_), {"/s"}, scratch_.File("stderr"));
  frames::RgbaImage shot = ShotWhenLit("saver", kLit, 640);
  ASSERT_EQ(shot.width, 640);
  // Both halves show the picture: the window covers the output.
  EXPECT_GT(LitShare(shot, 0, 0, 320, 360), kLit / 2);
  EXPECT_GT(LitShare(shot, 320, 0, 640, 360), kLit / 2);
  std::string tree;
  ASSERT_TRUE(sway_.Message("-t get_tree", &tree));
  EXPECT_EQ(tree.find("harbor-lights"), std::string::npos) << "a toplevel where layer-shell is offered";
  EXPECT_TRUE(program.Running()) << program.Errors();
  EXPECT_EQ(PressUntilEnded(sway_, program, "wtype -s 300 -k space"), 0) << program.Errors();
  EXPECT_EQ(program.Errors(), "");
}

// A second /s in the session says so in one line and leaves, status 0; the
// first goes on drawing and still ends on a key.
TEST_F(WaylandWindowTest, ASecondSaverLeavesTheFirstAlone) {
  Program first(SessionEnvironment(sway_), {"/s"}, scratch_.File("stderr"));
  ShotWhenLit("first-saver", kLit, 640);
  ASSERT_TRUE(first.Running()) << first.Errors();
  Program second(SessionEnvironment(sway_), {"/s"}, scratch_.File("stderr-second"));
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(second.Errors(), "harbor-lights: a saver already runs in this Wayland session\n");
  EXPECT_TRUE(first.Running()) << first.Errors();
  EXPECT_EQ(PressUntilEnded(sway_, first, "wtype -s 300 -k space"), 0) << first.Errors();
}

// The README's sway line, as a user copies it, with short timeouts and a
// stand-in locker that writes down when it ran and whether a saver held the
// session then: the idle daemon starts the saver, and the locker still comes
// on time, over the running saver (an idle daemon that waited for the saver
// would never run it while nobody touches a key).
TEST_F(WaylandWindowTest, TheReadmesIdleLineStartsTheSaverAndLocksOnTime) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("swayidle flock"), "swayidle and flock");
  const std::string readme = ReadFile(testing_support::SourcePath("README.md"));
  const size_t at = readme.find("exec swayidle ");
  ASSERT_NE(at, std::string::npos) << "the README gives no swayidle line";
  std::string line = readme.substr(at, readme.find('\n', at) - at);
  constexpr int kSaverAfter = 2, kLockAfter = 7;
  const std::string lockerLog = scratch_.File("locker.log");
  const std::string sessionLock = sway_.RuntimeFolder() + "/harbor-lights-saver.wayland-1.lock";
  ASSERT_TRUE(scratch_.Write("locker", "#!/bin/sh\n"
                                       "if flock -n '" + sessionLock + "' true; then held=no; else held=yes; fi\n"
                                       "echo \"$(date +%s.%N) $held\" >> '" + lockerLog + "'\n"));
  ASSERT_EQ(chmod(scratch_.File("locker").c_str(), 0755), 0);
  const struct {
    std::string from, to;
  } substitutions[] = {
      {"timeout 300 ", "timeout " + std::to_string(kSaverAfter) + " "},
      {"timeout 600 ", "timeout " + std::to_string(kLockAfter) + " "},
      {"'harbor-lights ", "'" HL_PROGRAM " "},
      {"'swaylock -f'", "'" + scratch_.File("locker") + "'"},
  };
  for (const auto& sub : substitutions) {
    const size_t found = line.find(sub.from);
    ASSERT_NE(found, std::string::npos) << sub.from << " is not in the README's line: " << line;
    line.replace(found, sub.from.size(), sub.to);
  }
  SCOPED_TRACE(line);

  std::vector<std::string> environment = SessionEnvironment(sway_);
  environment.push_back("HOME=" + scratch_.Path());
  // The locker's clock: the calendar's.
  const double start = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The line begins with sway's exec; the shell's does the same.
  const pid_t idle = testing_support::SpawnProgram("/bin/sh", {"-c", line}, environment, scratch_.File("idle.log"));
  ASSERT_GT(idle, 0);
  const frames::RgbaImage shot = ShotWhenLit("idle-saver", kLit, 640);
  EXPECT_GT(LitShare(shot, 0, 0, shot.width, shot.height), kLit) << "the idle daemon started no saver";
  const bool locked = WaitFor([&] { return !ReadFile(lockerLog).empty(); }, kLockAfter + 20);
  // NOTE: a daemon blocked waiting for a command does not read its signals;
  // the saver it started ends with the compositor.
  kill(idle, SIGKILL);
  waitpid(idle, nullptr, 0);
  ASSERT_TRUE(locked) << "the locker never ran: " << ReadFile(scratch_.File("idle.log"));
  double ranAt = 0;
  std::string held;
  std::istringstream(ReadFile(lockerLog)) >> ranAt >> held;
  // On time: the daemon's own timer, with room for a loaded machine, not the
  // saver's whole run.
  EXPECT_GE(ranAt - start, kLockAfter - 0.5);
  EXPECT_LE(ranAt - start, kLockAfter + 6);
  EXPECT_EQ(held, "yes") << "the saver was not running when the locker came";
}

// Every quarter of a screenshot shows the picture: a kaleidoscope fills it.
void ExpectFilled(const frames::RgbaImage& shot, const std::string& what) {
  const int w = shot.width / 2, h = shot.height / 2;
  for (int qx = 0; qx < 2; ++qx) {
    for (int qy = 0; qy < 2; ++qy) {
      EXPECT_GT(LitShare(shot, qx * w, qy * h, qx * w + w, qy * h + h), kLit / 2)
          << what << ", quarter " << qx << "," << qy;
    }
  }
}

// /s covers every output with a surface of its own, each with a whole
// kaleidoscope; an output added while it runs gets its surface too, and the
// saver still ends on a key. One output alone is drawn straight into its
// surface, several through one drawing of the layout: an output added moves
// the saver from the first way to the second, or adds to the second.
TEST_F(WaylandWindowTest, SaverCoversEveryOutputAndOneAddedLater) {
  struct Case {
    const char* name;
    int outputsAtStart;
  };
  const Case cases[] = {{"one output at the start", 1}, {"two outputs at the start", 2}};
  int outputs = 1;  // sway's, shared by the cases
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (outputs < c.outputsAtStart) {
      ASSERT_TRUE(sway_.Message("create_output"));
      ++outputs;
      const std::string name = "HEADLESS-" + std::to_string(outputs);
      ASSERT_TRUE(sway_.Message("output " + name + " mode 800x450 pos " + std::to_string(640 + 800 * (outputs - 2)) +
                                " 0"));
    }
    Program program(SessionEnvironment(sway_), {"/s"}, scratch_.File("stderr"));
    for (int k = 1; k <= outputs; ++k) {
      const std::string name = "HEADLESS-" + std::to_string(k);
      ExpectFilled(ShotWhenLit("saver-" + name, kLit, 0, name), name);
    }
    ASSERT_TRUE(sway_.Message("create_output"));
    ++outputs;
    const std::string added = "HEADLESS-" + std::to_string(outputs);
    ASSERT_TRUE(sway_.Message("output " + added + " mode 640x360 pos 0 450"));
    ExpectFilled(ShotWhenLit("saver-added-" + added, kLit, 640, added), "the output added");
    ExpectFilled(ShotWhenLit("saver-HEADLESS-1-after", kLit, 640, "HEADLESS-1"), "the first output, after");
    EXPECT_TRUE(program.Running()) << program.Errors();
    EXPECT_EQ(PressUntilEnded(sway_, program, "wtype -s 300 -k space"), 0) << program.Errors();
    EXPECT_EQ(program.Errors(), "");
  }
}

// The pointer, through a virtual pointer of ours: a button ends /s, and so
// does travel beyond the threshold (50 pixels) from where the pointer was
// first seen; travel within it does not. The first small step makes the
// pointer appear over the saver, which takes that place as its reference.
TEST_F(WaylandWindowTest, PointerEndsTheSaverAsThePolicySays) {
  struct Case {
    const char* name;
    const char* steps;
    bool ends;
  };
  const Case cases[] = {
      {"a button", "by 1 0 wait 100 click", true},
      {"travel within the threshold", "by 1 0 wait 100 by 30 0 wait 100 by 0 -30", false},
      {"travel beyond the threshold", "by 1 0 wait 100 by 30 0 wait 100 by 30 0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(SessionEnvironment(sway_), {"/s"}, scratch_.File("stderr"));
    ShotWhenLit("before-pointer", kLit, 640);
    const std::string pointer = std::string(HL_VIRTUAL_POINTER) + " -s 300 " + c.steps;
    if (c.ends) {
      // Like wtype's keyboard, the pointer exists only while it runs: moved
      // again when the program missed it.
      EXPECT_EQ(PressUntilEnded(sway_, program, pointer), 0) << program.Errors();
    } else {
      ASSERT_EQ(sway_.Run(pointer), 0) << pointer;
      // The steps have reached the compositor (the pointer waits for its
      // answers), and a close would follow at once: a pause lets it show.
      Pause(500);
      EXPECT_TRUE(program.Running()) << program.Errors();
      EXPECT_EQ(PressUntilEnded(sway_, program, "wtype -s 300 -k space"), 0) << program.Errors();
    }
    EXPECT_EQ(program.Errors(), "");
  }
}

// Losing the keyboard after having had it ends /s, as losing activation
// does: wtype's keyboard comes, presses no key (a modifier changes state
// only), and goes. The protocol log shows that no key came.
TEST_F(WaylandWindowTest, LosingTheKeyboardEndsTheSaver) {
  std::vector<std::string> environment = SessionEnvironment(sway_);
  environment.push_back("WAYLAND_DEBUG=1");
  Program program(environment, {"/s"}, scratch_.File("stderr"));
  ShotWhenLit("before-focus-loss", kLit, 640);
  EXPECT_EQ(PressUntilEnded(sway_, program, "wtype -s 300 -M shift -m shift"), 0);
  const std::string log = program.Errors();
  EXPECT_NE(log.find("wl_keyboard@"), std::string::npos) << "no keyboard ever came";
  EXPECT_NE(log.find(".leave("), std::string::npos);
  EXPECT_EQ(log.find(".key("), std::string::npos) << "a key, not the focus loss, ended it";
}

// Over the saver the cursor is hidden: when the pointer enters a surface of
// ours, the program answers that enter's serial with no cursor image.
TEST_F(WaylandWindowTest, TheCursorIsHiddenOverTheSaver) {
  std::vector<std::string> environment = SessionEnvironment(sway_);
  environment.push_back("WAYLAND_DEBUG=1");
  Program program(environment, {"/s"}, scratch_.File("stderr"));
  ShotWhenLit("before-cursor", kLit, 640);
  auto hidden = [&] {
    const std::string log = program.Errors();
    const size_t pointer = log.find("wl_pointer@");
    const size_t enter = pointer == std::string::npos ? pointer : log.find(".enter(", pointer);
    if (enter == std::string::npos) return false;
    const std::string serial = log.substr(enter + 7, log.find(',', enter) - enter - 7);
    return log.find(".set_cursor(" + serial + ", nil, 0, 0)", enter) != std::string::npos;
  };
  // The pointer is moved again when the program missed it (see PressUntilEnded).
  for (int attempt = 0; attempt < 5 && !hidden(); ++attempt) {
    ASSERT_EQ(sway_.Run(std::string(HL_VIRTUAL_POINTER) + " -s 300 by 1 0"), 0);
    WaitFor(hidden, 5);
  }
  EXPECT_TRUE(hidden()) << program.Errors().substr(0, 4000);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
}

// Weston offers no layer-shell: /s there is an xdg toplevel full screen on
// each output, that the compositor shows and asks frames of, and that ends
// cleanly. Weston runs as root, headless, on a socket of its own.
TEST(WestonTest, SaverIsAFullScreenWindowWithoutLayerShell) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("weston"), "weston");
  ScratchFolder runtime("weston");
  ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
  const pid_t weston = fork();
  if (weston == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    const std::string folder = "XDG_RUNTIME_DIR=" + runtime.Path();
    execlp("env", "env", "-i", "PATH=/usr/bin:/bin", folder.c_str(), "weston", "--backend=headless-backend.so",
           "--socket=wayland-w", "--width=640", "--height=360", "--idle-time=0", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([&] { return access(runtime.File("wayland-w").c_str(), F_OK) == 0; }));
  {
    // The protocol log on standard error shows what was asked and answered.
    Program program({"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY=wayland-w",
                     "WAYLAND_DEBUG=1"},
                    {"/s"}, runtime.File("stderr"));
    // A frame callback answered after the full-screen request: the
    // compositor shows the window and asks for more.
    EXPECT_TRUE(WaitFor([&] {
      const std::string log = program.Errors();
      const auto fullscreen = log.find(".set_fullscreen(");
      return fullscreen != std::string::npos && log.find("wl_callback@", fullscreen) != std::string::npos &&
             log.find(".done(", log.find("wl_callback@", fullscreen)) != std::string::npos;
    })) << program.Errors().substr(0, 4000);
    EXPECT_TRUE(program.Running());
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
  }
  kill(weston, SIGTERM);
  waitpid(weston, nullptr, 0);
}

// A compositor that rejects a request with a protocol error ends the run with
// one line naming the error and the object, status 1, and no hang. Ours
// refuses the first bind of wl_compositor.
TEST(ProtocolErrorTest, ARejectedRequestEndsTheRunWithOneLine) {
  ScratchFolder runtime("protocol-error");
  ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
  const pid_t compositor = fork();
  if (compositor == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    execl(HL_REFUSING_COMPOSITOR, HL_REFUSING_COMPOSITOR, "wayland-err", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([&] { return access(runtime.File("wayland-err").c_str(), F_OK) == 0; }));
  for (const char* mode : {"/s", "-window"}) {
    SCOPED_TRACE(mode);
    Program program({"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY=wayland-err"},
                    {mode}, runtime.File("stderr"));
    // The deadline only bounds a hang.
    EXPECT_EQ(program.Wait(), 1);
    const std::string errors = program.Errors();
    EXPECT_EQ(errors.rfind("harbor-lights: Wayland: protocol error 7 on wl_compositor ", 0), 0u) << errors;
    EXPECT_NE(errors.find(": refused, as the test asks\n"), std::string::npos) << "the compositor's words";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
  kill(compositor, SIGTERM);
  waitpid(compositor, nullptr, 0);
}

// Which window system a run takes, seen from the one line it prints when
// that system is not there.
TEST(WindowSystemChoiceTest, TheSessionOrTheOptionChooses) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {"a Wayland session", {"WAYLAND_DISPLAY=no-such-compositor"}, {"-window"},
       "harbor-lights: Wayland: cannot connect to the compositor \"no-such-compositor\""},
      {"an X11 session", {"DISPLAY=:987654"}, {"-window"}, "harbor-lights: X11: cannot open display \":987654\""},
      {"--x11 in a Wayland session", {"WAYLAND_DISPLAY=no-such-compositor", "DISPLAY=:987654"}, {"-window", "--x11"},
       "harbor-lights: X11: cannot open display \":987654\""},
      {"--wayland in an X11 session", {"DISPLAY=:987654"}, {"/s", "--wayland"},
       "harbor-lights: Wayland: cannot connect to the compositor \"wayland-0\""},
      {"-root stays on X11", {"WAYLAND_DISPLAY=no-such-compositor", "DISPLAY=:987654"}, {"-root"},
       "harbor-lights: X11: cannot open display \":987654\""},
  };
  ScratchFolder scratch("choice");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> environment = c.environment;
    environment.push_back("PATH=/usr/bin:/bin");
    environment.push_back("XDG_RUNTIME_DIR=" + scratch.Path());
    Program program(environment, c.args, scratch.File("stderr"));
    EXPECT_EQ(program.Wait(), 1);
    const std::string errors = program.Errors();
    EXPECT_EQ(errors.rfind(c.line, 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

TEST(WindowSystemChoiceTest, WaylandDoesNotGoWithTheDaemonsXWindows) {
  ScratchFolder scratch("choice");
  Program program({"PATH=/usr/bin:/bin"}, {"-root", "--wayland"}, scratch.File("stderr"));
  EXPECT_EQ(program.Wait(), 2);
  EXPECT_EQ(program.Errors(), "harbor-lights: -root draws on an X window: --wayland does not go with it\n");
}

}  // namespace
