#pragma once
// The Linux screen-saver conventions: drawing on a window the daemon gives us
// (-root, -window-id) or on an ordinary window of our own (-window). No input
// is watched; the drawing follows the window's size.
#include "app/linux/long_options.h"
#include "shell/run_options.h"

namespace hl {

// Draws on the window `options` names, with `run`'s options weighed against
// the settings the user chose in our dialog. Returns the exit status: 0 after
// a clean end, 1 when the run could not start.
int RunHostWindow(const LongOptions& options, const RunOptions& run);

}  // namespace hl
