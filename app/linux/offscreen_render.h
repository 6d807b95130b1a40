#pragma once
// --render: frames of the kaleidoscope on the headless context, with a virtual
// clock, written as PNG files.
#include "app/linux/long_options.h"
#include "shell/run_options.h"

namespace hl {

// What becomes of the process once the frames are written.
enum class AfterRender {
  TearDown,    // the GL context and the renderer are taken down; the call returns
  EndProcess,  // the process ends at once with the status: the system takes
               // them down with it, faster than their own teardown would
};

// Renders with `run`'s mirrors and pictures; no settings file is read, so the
// frames depend on the arguments only. Returns the exit status: 0 done, 1 when
// the frames cannot be made or written. With AfterRender::EndProcess it
// returns only when no frame was drawn.
int RunOffscreenRender(const RenderOptions& options, const RunOptions& run,
                       AfterRender after = AfterRender::TearDown);

}  // namespace hl
