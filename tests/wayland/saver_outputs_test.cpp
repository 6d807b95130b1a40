// /s on the desktops' own compositors, each started headless by the test on
// a private runtime folder and session bus. GNOME's Mutter has no
// layer-shell: the saver asks one xdg toplevel per monitor, full screen on
// that monitor, and the protocol log shows Mutter configuring each at its
// monitor's size with the full-screen state and showing it on that monitor;
// the frames it hands Mutter (its own read-back, HL_WAYLAND_READBACK: Mutter
// alone takes no screenshots) show a whole kaleidoscope centred on each
// monitor; a monitor unplugged takes its window away and one plugged in gets
// one; keys, buttons and pointer travel made through Mutter's remote-desktop
// interface end it, on whichever of its windows they reach, while the
// keyboard passing from one of its windows to another does not, and it takes
// the keyboard from the application that had it. KDE's KWin has layer-shell: its screenshots show a whole kaleidoscope
// centred on each output.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// Deadlines for conditions that are polled; passing one means the thing did
// not happen, not that it was slow.
constexpr double kDeadline = 40;

using testing_support::LitShare;
using testing_support::Pause;
using testing_support::ReadFile;

bool WaitFor(const std::function<bool()>& condition, double seconds = kDeadline) {
  return testing_support::WaitFor(condition, seconds);
}

int RunCommand(const std::string& command) { return testing_support::RunCommand(command).status; }

// The program with the compositor's client environment; standard error (the
// protocol log, with WAYLAND_DEBUG) to a file.
class Program : public testing_support::ProgramProcess {
 public:
  Program(std::vector<std::string> environment, const std::vector<std::string>& args, const std::string& errorFile)
      : ProgramProcess(HL_PROGRAM, args, Environment(std::move(environment), errorFile), errorFile, kDeadline) {}

 private:
  static std::vector<std::string> Environment(std::vector<std::string> environment, const std::string& errorFile) {
    environment.push_back("PATH=/usr/bin:/bin");
    environment.push_back("HOME=" + errorFile + ".home");
    return environment;
  }
};

// What the protocol log says of the saver's toplevels: for each, the output
// it asked to be full screen on, the sizes and state counts Mutter
// configured it with, the outputs its surface entered, and whether Mutter
// answered a frame callback of it.
struct Toplevel {
  std::string surface, output;
  std::vector<std::pair<std::string, size_t>> configures;  // "1280x720", number of states
  std::set<std::string> entered;
  bool frameDone = false;
};

struct ProtocolLog {
  std::map<std::string, std::string> outputSizes;  // wl_output@N → "WxH" of its current mode
  std::map<std::string, Toplevel> toplevels;       // xdg_toplevel@N → (those not destroyed)
  std::vector<Toplevel> destroyed;                 // in the order the program destroyed them

  explicit ProtocolLog(const std::string& log) {
    static const std::regex mode(R"((wl_output@\d+)\.mode\((\d+), (\d+), (\d+), )");
    static const std::regex xdgSurface(R"(get_xdg_surface\(new id (xdg_surface@\d+), (wl_surface@\d+)\))");
    static const std::regex toplevel(R"((xdg_surface@\d+)\.get_toplevel\(new id (xdg_toplevel@\d+)\))");
    static const std::regex fullscreen(R"((xdg_toplevel@\d+)\.set_fullscreen\((wl_output@\d+|nil)\))");
    static const std::regex configure(R"((xdg_toplevel@\d+)\.configure\((\d+), (\d+), array\[(\d+)\]\))");
    static const std::regex enter(R"((wl_surface@\d+)\.enter\((wl_output@\d+)\))");
    static const std::regex frame(R"((wl_surface@\d+)\.frame\(new id (wl_callback@\d+)\))");
    static const std::regex done(R"((wl_callback@\d+)\.done\()");
    static const std::regex destroy(R"(-> (xdg_toplevel@\d+)\.destroy\(\))");
    std::map<std::string, std::string> surfaceOfShell, surfaceOfCallback;
    std::istringstream lines(log);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
      // Events for objects already destroyed are logged as discarded.
      if (line.find("discarded") != std::string::npos) continue;
      if (std::regex_search(line, m, mode) && (std::stoi(m[2]) & 1)) {  // WL_OUTPUT_MODE_CURRENT
        outputSizes[m[1]] = m[3].str() + "x" + m[4].str();
      } else if (std::regex_search(line, m, xdgSurface)) {
        surfaceOfShell[m[1]] = m[2];
      } else if (std::regex_search(line, m, toplevel)) {
        // Ids are reused once an object is gone: a new record.
        toplevels[m[2]] = Toplevel{};
        toplevels[m[2]].surface = surfaceOfShell[m[1]];
      } else if (std::regex_search(line, m, destroy)) {
        if (toplevels.count(m[1])) {
          destroyed.push_back(toplevels[m[1]]);
          toplevels.erase(m[1]);
        }
      } else if (std::regex_search(line, m, fullscreen) && toplevels.count(m[1])) {
        toplevels[m[1]].output = m[2];
      } else if (std::regex_search(line, m, configure) && toplevels.count(m[1])) {
        toplevels[m[1]].configures.push_back({m[2].str() + "x" + m[3].str(), std::stoul(m[4]) / 4});
      } else if (std::regex_search(line, m, enter)) {
        for (auto& [id, t] : toplevels) {
          if (t.surface == m[1]) t.entered.insert(m[2]);
        }
      } else if (std::regex_search(line, m, frame)) {
        surfaceOfCallback[m[2]] = m[1];
      } else if (std::regex_search(line, m, done)) {
        // Object ids are reused once deleted: the callback's latest surface.
        for (auto& [id, t] : toplevels) {
          if (t.surface == surfaceOfCallback[m[1]]) t.frameDone = true;
        }
      }
    }
  }
};

