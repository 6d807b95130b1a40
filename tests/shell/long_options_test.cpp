// Our own options and the screen-saver daemon's conventions, read before the
// Windows-style switches.
#include "app/linux/long_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/run_options.h"
#include "shell/saver_settings.h"
#include "tests/shell/settings_test_support.h"

namespace hl {
namespace {

// Outcome of one ParseLongOptions call: whether it succeeded, the options it filled in, and the
// message it gave on failure.
struct Parsed {
  bool ok;
  LongOptions options;
  std::string error;
};

// Puts a program name in front as argv[0], so each case lists only its arguments. The vector holds
// pointers to string literals or caller strings, which stay valid for the whole call.
Parsed Parse(std::vector<const char*> args) {
  // This argv[0] is why each `rest` list checked below begins with "harbor-lights". In the help
  // test, a size of 2 means this name plus the one switch.
  args.insert(args.begin(), "harbor-lights");
  Parsed p;
  p.ok = ParseLongOptions(static_cast<int>(args.size()), args.data(), &p.options, &p.error);
  return p;
}

// Render numbers are read as plain decimal. "0640x0480" gives 640x480, and seed "010" gives 10,
// not 8. "0x10" as a size has width 0 and is refused. "0x10" as a seed is not decimal and is
// refused. 4294967296 is one past the 32-bit range. Bare --render d keeps the defaults, 1280x720
// and seed 0. --size without --render is refused.
TEST(LongOptions, RenderValuesAreDecimalAndChecked) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    int width, height;
    uint32_t seed;
  } cases[] = {
      {{"--render", "d"}, true, 1280, 720, 0},
      {{"--render", "d", "--size", "0640x0480", "--seed", "010"}, true, 640, 480, 10},  // no octal
      {{"--render", "d", "--size", "08x8"}, true, 8, 8, 0},
      {{"--render", "d", "--size", "0x10"}, false, 0, 0, 0},
      {{"--render", "d", "--size", "16385x10"}, false, 0, 0, 0},
      {{"--render", "d", "--size", "+5x5"}, false, 0, 0, 0},
      {{"--render", "d", "--seed", "0x10"}, false, 0, 0, 0},
      {{"--render", "d", "--seed", "4294967296"}, false, 0, 0, 0},
      {{"--render", "d", "--fps", "nan"}, false, 0, 0, 0},
      {{"--render", "d", "--seconds", "0"}, false, 0, 0, 0},
      {{"--render"}, false, 0, 0, 0},
      {{"--size", "10x10"}, false, 0, 0, 0},  // goes with --render only
      {{"--bogus"}, false, 0, 0, 0},
  };
  // Each argument is joined into one text, so a failing case can be identified in the test output.
  for (const auto& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.ok, c.ok) << line << p.error;
    // On a refusal, the message must say something and fit on one line. The expected sizes are
    // checked only for accepted cases.
    if (!p.ok) {
      EXPECT_FALSE(p.error.empty()) << line;
      EXPECT_EQ(p.error.find('\n'), std::string::npos) << "one line: " << p.error;
      continue;
    }
    EXPECT_EQ(p.options.renderOptions.width, c.width) << line;
    EXPECT_EQ(p.options.renderOptions.height, c.height) << line;
    EXPECT_EQ(p.options.renderOptions.seed, c.seed) << line;
  }
}

