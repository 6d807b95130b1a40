// What the program says when it cannot do what it was asked, run as a user
// runs it, without a display: each fault is one line on standard error, named
// once by the program ("harbor-lights: "), never a second prefix or a second
// line for the same fault, with the status the usage gives.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

using testing_support::ScratchFolder;

struct Said {
  int status;
  std::string errors;
};

// Runs the program with `args` (shell words) in an environment of its own: no
// display, no compositor, a home of the test's.
Said RunProgram(const ScratchFolder& temp, const std::string& args) {
  const std::string command = "cd '" + temp.Path() + "' && env -i PATH=/usr/bin:/bin HOME='" + temp.Path() +
                              "' XDG_CONFIG_HOME='" + temp.File("config") + "' XDG_RUNTIME_DIR='" + temp.Path() +
                              "' '" HL_PROGRAM "' " + args + " 2>&1 >/dev/null </dev/null";
  std::string errors;
  const int status = testing_support::RunCommand(command, &errors);
  return {status, errors};
}

TEST(ProgramMessages, EachFaultIsOneLineWithOnePrefix) {
  ScratchFolder temp("messages");
  ASSERT_FALSE(temp.Path().empty());
  ASSERT_EQ(testing_support::RunCommand("mkdir '" + temp.File("earlier") + "'").status, 0);
  ASSERT_TRUE(temp.Write("earlier/frame-00000.png", "x"));
  ASSERT_TRUE(temp.Write("a-file", "x"));
  const struct {
    const char* args;
    int status;
    const char* fragment;  // in the one line
  } cases[] = {
      // bad options and values: 2
      {"--bogus", 2, "unknown option --bogus"},
      {"-windw", 2, "unknown option -windw"},
      {"-version", 2, "did you mean --version?"},
      {"-seconds 5", 2, "did you mean --seconds?"},
      {"--render --seconds 1", 2, "--render needs a folder"},
      {"--render", 2, "--render needs a folder"},
      {"--render out --fps 0", 2, "--fps takes a positive number"},
      {"--seed 5", 2, "--seed goes with --render DIR"},
      {"-no-mirrors", 2, "goes with a mode that draws"},
      {"-window-id 0x1g", 2, "takes an X window id"},
      {"--render earlier --seconds 0.1", 2, "already holds frames"},
      // switches that run nothing: 0
      {"/x", 0, "nothing runs"},
      {"/p", 0, "nothing runs"},
      {"-", 0, "nothing runs"},
      // nothing to draw on: 1
      {"/s", 1, "X11: cannot open a display"},
      {"-window", 1, "X11: cannot open a display"},
      {"/p 42", 1, "X11: cannot open a display"},
      {"/c", 1, "GTK: cannot open a display"},
      {"--wayland /s", 1, "Wayland: cannot connect to the compositor"},
      {"--render a-file --seconds 0.1", 1, "not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Said said = RunProgram(temp, c.args);
    EXPECT_EQ(said.status, c.status) << said.errors;
    const std::string& line = said.errors;
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    EXPECT_EQ(line.rfind("harbor-lights: ", 0), 0u) << line;
    EXPECT_EQ(line.find("harbor-lights:", 1), std::string::npos) << "one prefix: " << line;
    EXPECT_NE(line.find(c.fragment), std::string::npos) << line;
  }
}

}  // namespace
