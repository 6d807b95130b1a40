#pragma once
// Runs a shell command line and collects what it writes to standard output:
// the tests' way to call djpeg, cjpeg, convert, groff or the program itself.
#include <string>

namespace testing_support {

struct CommandResult {
  int status = -1;     // the exit status; -1 when it could not run or was killed
  std::string output;  // standard output (standard error unless redirected stays the test's)
};

CommandResult RunCommand(const std::string& command);
// The same, for callers that want the status and keep the output apart.
int RunCommand(const std::string& command, std::string* output);

// True when every named tool is on PATH.
bool ToolsAvailable(const std::string& spaceSeparatedTools);

}  // namespace testing_support