// The share of lit pixels that tells a kaleidoscope from an empty output; the
// animation has dim phases, so far less than half may be bright.
constexpr double kLit = 0.1;


// A whole kaleidoscope centred on the image: lit, and the vertical line
// through the centre a mirror line (as it is of every kaleidoscope), while a
// line a tenth of the width beside it is none, which shows the centre is where
// it must be. What was measured goes to `why`.
bool CentredKaleidoscope(const frames::RgbaImage& image, std::string* why) {
  constexpr double kTolerance = 10.0;  // mean of 0…255
  const double lit = LitShare(image);
  const testing_support::Point centre = testing_support::ImageCentre(image);
  const double radius = image.height / 2.0 - 2;
  const double centred = testing_support::ReflectionError(image, centre, radius, 270.0);
  const double beside =
      testing_support::ReflectionError(image, {centre.x + image.width / 10.0, centre.y}, radius, 270.0);
  *why = "lit " + std::to_string(lit) + ", mirror error about the centre " + std::to_string(centred) +
         ", beside it " + std::to_string(beside);
  return lit > kLit && centred < kTolerance && beside > 2 * kTolerance;
}

// A binary PPM (P6, 255) as an image; false for anything else.
bool ReadPpm(const std::string& path, frames::RgbaImage* image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 || width <= 0 ||
      height <= 0) {
    return false;
  }
  in.get();  // the one white space before the pixels
  std::vector<char> rgb(static_cast<size_t>(width) * height * 3);
  if (!in.read(rgb.data(), static_cast<std::streamsize>(rgb.size()))) return false;
  image->width = width;
  image->height = height;
  image->pixels.assign(static_cast<size_t>(width) * height * 4, 255);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    for (int c = 0; c < 3; ++c) image->pixels[i * 4 + c] = static_cast<uint8_t>(rgb[i * 3 + c]);
  }
  return true;
}

class MutterSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(MutterServer::Available(), "mutter, dbus-daemon and python3-dbus");
    ASSERT_TRUE(mutter_.Start({"1280x720", "800x600"})) << ReadFile(mutter_.LogFile());
  }

  std::vector<std::string> Environment(bool protocolLog) const {
    std::vector<std::string> environment = mutter_.ClientEnvironment();
    if (protocolLog) environment.push_back("WAYLAND_DEBUG=client");
    return environment;
  }

  // Waits until both toplevels are configured, shown on their monitor and
  // drawn (a frame callback answered); the log as it then is.
  ProtocolLog WaitUntilShown(Program& program) {
    ProtocolLog log("");
    WaitFor([&] {
      log = ProtocolLog(program.Errors());
      if (log.toplevels.size() != 2) return false;
      for (const auto& [id, t] : log.toplevels) {
        if (t.entered.empty() || !t.frameDone) return false;
      }
      return true;
    });
    return log;
  }

  ScratchFolder scratch_{"mutter-saver"};
  MutterServer mutter_;
};