// Daemon options take one or two dashes. A window number is hex after 0x or 0X and decimal
// otherwise, so "042" is 42. Zero, a bare "0x", a bad digit, a value above 32 bits and a missing
// value are all refused. "/s" is left for the switch parser, so the host stays None.
TEST(LongOptions, DaemonConventionsTakeOneOrTwoDashesAndWindowNumbers) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    HostMode host;
    uint64_t windowId;
  } cases[] = {
      {{"-root"}, true, HostMode::Root, 0},
      {{"--root"}, true, HostMode::Root, 0},
      {{"-window"}, true, HostMode::Window, 0},
      {{"-window-id", "0x2a"}, true, HostMode::WindowId, 42},
      {{"--window-id", "0X2A"}, true, HostMode::WindowId, 42},
      {{"-window-id", "042"}, true, HostMode::WindowId, 42},  // decimal, not octal
      {{"-window-id", "0"}, false, HostMode::None, 0},
      {{"-window-id", "0x"}, false, HostMode::None, 0},
      {{"-window-id", "0x1g"}, false, HostMode::None, 0},
      {{"-window-id", "0x100000000"}, false, HostMode::None, 0},
      {{"-window-id"}, false, HostMode::None, 0},
      {{"/s"}, true, HostMode::None, 0},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    const Parsed p = Parse(c.args);
    // ASSERT rather than EXPECT: once acceptance differs, the host and window checks below would
    // mean nothing.
    ASSERT_EQ(p.ok, c.ok) << line << p.error;
    if (!p.ok) continue;
    EXPECT_EQ(p.options.host, c.host) << line;
    EXPECT_EQ(p.options.windowId, c.windowId) << line;
  }
}

// Our own options are taken out wherever they stand: --no-mirrors, -fps and --pictures with its
// folder. Everything else stays in `rest` in its order, behind argv[0], for the Windows-style
// parser.
TEST(LongOptions, WhatIsNotOursStaysForTheSaverCommandLine) {
  const Parsed p = Parse({"--no-mirrors", "/p", "1234", "-fps", "--pictures", "/pics"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.mirrors, Choice::Off);
  EXPECT_TRUE(p.options.fpsOverlay);
  EXPECT_EQ(p.options.picturesDirectory, "/pics");
  EXPECT_EQ(p.options.rest, (std::vector<std::string>{"harbor-lights", "/p", "1234"}));
}

// Builds the same space-joined text as the loops above, for failure messages.
std::string Joined(const std::vector<const char*>& args) {
  std::string line;
  for (const char* a : args) line += std::string(a) + " ";
  return line;
}

// Only -h, -help and --help ask for help, even after another option. "/?", "-H", "/h" and "-?" are
// accepted but left in `rest` for the Windows switches.
TEST(LongOptions, HelpTakesTheLinuxFormsAndLeavesWindowsSwitchesAlone) {
  const struct {
    std::vector<const char*> args;
    bool help;
  } cases[] = {
      {{"-h"}, true},   {{"-help"}, true}, {{"--help"}, true}, {{"-root", "--help"}, true},
      {{"/?"}, false},  {{"-H"}, false},   {{"/h"}, false},    {{"-?"}, false},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    ASSERT_TRUE(p.ok) << Joined(c.args) << p.error;
    EXPECT_EQ(p.options.help, c.help) << Joined(c.args);
    if (!c.help) {
      EXPECT_EQ(p.options.rest.size(), 2u) << "left for the Windows switches: " << Joined(c.args);
    }
  }
}

// A one-dash word is either one of the program's own options, a daemon
// convention or a designed switch form; anything else is a typo, told in one
// line, never handed to the switch parser (which would read its first letter).
TEST(LongOptions, AOneDashWordThatIsNoSwitchIsATypo) {
  // Each case either expects acceptance (nullptr) or gives the start of the one-line message.
  const struct {
    std::vector<const char*> args;
    const char* error;  // nullptr: taken, left for the switch parser
  } cases[] = {
      // the designed forms, either spelling, any case, and bare letters
      {{"-s"}, nullptr},
      {{"/S"}, nullptr},
      {{"s"}, nullptr},
      {{"-p", "42"}, nullptr},
      {{"/p:42"}, nullptr},
      {{"-P42"}, nullptr},
      {{"-l:1234"}, nullptr},
      {{"-c:5678"}, nullptr},
      {{"-C"}, nullptr},
      {{"/a", "42"}, nullptr},
      {{"-a:-7"}, nullptr},
      {{"-x"}, nullptr},  // designed, runs nothing: said by the program, status 0
      {{"/x"}, nullptr},
      {{"-"}, nullptr},
      {{"/seconds"}, nullptr},  // the Windows spelling keeps the designed reading
      // typos
      {{"-windw"}, "unknown option -windw (see --help)"},
      {{"-Window"}, "unknown option -Window (see --help)"},
      {{"-seconds", "5"}, "unknown option -seconds (did you mean --seconds?)"},
      {{"-version"}, "unknown option -version (did you mean --version?)"},
      {{"-render", "out"}, "unknown option -render (did you mean --render?)"},
      {{"-scr"}, "unknown option -scr (see --help)"},
      {{"-c:12ab"}, "unknown option -c:12ab (see --help)"},
      {{"/s", "-windw"}, "unknown option -windw (see --help)"},
      {{"--versoin"}, "unknown option --versoin (see --help)"},
      // a setting alone would open the dialog, which ignores it
      {{"-no-mirrors"}, "-no-mirrors goes with a mode that draws"},
      {{"--pictures", "/pics"}, "--pictures goes with a mode that draws"},
      // a value that is the next option
      {{"--render", "--seconds"}, "--render needs a folder, or - for a video stream, not '--seconds'"},
      {{"--render", "--seconds", "1"}, "--render needs a folder, or - for a video stream, not '--seconds'"},
      {{"--render"}, "--render needs a folder, or - for a video stream"},
      {{"-window", "--pictures", "-fps"}, "--pictures needs a folder, not '-fps'"},
  };
  // Accepted cases only need ok. Refused cases must begin with the expected text, so a suggestion
  // or hint after it can vary.
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    if (!c.error) {
      EXPECT_TRUE(p.ok) << Joined(c.args) << p.error;
      continue;
    }
    ASSERT_FALSE(p.ok) << Joined(c.args);
    // rfind with position 0 only matches at index 0, so this is a prefix test.
    EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << Joined(c.args) << ": " << p.error;
  }
  // Set beside a mode, the settings stay as they were.
  EXPECT_TRUE(Parse({"/s", "--no-mirrors"}).ok);
  // A folder written as "./--seconds" does not start with a dash. It is taken as the folder,
  // whereas a bare "--seconds" above is refused as a missing value.
  EXPECT_TRUE(Parse({"--render", "./--seconds"}).ok);
}

