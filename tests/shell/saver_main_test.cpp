// The program's start-up for the modes that need no window: what it says, its
// exit status, and that it leaves the settings alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/saver_main.h"
#include "shell/saver_settings.h"
#include "tests/shell/settings_test_support.h"
#include "tests/support/run_command.h"

namespace hl {
namespace {

struct ProgramRun {
  int status = -1;
  std::string errors;  // standard error, or standard output when asked for
};

// Runs the program with no display at all.
ProgramRun RunProgram(const testing_support::TempConfigHome& home, const std::string& switches,
                      bool readOutput = false, const std::string& program = HL_PROGRAM) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW HOME='" + home.Root() +
                              "' XDG_CONFIG_HOME='" + home.Root() + "' '" + program + "' " + switches +
                              (readOutput ? " 2>/dev/null" : " 2>&1 >/dev/null");
  const testing_support::CommandResult result = testing_support::RunCommand(command);
  return {result.status, result.output};
}

TEST(SaverMain, ModesWithoutAWindowEndQuietlyAndWriteNothing) {
  struct Case {
    const char* switches;
    int status;
    bool oneLine;  // a line on standard error, else silence
  };
  const Case cases[] = {
      {"/a 42", 0, false},  // no password service here: nothing happens
      {"-A:42", 0, false},
      {"/x", 0, true},      // unrecognised: nothing runs, and the program says so
      {"/?", 0, true},
      {"-H", 0, true},
      {"/", 0, true},
      {"-", 0, true},
      {"/p", 0, true},      // a preview of no window
      {"/c", 1, true},      // the dialog needs a display
      {"/c 0", 1, true},
      {"", 1, true},        // nothing after the program: the dialog
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    testing_support::TempConfigHome home;
    const ProgramRun run = RunProgram(home, c.switches);
    EXPECT_EQ(run.status, c.status);
    if (c.oneLine) {
      ASSERT_FALSE(run.errors.empty());
      EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    } else {
      EXPECT_EQ(run.errors, "");
    }
    EXPECT_NE(access(home.Folder().c_str(), F_OK), 0) << "nothing may be created";
  }
}

TEST(SaverMain, HelpFormsPrintTheUsageOnStandardOutput) {
  for (const char* switches : {"-h", "-help", "--help", "-root --help"}) {
    SCOPED_TRACE(switches);
    testing_support::TempConfigHome home;
    const ProgramRun run = RunProgram(home, switches, /*readOutput=*/true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors.rfind("Usage: harbor-lights", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("The command line wins"), std::string::npos) << "the settings rule is said";
  }
}

// A window mode loads the program's X11 module from beside it. A copy of the
// program without it, or with another library under its name, says so in one
// line and ends with status 1; with it, the mode goes on to the display.
TEST(SaverMain, AWindowModeSaysWhenItsModuleIsMissingOrForeign) {
  const struct {
    const char* placed;  // the file put beside the copy under the module's name
    const char* said;
  } cases[] = {
      {nullptr, "X11: cannot load harbor-lights-x11.so: not found\n"},
      {HL_GTK_MODULE, "harbor-lights-x11.so is not this program's module\n"},
      {HL_X11_MODULE, "harbor-lights: X11: cannot open a display: DISPLAY is not set; run it in an X session"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placed ? c.placed : "no module");
    testing_support::TempConfigHome home;
    const std::filesystem::path folder = home.Root() + "/copy";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(HL_PROGRAM, folder / "harbor-lights");
    if (c.placed) std::filesystem::copy_file(c.placed, folder / "harbor-lights-x11.so");
    const ProgramRun run = RunProgram(home, "-window", false, (folder / "harbor-lights").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_EQ(run.errors.rfind("harbor-lights: ", 0), 0u) << run.errors;
  }
}

// Without a display each mode that needs one says which display it tried,
// where that came from and what to do, in one line naming the program.
TEST(SaverMain, NoDisplayIsOneLineSayingWhatToDo) {
  const struct {
    const char* display;  // nullptr: DISPLAY unset
    const char* switches;
    const char* said;
  } cases[] = {
      {nullptr, "-window", "X11: cannot open a display: DISPLAY is not set; run it in an X session or set DISPLAY"},
      {nullptr, "/s", "X11: cannot open a display: DISPLAY is not set"},
      {nullptr, "/c", "GTK: cannot open a display: DISPLAY is not set"},
      {"", "-root", "X11: cannot open a display: DISPLAY is not set"},
      // A display number no server of a test machine has.
      {":64999", "-window", "X11: cannot open display \":64999\" (from DISPLAY): no X server answers there"},
      {":64999", "/c", "GTK: cannot open display \":64999\" (from DISPLAY)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " " + c.switches);
    testing_support::TempConfigHome home;
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW ") +
                                (c.display ? std::string("DISPLAY='") + c.display + "' " : "") + "HOME='" +
                                home.Root() + "' XDG_CONFIG_HOME='" + home.Root() + "' '" + HL_PROGRAM + "' " +
                                c.switches + " 2>&1 >/dev/null";
    const testing_support::CommandResult run = testing_support::RunCommand(command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind(std::string("harbor-lights: ") + c.said, 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
  }
}

// Refused before anything opens a display or a folder: one line naming what
// was typed, status 2.
TEST(SaverMain, BadOptionsAreOneLineAndStatusTwo) {
  const struct {
    const char* switches;
    const char* echoed;
  } cases[] = {
      {"-window -geometryx 640x360", "-geometryx"},
      {"-root -foo", "-foo"},
      {"-fps -x", "-x"},
      {"-window-id 0x99999 /s", "/s"},
      {"-root -geometry 640x360", "-geometry"},
      {"-window -geometry 640x", "640x"},
      {"-window -delay fast", "fast"},
      {"--render frames --fps 5000", "5000"},
      {"--render frames --seconds 100000 --fps 1000", "1000000"},
      {"--render frames --size 20000x20", "20000x20"},
      {"--overwrite", "--overwrite"},
      {"--render frames --pictures ''", "--pictures"},
      // -fps is the overlay, --fps a render's frame rate: a message for one
      // given as the other says which is which.
      {"--render frames -fps 5", "a render's frame rate is --fps F"},
      {"-window --fps", "the frame-rate overlay is -fps (one dash)"},
      {"-window --fps 5", "the frame-rate overlay is -fps (one dash)"},
      {"--render frames --seed", "--seed needs a value (see --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    testing_support::TempConfigHome home;
    const ProgramRun run = RunProgram(home, c.switches);
    EXPECT_EQ(run.status, 2);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_NE(run.errors.find(c.echoed), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.rfind("harbor-lights: ", 0), 0u) << run.errors;
    EXPECT_NE(access(home.Folder().c_str(), F_OK), 0) << "nothing may be created";
    EXPECT_NE(access("frames", F_OK), 0) << "no render folder made";
  }
}

TEST(SettingOverrides, TheCommandLineWinsInBothDirectionsElseTheFile) {
  const struct {
    uint32_t fileMirrors;
    Choice option;
    uint32_t mirrors;
    const char* fileFolder;
    const char* optionFolder;
    const char* folder;
  } cases[] = {
      {1, Choice::Unset, 1, "", "", ""},
      {0, Choice::Unset, 0, "/file", "", "/file"},
      {0, Choice::On, 1, "/file", "/option", "/option"},
      {1, Choice::Off, 0, "", "/option", "/option"},
      {0, Choice::Off, 0, "/file", "", "/file"},
      {1, Choice::On, 1, "", "", ""},
  };
  for (const auto& c : cases) {
    SaverSettings settings;
    settings.useMirrors = c.fileMirrors;
    settings.pictureFolder = c.fileFolder;
    SettingOverrides overrides;
    overrides.mirrors = c.option;
    overrides.pictureFolder = c.optionFolder;
    ApplySettingOverrides(overrides, settings);
    EXPECT_EQ(settings.useMirrors, c.mirrors) << c.fileMirrors << " " << static_cast<int>(c.option);
    EXPECT_EQ(settings.pictureFolder, c.folder) << c.fileFolder << " " << c.optionFolder;
  }
}

}  // namespace
}  // namespace hl