TEST_F(MutterSaverTest, EachMonitorGetsAFullScreenToplevelOfItsSizeShownThere) {
  Program program(Environment(true), {"/s"}, scratch_.File("stderr"));
  const ProtocolLog log = WaitUntilShown(program);
  ASSERT_EQ(log.outputSizes.size(), 2u) << program.Errors().substr(0, 4000);
  ASSERT_EQ(log.toplevels.size(), 2u) << "one toplevel per monitor";
  std::set<std::string> sizes, outputs;
  for (const auto& [id, t] : log.toplevels) {
    SCOPED_TRACE(id + " on " + t.output);
    ASSERT_NE(t.output, "nil") << "full screen on no monitor in particular";
    ASSERT_EQ(log.outputSizes.count(t.output), 1u);
    const std::string size = log.outputSizes.at(t.output);
    outputs.insert(t.output);
    sizes.insert(size);
    // Every configure is the monitor's size with at least one state (the
    // full-screen one: Mutter configures a toplevel that is not full screen
    // with no state, at 0×0 for it to choose); the active one has two.
    ASSERT_FALSE(t.configures.empty());
    for (const auto& [configured, states] : t.configures) {
      EXPECT_EQ(configured, size);
      EXPECT_GE(states, 1u);
    }
    EXPECT_EQ(t.entered, std::set<std::string>{t.output}) << "shown on another monitor than its own";
    EXPECT_TRUE(t.frameDone) << "Mutter never asked it for a frame: not shown";
  }
  EXPECT_EQ(outputs.size(), 2u) << "both toplevels on one monitor";
  EXPECT_EQ(sizes, (std::set<std::string>{"1280x720", "800x600"}));
  EXPECT_TRUE(program.Running()) << program.Errors().substr(0, 4000);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
}

// What the saver hands Mutter for each monitor, read back by the program
// itself: a whole kaleidoscope centred on that monitor, at its size.
TEST_F(MutterSaverTest, EachMonitorIsHandedAWholeKaleidoscopeCentredOnIt) {
  ScratchFolder frames("mutter-frames");
  std::vector<std::string> environment = Environment(false);
  environment.push_back("HL_WAYLAND_READBACK=" + frames.Path());
  Program program(environment, {"/s"}, scratch_.File("stderr"));
  const struct {
    const char* file;  // named after the monitor's place
    int width, height;
  } monitors[] = {{"output-0-0", 1280, 720}, {"output-1280-0", 800, 600}};
  for (const auto& monitor : monitors) {
    SCOPED_TRACE(monitor.file);
    frames::RgbaImage frame;
    std::string why = "no frame";
    const bool seen = WaitFor([&] {
      return ReadPpm(frames.File(std::string(monitor.file) + ".ppm"), &frame) && CentredKaleidoscope(frame, &why);
    });
    if (!seen || ::testing::Test::HasFailure()) {
      std::string error;
      frames::WritePng(HL_TEST_ARTIFACTS "/mutter-saver-" + std::string(monitor.file) + ".png", frame, &error);
    }
    ASSERT_TRUE(seen) << why << "; kept as test-artifacts/mutter-saver-" << monitor.file << ".png\n"
                      << program.Errors();
    EXPECT_EQ(frame.width, monitor.width);
    EXPECT_EQ(frame.height, monitor.height);
  }
  EXPECT_TRUE(program.Running()) << program.Errors();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(program.Errors(), "");
}

// With a keyboard there from the start, Mutter gives it to each window of
// the saver as it maps, the second taking it from the first: focus passing
// between the saver's own windows is no loss of it, and the saver goes on.
TEST_F(MutterSaverTest, TheKeyboardPassingBetweenItsWindowsDoesNotEndIt) {
  // The remote-desktop keyboard, held for the whole test (its first key goes
  // to no window of ours: none is mapped yet).
  std::thread keyboard([&] { mutter_.Input("key 42 sleep 6000"); });
  Pause(1000);
  Program program(Environment(true), {"/s"}, scratch_.File("stderr"));
  const ProtocolLog shown = WaitUntilShown(program);
  ASSERT_EQ(shown.toplevels.size(), 2u);
  Pause(1500);
  const std::string log = program.Errors();
  size_t enters = 0;
  for (size_t at = log.find("wl_keyboard@"); at != std::string::npos; at = log.find("wl_keyboard@", at + 1)) {
    enters += log.compare(log.find('.', at), 7, ".enter(") == 0;
  }
  EXPECT_TRUE(program.Running()) << "ended while its windows were mapped";
  EXPECT_GE(enters, 2u) << "the keyboard never passed between its windows: the case shows nothing";
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  keyboard.join();
}