// A designed switch that runs nothing is told in one line on Linux.
TEST(LongOptions, ASwitchThatRunsNothingSaysSo) {
  // NothingRunsNotice looks at what remains after parsing, argv[0] first. It returns an empty text
  // when a switch runs something. Control characters in the echoed switch come back as '?', so
  // "\t/s" shows as "?/s". "/p" with no number and "/l:0" name no window.
  const struct {
    std::vector<std::string> rest;
    const char* notice;  // start of the line; "" when something runs
  } cases[] = {
      {{"harbor-lights"}, ""},
      {{"harbor-lights", "/s"}, ""},
      {{"harbor-lights", "/p", "42"}, ""},
      {{"harbor-lights", "/c"}, ""},
      {{"harbor-lights", "/a", "42"}, ""},
      {{"harbor-lights", "/x"}, "'/x' is no screen-saver switch"},
      {{"harbor-lights", "/"}, "'/' is no screen-saver switch"},
      {{"harbor-lights", "-?"}, "'-?' is no screen-saver switch"},
      {{"harbor-lights", "\t/s"}, "'?/s' is no screen-saver switch"},
      {{"harbor-lights", "\x1b[2J"}, "'?[2J' is no screen-saver switch"},
      {{"harbor-lights", "/p"}, "/p names no window"},
      {{"harbor-lights", "/l:0"}, "/l:0 names no window"},
  };
  for (const auto& c : cases) {
    const std::string notice = NothingRunsNotice(c.rest);
    EXPECT_EQ(notice.rfind(c.notice, 0), 0u) << c.rest.back() << ": " << notice;
    // A non-empty expected start also requires the words "nothing runs". An empty one requires the
    // whole notice to be empty.
    if (*c.notice) {
      EXPECT_NE(notice.find("nothing runs"), std::string::npos) << notice;
    } else {
      EXPECT_EQ(notice, "") << c.rest.back();
    }
  }
}

