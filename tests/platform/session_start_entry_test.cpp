// The idle watcher's autostart entry: how its Exec line names this program,
// held against the Desktop Entry rules and against a real launcher (GLib's,
// through `gio launch`) starting a program at an awkward path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/session_start_entry.h"
#include "tests/support/capability.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

// For sh: in '…', with a ' as '\''.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ExecLine(const std::string& text) {
  const size_t at = text.find("\nExec=");
  return at == std::string::npos ? "(none)" : text.substr(at + 6, text.find('\n', at + 1) - at - 6);
}

TEST(SessionStartEntry, ExecLineQuotesThePathAsTheRulesSay) {
  const struct {
    const char* what;
    std::string program;
    std::string exec;
  } cases[] = {
      {"a plain path as it is", "/usr/libexec/xscreensaver/harbor-lights",
       "/usr/libexec/xscreensaver/harbor-lights --idle --session-start"},
      {"a space: quoted", "/opt/my apps/hl", "\"/opt/my apps/hl\" --idle --session-start"},
      // Inside quotes \ " ` $ take a backslash; then every backslash doubles.
      {"quote, dollar, backtick, backslash", "/opt/a\"b$c`d\\e/hl",
       "\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/hl\" --idle --session-start"},
      {"a reserved character alone quotes", "/opt/it's/hl", "\"/opt/it's/hl\" --idle --session-start"},
      {"a tab: quoted, written as \\t", "/opt/a\tb/hl", "\"/opt/a\\tb/hl\" --idle --session-start"},
      {"UTF-8 as it is", "/opt/\xc3\xa9t\xc3\xa9/hl", "/opt/\xc3\xa9t\xc3\xa9/hl --idle --session-start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    ASSERT_TRUE(platform::IdleWatcherEntryText(c.program, &text));
    EXPECT_EQ(ExecLine(text), c.exec);
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    for (const char* line : {"\nType=Application\n", "\nX-GNOME-Autostart-enabled=true\n", "\nNoDisplay=true\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
}

TEST(SessionStartEntry, PathsNoEntryCanNameAreRefused) {
  const struct {
    const char* what;
    std::string program;
  } cases[] = {
      {"an '=' (no program name may hold one)", "/opt/a=b/hl"},
      {"a '%' (GLib's launcher would look for the %%-escaped name)", "/opt/100%/hl"},
      {"a byte that is no UTF-8", "/opt/\xff/hl"},
      {"an overlong '/'", "/opt/\xc0\xaf/hl"},
      {"a cut sequence at the end", "/opt/hl\xc3"},
      {"a surrogate", "/opt/\xed\xa0\x80/hl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "untouched";
    EXPECT_FALSE(platform::IdleWatcherEntryText(c.program, &text));
    EXPECT_EQ(text, "untouched");
  }
}

// What the session would run: GLib's launcher reads the entry and starts the
// program it names with its two arguments, whatever the path holds.
TEST(SessionStartEntry, ALauncherStartsTheProgramTheEntryNames) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("gio"), "gio (libglib2.0-bin)");
  testing_support::ScratchFolder scratch("autostart-entry");
  const std::string out = scratch.File("arguments");
  const std::string folders[] = {"plain", "with space", "q\"uo`te$ and \\ back", "it's (odd) ~ & ; # | < > * ?"};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::string dir = scratch.File(folder);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string program = dir + "/hl";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " << Quote(out) << "\n";
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    std::string text;
    ASSERT_TRUE(platform::IdleWatcherEntryText(program, &text));
    ASSERT_TRUE(scratch.Write("entry.desktop", text));
    std::remove(out.c_str());
    ASSERT_EQ(testing_support::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY gio launch " +
                                          Quote(scratch.File("entry.desktop")) + " 2>&1")
                  .status,
              0);
    std::string said;
    for (int i = 0; i < 100 && said.find("--session-start\n") == std::string::npos; ++i) {
      testing_support::RunCommand("sleep 0.05");
      std::ifstream in(out);
      std::stringstream s;
      s << in.rdbuf();
      said = s.str();
    }
    EXPECT_EQ(said, program + "\n--idle\n--session-start\n");
  }
}

}  // namespace