// Started while another application has the keyboard (as the idle watcher
// starts it), the saver takes the keyboard from it: a key ends the saver, and
// the application, which never saw the key, goes on.
TEST_F(MutterSaverTest, ItTakesTheKeyboardFromTheFocusedApplication) {
  std::thread keyboard([&] { mutter_.Input("key 42 sleep 8000"); });
  Pause(1000);
  Program application(Environment(true), {"-window"}, scratch_.File("stderr-window"));
  ASSERT_TRUE(WaitFor([&] { return application.Errors().find("wl_keyboard@") != std::string::npos &&
                                   application.Errors().find(".enter(") != std::string::npos; }))
      << "the application never had the keyboard";
  Program saver(Environment(true), {"/s"}, scratch_.File("stderr"));
  ASSERT_EQ(WaitUntilShown(saver).toplevels.size(), 2u);
  int status = -1;
  for (int attempt = 0; attempt < 4 && status == -1; ++attempt) {
    ASSERT_TRUE(mutter_.Input("key 57"));
    status = saver.Wait(3);
  }
  EXPECT_EQ(status, 0) << "the key did not reach the saver";
  EXPECT_TRUE(application.Running());
  EXPECT_EQ(application.Errors().find(".key("), std::string::npos) << "the key reached the application";
  application.Signal(SIGTERM);
  EXPECT_EQ(application.Wait(), 0);
  keyboard.join();
}

// A monitor unplugged while the saver runs takes its window with it, and the
// saver goes on over the other; plugged in again, it gets a window of its
// own, full screen at its size, shown and drawn there.
TEST_F(MutterSaverTest, AMonitorUnpluggedLosesItsWindowAndOnePluggedInGetsOne) {
  Program program(Environment(true), {"/s"}, scratch_.File("stderr"));
  ASSERT_EQ(WaitUntilShown(program).toplevels.size(), 2u) << program.Errors().substr(0, 4000);

  ASSERT_TRUE(mutter_.EnableMonitors({MutterServer::MonitorName(0)}));
  ProtocolLog log("");
  EXPECT_TRUE(WaitFor([&] {
    log = ProtocolLog(program.Errors());
    return log.destroyed.size() == 1 && log.toplevels.size() == 1;
  })) << "the unplugged monitor's window stays";
  ASSERT_EQ(log.destroyed.size(), 1u);
  EXPECT_EQ(log.outputSizes[log.destroyed[0].output], "800x600") << "the wrong window went";
  ASSERT_EQ(log.toplevels.size(), 1u);
  EXPECT_EQ(log.outputSizes[log.toplevels.begin()->second.output], "1280x720");
  EXPECT_TRUE(program.Running()) << program.Errors().substr(0, 4000);

  ASSERT_TRUE(mutter_.EnableMonitors({MutterServer::MonitorName(0), MutterServer::MonitorName(1)}));
  log = WaitUntilShown(program);
  ASSERT_EQ(log.toplevels.size(), 2u) << "the monitor plugged in got no window";
  std::set<std::string> sizes;
  for (const auto& [id, t] : log.toplevels) {
    SCOPED_TRACE(id);
    sizes.insert(log.outputSizes[t.output]);
    ASSERT_FALSE(t.configures.empty());
    EXPECT_EQ(t.configures.back().first, log.outputSizes[t.output]);
    EXPECT_EQ(t.entered.count(t.output), 1u);
  }
  EXPECT_EQ(sizes, (std::set<std::string>{"1280x720", "800x600"}));
  EXPECT_TRUE(program.Running()) << program.Errors().substr(0, 4000);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
}