// -geometry, -fps and -delay alone open a window of the program's own. The geometry defaults to
// 1280x720 with no position, and the delay to -1 when unset. Only "+x+y" sets placed. A negative
// or single offset, a zero width and a missing value are refused. The delay takes 0 and 20000 but
// not -5 or 10000001. -fps beside a Windows switch leaves the host None. Geometry beside -root or
// /s is refused.
TEST(LongOptions, DaemonConventionsRefuseWhatTheyDoNotKnowAndOpenAWindowOfTheirOwn) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    HostMode host;
    int width, height;
    bool placed;
    long delay;
  } cases[] = {
      {{"-window", "-geometry", "640x360"}, true, HostMode::Window, 640, 360, false, -1},
      {{"-window", "--geometry", "640x360+10+20"}, true, HostMode::Window, 640, 360, true, -1},
      {{"-geometry", "320x200"}, true, HostMode::Window, 320, 200, false, -1},
      {{"-fps"}, true, HostMode::Window, 1280, 720, false, -1},
      {{"-delay", "20000"}, true, HostMode::Window, 1280, 720, false, 20000},
      {{"-root", "-delay", "0"}, true, HostMode::Root, 1280, 720, false, 0},
      {{"-fps", "/s"}, true, HostMode::None, 1280, 720, false, -1},   // overlay on the designed saver
      {{"-fps", "/x"}, true, HostMode::None, 1280, 720, false, -1},   // an unknown Windows switch: nothing runs
      {{"-fps", "-p", "42"}, true, HostMode::None, 1280, 720, false, -1},
      {{"-fps", "-x"}, false, HostMode::None, 0, 0, false, 0},
      {{"-window", "-geometryx", "640x360"}, false, HostMode::None, 0, 0, false, 0},
      {{"-root", "-foo"}, false, HostMode::None, 0, 0, false, 0},
      {{"-window-id", "42", "/s"}, false, HostMode::None, 0, 0, false, 0},
      {{"-root", "-geometry", "640x360"}, false, HostMode::None, 0, 0, false, 0},
      {{"/s", "-geometry", "640x360"}, false, HostMode::None, 0, 0, false, 0},
      {{"-window", "-geometry", "640x360-10-20"}, false, HostMode::None, 0, 0, false, 0},
      {{"-window", "-geometry", "640x360+10"}, false, HostMode::None, 0, 0, false, 0},
      {{"-window", "-geometry", "0x360"}, false, HostMode::None, 0, 0, false, 0},
      {{"-window", "-geometry"}, false, HostMode::None, 0, 0, false, 0},
      {{"-window", "-delay", "-5"}, false, HostMode::None, 0, 0, false, 0},
      {{"-window", "-delay", "10000001"}, false, HostMode::None, 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    ASSERT_EQ(p.ok, c.ok) << Joined(c.args) << p.error;
    if (!p.ok) {
      EXPECT_EQ(p.error.find('\n'), std::string::npos) << p.error;
      continue;
    }
    EXPECT_EQ(p.options.host, c.host) << Joined(c.args);
    EXPECT_EQ(p.options.geometry.width, c.width) << Joined(c.args);
    EXPECT_EQ(p.options.geometry.height, c.height) << Joined(c.args);
    EXPECT_EQ(p.options.geometry.placed, c.placed) << Joined(c.args);
    EXPECT_EQ(p.options.delayMicroseconds, c.delay) << Joined(c.args);
  }
  // The position is checked only here: "+10+20" gives x 10 and y 20.
  const Parsed placed = Parse({"-window", "-geometry", "640x360+10+20"});
  EXPECT_EQ(placed.options.geometry.x, 10);
  EXPECT_EQ(placed.options.geometry.y, 20);
}

