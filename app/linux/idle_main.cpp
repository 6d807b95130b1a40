// harbor-lights-idle: the idle watcher's own program, which
// `harbor-lights --idle` execs after reading its options. It links no GL and
// no window-system drawing code: it waits for hours, and the saver it starts
// is a process of its own.
//
// Arguments, as harbor-lights passes them: PROGRAM IDLE_AFTER SESSION_START
// (the saver to run as `PROGRAM /s`; seconds, 0 for the stored time; 1 or 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/linux/idle_watcher.h"

namespace {

// Whole seconds up to a day, in decimal digits only.
bool ParseSeconds(const char* text, uint32_t* seconds) {
  if (!*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 5) return false;
  const unsigned long value = std::strtoul(text, nullptr, 10);
  if (value > hl::kMaxIdleTimeoutSeconds) return false;
  *seconds = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  hl::IdleWatcherOptions options;
  if (argc != 4 || !*argv[1] || !ParseSeconds(argv[2], &options.idleAfterSeconds) ||
      (std::strcmp(argv[3], "0") != 0 && std::strcmp(argv[3], "1") != 0)) {
    std::fputs("harbor-lights-idle: run by harbor-lights --idle (see harbor-lights --help)\n", stderr);
    return 2;
  }
  options.program = argv[1];
  options.sessionStart = argv[3][0] == '1';
  return hl::RunIdleWatcher(options);
}
