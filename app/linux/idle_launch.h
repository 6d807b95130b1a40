#pragma once
// `harbor-lights --idle`: hands over to the idle watcher's own small program
// (harbor-lights-idle), which maps no GL while it waits.
#include "app/linux/long_options.h"

namespace hl {

// Replaces this process with the watcher; returns (1, after its message)
// only when that could not be done.
int ExecIdleWatcher(const LongOptions& options);

// The argument list the watcher program takes from us, and reads back.
std::vector<std::string> IdleWatcherArguments(const std::string& program, const LongOptions& options);

}  // namespace hl