// windowIdText keeps the number as typed, so messages can repeat it. Each refusal must echo the
// offending text. The newline and escape in the last case come back as '?', so the message stays
// one line and cannot drive the terminal.
TEST(LongOptions, MessagesEchoWhatWasTyped) {
  const Parsed id = Parse({"-window-id", "0x99999"});
  ASSERT_TRUE(id.ok) << id.error;
  EXPECT_EQ(id.options.windowId, 0x99999u);
  EXPECT_EQ(id.options.windowIdText, "0x99999");
  const struct {
    std::vector<const char*> args;
    const char* echoed;
  } cases[] = {
      {{"-root", "-geometryx"}, "-geometryx"},
      {{"-window-id", "0x1g"}, "0x1g"},
      {{"--render", "d", "--fps", "2e3"}, "2e3"},
      {{"--render", "d", "--size", "20000x10"}, "20000x10"},
      {{"--fps", "3"}, "--fps"},
      {{"-root", "-x\nrm\x1b[2J"}, "-x?rm?[2J"},  // control characters do not pass
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    ASSERT_FALSE(p.ok) << Joined(c.args);
    EXPECT_NE(p.error.find(c.echoed), std::string::npos) << p.error;
  }
}

// FrameCount is seconds times fps. The default is 300 frames, and --fps 1000 alone gives 10000, so
// the default length works out to 10 s. Both values top out at 1000: 1000x1000 gives 1000000
// frames, while 1000.5 fps or 1000.01 s is refused. 0.001 s at the default 30 fps is 0.03 frames,
// raised to 1. An empty folder, and daemon or Windows options beside --render, are refused.
TEST(LongOptions, RenderRefusesValuesThatCannotBeMeant) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    long frames;
  } cases[] = {
      {{"--render", "d", "--fps", "1000"}, true, 10000},
      {{"--render", "d", "--fps", "1000.5"}, false, 0},
      {{"--render", "d", "--seconds", "1000", "--fps", "1000"}, true, 1000000},
      {{"--render", "d", "--seconds", "1000.01", "--fps", "1000"}, false, 0},
      {{"--render", "d", "--seconds", "1e300"}, false, 0},
      {{"--render", "d", "--seconds", "0.001"}, true, 1},  // at least one frame
      {{"--render", "d", "--size", "16384x16384"}, true, 300},
      {{"--render", "d", "--size", "16385x1"}, false, 0},
      {{"--render", "-", "--overwrite"}, true, 300},
      {{"--overwrite"}, false, 0},  // goes with --render only
      {{"--render", "d", "-root"}, false, 0},
      {{"--render", "d", "-geometry", "10x10"}, false, 0},
      {{"--render", "d", "/s"}, false, 0},
      {{"--render", ""}, false, 0},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    ASSERT_EQ(p.ok, c.ok) << Joined(c.args) << p.error;
    if (p.ok) {
      EXPECT_EQ(p.options.renderOptions.FrameCount(), c.frames) << Joined(c.args);
    }
  }
  // A bare "-" means the video stream on standard output. "./-" is a folder that happens to be
  // named "-".
  EXPECT_TRUE(Parse({"--render", "-"}).options.renderOptions.ToStream());
  EXPECT_FALSE(Parse({"--render", "./-"}).options.renderOptions.ToStream());
}

// A mirrors choice stays Unset until one of the two words appears. With both, the last one read
// decides, in either the one-dash or two-dash spelling.
TEST(LongOptions, MirrorsTakeBothDirectionsAndTheLastWordWins) {
  const struct {
    std::vector<const char*> args;
    Choice mirrors;
  } cases[] = {
      {{"-root"}, Choice::Unset},
      {{"-root", "--mirrors"}, Choice::On},
      {{"-root", "--no-mirrors"}, Choice::Off},
      {{"-root", "--no-mirrors", "--mirrors"}, Choice::On},
      {{"/s", "-mirrors", "-no-mirrors"}, Choice::Off},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    ASSERT_TRUE(p.ok) << Joined(c.args) << p.error;
    EXPECT_EQ(p.options.mirrors, c.mirrors) << Joined(c.args);
  }
}

