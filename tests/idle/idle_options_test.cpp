// The idle watcher's options: --idle, --idle-after SECONDS, --session-start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/linux/idle_launch.h"
#include "app/linux/long_options.h"

namespace hl {
namespace {

TEST(IdleOptions, TheWatcherTakesWholeSecondsAndNothingThatDraws) {
  // Each case lists the arguments after the program name, whether parsing should succeed, the
  // expected idleAfterSeconds and sessionStart, and a fragment the error must contain.
  const struct {
    std::vector<const char*> args;
    bool ok;
    uint32_t seconds;
    bool sessionStart;
    const char* error;  // a part of the message
  } cases[] = {
      {{"--idle"}, true, 0, false, ""},
      {{"--idle", "--idle-after", "1"}, true, 1, false, ""},
      {{"--idle-after", "86400", "--idle"}, true, 86400, false, ""},
      {{"--idle", "--idle-after", "090"}, true, 90, false, ""},  // decimal, not octal
      {{"--idle", "--session-start"}, true, 0, true, ""},
      {{"--idle", "--idle-after", "86401"}, false, 0, false, "1 to 86400, not '86401'"},
      {{"--idle", "--idle-after", "0"}, false, 0, false, "1 to 86400"},
      {{"--idle", "--idle-after", "5m"}, false, 0, false, "1 to 86400"},
      {{"--idle", "--idle-after", "-1"}, false, 0, false, "1 to 86400"},
      {{"--idle", "--idle-after", ""}, false, 0, false, "1 to 86400"},
      {{"--idle", "--idle-after", "99999999999999999999"}, false, 0, false, "1 to 86400"},
      {{"--idle", "--idle-after"}, false, 0, false, "needs a value"},
      {{"--session-start"}, false, 0, false, "--session-start goes with --idle"},
      {{"--idle-after", "60"}, false, 0, false, "--idle-after goes with --idle"},
      {{"--idle", "/s"}, false, 0, false, "--idle takes only"},
      {{"--idle", "-root"}, false, 0, false, "--idle takes only"},
      {{"--idle", "--render", "d"}, false, 0, false, "--idle takes only"},
      {{"--idle", "--no-mirrors"}, false, 0, false, "--idle takes only"},
      {{"--idle", "--wayland"}, false, 0, false, "--idle takes only"},
      {{"--idle", "--seconds", "3"}, false, 0, false, "--idle takes only"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args = c.args;
    // The parser gets argc and argv as main would, so the program name goes first.
    args.insert(args.begin(), "harbor-lights");
    // A fresh LongOptions for each case, so no field carries over from the previous one.
    LongOptions options;
    std::string error;
    const bool ok = ParseLongOptions(static_cast<int>(args.size()), args.data(), &options, &error);
    std::string name;
    // Joins the case's arguments with spaces, e.g. "--idle --idle-after 1", to label each failure.
    for (const char* a : c.args) name += std::string(name.empty() ? "" : " ") + a;
    // An assertion, so a case that parses when it should not, or the reverse, ends the test before
    // its fields are read.
    ASSERT_EQ(ok, c.ok) << name << ": " << error;
    if (ok) {
      EXPECT_TRUE(options.idle) << name;
      // 0 is expected whenever --idle-after is absent, e.g. in the plain --idle and
      // --session-start cases.
      EXPECT_EQ(options.idleAfterSeconds, c.seconds) << name;
      EXPECT_EQ(options.sessionStart, c.sessionStart) << name;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << name << ": " << error;
      // Every error must fit on one line, with no newline inside it.
      EXPECT_EQ(error.find('\n'), std::string::npos) << name;
    }
  }
}

// For idle after 90 seconds with sessionStart set, the expected list is the helper's name, the
// given program path, "90", and "1" for sessionStart.
TEST(IdleOptions, TheWatcherProgramGetsWhatWasAsked) {
  LongOptions options;
  options.idle = true;
  options.idleAfterSeconds = 90;
  options.sessionStart = true;
  EXPECT_EQ(IdleWatcherArguments("/opt/hl/harbor-lights", options),
            (std::vector<std::string>{"harbor-lights-idle", "/opt/hl/harbor-lights", "90", "1"}));
}

}  // namespace
}  // namespace hl
