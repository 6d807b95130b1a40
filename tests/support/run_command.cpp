#include "tests/support/run_command.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <utility>

namespace testing_support {

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

int RunCommand(const std::string& command, std::string* output) {
  CommandResult result = RunCommand(command);
  if (output) *output = std::move(result.output);
  return result.status;
}

bool ToolsAvailable(const std::string& spaceSeparatedTools) {
  std::istringstream tools(spaceSeparatedTools);
  std::string tool;
  while (tools >> tool) {
    if (RunCommand("command -v '" + tool + "' >/dev/null 2>&1").status != 0) return false;
  }
  return true;
}

}  // namespace testing_support