// Each option the usage names is described in the man page too.
TEST(LongOptions, TheManPageCoversEveryOptionOfTheUsage) {
  // The man page source writes dashes as "\-" and fonts as "\fB", "\fI", "\fR" or "\fP". Both are
  // stripped so option names appear as typed.
  std::ifstream file(std::string(HL_SOURCE_DIR) + "/docs/harbor-lights.6");
  std::stringstream text;
  text << file.rdbuf();
  std::string page = std::regex_replace(text.str(), std::regex(R"(\\-)"), "-");
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  const std::string usage = UsageText();
  // An option follows the start of the text, a space, "[", "|", "," or "(". It has one or two
  // dashes and at least two letters, with inner dashes, ending in a letter. Single-letter options
  // such as -h are therefore not checked.
  const std::regex option(R"((^|[\s\[|,(])(--?[a-z][a-z-]*[a-z]))");
  int count = 0;
  for (auto m = std::sregex_iterator(usage.begin(), usage.end(), option); m != std::sregex_iterator(); ++m) {
    const std::string name = (*m)[2];
    ++count;
    EXPECT_NE(page.find(name), std::string::npos) << name << " is in --help but not in the man page";
  }
  // Guards against a regex that matches nothing and passes with no checks at all.
  EXPECT_GT(count, 20);
}