// The close policy through Mutter's own input. The keyboard's focus is on
// the toplevel mapped last (the second monitor's), the pointer starts over
// the first monitor's: a key and the pointer reach different windows of the
// saver, and the log says which. The first step of each makes the
// remote-desktop device appear (a key then is lost: the saver has not bound
// the keyboard yet).
TEST_F(MutterSaverTest, AKeyAButtonOrPointerTravelOnEitherWindowEndsTheSaver) {
  struct Case {
    const char* name;
    const char* steps;
    bool ends;
    const char* device;  // whose enter tells the window it reached
  };
  const Case cases[] = {
      {"a key", "key 42 sleep 600 key 57", true, "wl_keyboard"},
      {"a button", "motion 0 0 sleep 600 button 272", true, "wl_pointer"},
      {"travel beyond the threshold", "motion 0 0 sleep 600 motion 30 0 sleep 100 motion 30 0", true, "wl_pointer"},
      {"travel within the threshold", "motion 0 0 sleep 600 motion 30 0 sleep 100 motion -30 20", false, "wl_pointer"},
  };
  std::set<std::string> reached;  // the windows input reached, by their monitor's size
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(Environment(true), {"/s"}, scratch_.File("stderr"));
    const ProtocolLog shown = WaitUntilShown(program);
    ASSERT_EQ(shown.toplevels.size(), 2u) << program.Errors().substr(0, 4000);
    ASSERT_TRUE(program.Running()) << program.Errors().substr(0, 4000);
    if (c.ends) {
      // Sent again should the saver have been busy with its first frames
      // when the device appeared, as a user would press again.
      int status = -1;
      for (int attempt = 0; attempt < 4 && status == -1; ++attempt) {
        ASSERT_TRUE(mutter_.Input(c.steps)) << c.steps;
        status = program.Wait(5);
      }
      EXPECT_EQ(status, 0) << "not ended, or not cleanly";
    } else {
      ASSERT_TRUE(mutter_.Input(c.steps + std::string(" sleep 500")));
      EXPECT_TRUE(program.Running()) << "travel within the threshold ended it";
      // Over the saver the cursor is hidden: no cursor image for the enter.
      EXPECT_TRUE(std::regex_search(program.Errors(), std::regex(R"(-> wl_pointer@\d+\.set_cursor\(\d+, nil, 0, 0\))")))
          << "the cursor stays over the saver";
      program.Signal(SIGTERM);
      EXPECT_EQ(program.Wait(), 0);
    }
    const std::string log = program.Errors();
    std::smatch entered;
    const std::regex enter(std::string(c.device) + R"(@\d+\.enter\(\d+, (wl_surface@\d+))");
    ASSERT_TRUE(std::regex_search(log, entered, enter)) << c.device << " never came: the case shows nothing";
    for (const auto& [id, t] : shown.toplevels) {
      if (t.surface == entered[1]) reached.insert(shown.outputSizes.at(t.output));
    }
  }
  EXPECT_EQ(reached.size(), 2u) << "input reached only one of the two windows";
}

// KWin has layer-shell: /s there is an overlay surface per output, each
// showing a whole kaleidoscope centred on its output, in KWin's screenshots.
TEST(KwinSaverTest, EachOutputShowsAWholeKaleidoscopeCentredOnIt) {
  HL_REQUIRE_CAPABILITY(KwinServer::Available(), "kwin_wayland, dbus-daemon and python3-dbus with python3-pil");
  KwinServer kwin;
  ASSERT_TRUE(kwin.Start(640, 480, 2)) << ReadFile(kwin.LogFile());
  ScratchFolder scratch("kwin-saver");
  Program program(kwin.ClientEnvironment(), {"/s"}, scratch.File("stderr"));
  for (int index = 0; index < 2; ++index) {
    const std::string output = KwinServer::OutputName(index);
    SCOPED_TRACE(output);
    const std::string path = scratch.File(output + ".png");
    frames::RgbaImage shot;
    std::string why;
    // A bright frame: the pictures fade in and out.
    const bool seen = WaitFor([&] {
      std::string error;
      return kwin.Screenshot(output, path) && frames::ReadPng(path, &shot, &error) && CentredKaleidoscope(shot, &why);
    });
    RunCommand("cp '" + path + "' '" HL_TEST_ARTIFACTS "/kwin-saver-" + output + ".png' 2>/dev/null");
    ASSERT_TRUE(seen) << why << "; kept as test-artifacts/kwin-saver-" << output << ".png\n" << program.Errors();
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
  }
  EXPECT_TRUE(program.Running()) << program.Errors();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(program.Errors(), "");
}

}  // namespace