// Every argument the daemon's settings tool may add from our XML, with each
// value a slider can give, is one the program takes beside -root.
TEST(LongOptions, TheDaemonsSettingsDescriptionPassesOnlyWhatWeTake) {
  // Reads the daemon's settings description and collects every argument list its self-closing
  // boolean, number, file and string elements can produce.
  std::ifstream file(std::string(HL_SOURCE_DIR) + "/resources/harbor-lights.xml");
  std::stringstream text;
  text << file.rdbuf();
  const std::string xml = text.str();
  ASSERT_FALSE(xml.empty());
  std::vector<std::vector<std::string>> argumentLists;
  // Only self-closing elements are matched; group 1 is the element kind and group 2 its
  // attributes.
  const std::regex element(R"(<(boolean|number|file|string)\b([^>]*)/>)");
  const std::regex attribute(R"re(([-a-z_]+)="([^"]*)")re");
  bool mirrorsOffWhenUnticked = false, picturesChooser = false, frameRate = false;
  for (auto e = std::sregex_iterator(xml.begin(), xml.end(), element); e != std::sregex_iterator(); ++e) {
    const std::string attributes = (*e)[2];
    std::map<std::string, std::string> a;
    for (auto m = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); m != std::sregex_iterator();
         ++m) {
      a[(*m)[1]] = (*m)[2];
    }
    // A boolean's arg-set or arg-unset is passed as one word on its own.
    for (const char* key : {"arg-set", "arg-unset"}) {
      if (a.count(key)) argumentLists.push_back({a[key]});
    }
    // An "arg" must hold " %", where the value goes. "-delay %" becomes "-delay" plus a value. A
    // number element is tried at its low, high and default values; any other kind is tried with
    // "/tmp".
    if (a.count("arg")) {
      const std::string arg = a["arg"];
      const size_t percent = arg.find(" %");
      ASSERT_NE(percent, std::string::npos) << arg;
      std::vector<std::string> values = {"/tmp"};
      if ((*e)[1] == "number") values = {a["low"], a["high"], a["default"]};
      for (const std::string& v : values) argumentLists.push_back({arg.substr(0, percent), v});
    }
    // Ticked (as at first) it passes nothing: the mirrors stay as the program
    // would draw them; unticked it says no.
    mirrorsOffWhenUnticked |= a["_label"] == "Use mirrors" && !a.count("arg-set") && a["arg-unset"] == "--no-mirrors";
    // The pictures setting must be a file chooser passing "--pictures %".
    picturesChooser |= (*e)[1] == "file" && a["arg"] == "--pictures %";
    // The frame rate slider must pass -delay and default to 10000.
    frameRate |= a["_label"] == "Frame rate" && a["arg"] == "-delay %" && a["default"] == "10000";
  }
  EXPECT_TRUE(mirrorsOffWhenUnticked);
  EXPECT_TRUE(picturesChooser);
  EXPECT_TRUE(frameRate);
  // At least six lists, so an XML the regexes barely matched cannot pass quietly.
  ASSERT_GE(argumentLists.size(), 6u);
  // Each list must parse beside -root and leave the host as Root, so no setting turns the root
  // drawing into something else.
  for (const auto& list : argumentLists) {
    std::vector<const char*> args = {"-root"};
    for (const auto& a : list) args.push_back(a.c_str());
    const Parsed p = Parse(args);
    EXPECT_TRUE(p.ok) << Joined(args) << ": " << p.error;
    EXPECT_EQ(p.options.host, HostMode::Root) << Joined(args);
  }
}

// The daemon's "Use mirrors" box and the dialog's stored UseMirrors: the
// box, ticked, passes what the XML gives for a ticked box (nothing), so the
// stored value decides; unticked, the box says no whatever is stored. So a
// new user, with neither touched, sees mirrors.
TEST(LongOptions, TheDaemonsMirrorsBoxAndTheStoredValueCombine) {
  std::ifstream file(std::string(HL_SOURCE_DIR) + "/resources/harbor-lights.xml");
  std::stringstream text;
  text << file.rdbuf();
  const std::string xml = text.str();
  std::smatch element;
  // Finds the boolean element whose id is "mirrors"; its text is searched for arguments below.
  ASSERT_TRUE(std::regex_search(xml, element, std::regex(R"(<boolean\b[^>]*id="mirrors"[^>]*/>)")));
  const std::string attributes = element.str();
  // Returns an attribute's value, or an empty text when the attribute is absent. For the ticked
  // box that empty text means nothing is passed.
  auto argument = [&](const char* name) {
    std::smatch m;
    const bool found = std::regex_search(attributes, m, std::regex(std::string(name) + R"re(="([^"]*)")re"));
    return found ? m[1].str() : std::string();
  };
  const std::string whenTicked = argument("arg-set"), whenUnticked = argument("arg-unset");

  // Ticked with no file shows mirrors, and a stored 1 keeps them on. A stored 0 turns them off.
  // Unticked is off in every case.
  const struct {
    bool ticked;
    const char* stored;  // the UseMirrors line; nullptr: no settings file
    bool mirrors;
  } cases[] = {
      {true, nullptr, true},   {true, "dword:00000001", true},   {true, "dword:00000000", false},
      {false, nullptr, false}, {false, "dword:00000001", false}, {false, "dword:00000000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ticked ? "ticked" : "unticked") + ", stored " + (c.stored ? c.stored : "nothing"));
    testing_support::TempConfigHome home;
    if (c.stored) {
      // A REGEDIT4 text with UseMirrors as a dword, the form the settings file takes.
      home.Write(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Qz\\Harbor Lights]\n\"UseMirrors\"=") +
                 c.stored + "\n");
    }
    std::vector<const char*> args = {"-root"};
    const std::string& passed = c.ticked ? whenTicked : whenUnticked;
    // An empty argument adds nothing, so the ticked case runs as "-root" alone.
    if (!passed.empty()) args.push_back(passed.c_str());
    const Parsed p = Parse(args);
    ASSERT_TRUE(p.ok) << p.error;
    SaverSettings settings;
    // Stored settings are loaded first and the parsed choice is applied after. A choice given on
    // the command line therefore wins, and an Unset choice leaves the stored value.
    LoadOwnSettings(settings);
    ApplySettingOverrides(SettingOverrides{p.options.mirrors, ""}, settings);
    EXPECT_EQ(settings.useMirrors != 0, c.mirrors);
  }
}

}  // namespace
}  // namespace hl
