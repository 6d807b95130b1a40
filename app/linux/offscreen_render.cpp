// --render: frames drawn on the headless context at exact virtual times, then
// handed to the frame writer's thread, which writes frame k while frame k + 1
// is drawn: to a folder as PNG files or to standard output as a YUV4MPEG2
// stream (frames/frame_outputs.h).
#include "app/linux/offscreen_render.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "frames/frame_outputs.h"
#include "frames/frame_writer.h"
#include "frames/y4m_stream.h"
#include "platform/clock.h"
#include "platform/headless/headless_gl_context.h"
#include "renderer/kaleidoscope_renderer.h"
#include "scenes/zoom_decode_ahead.h"
#include "scenes/zoom_scene.h"

namespace hl {
namespace {

void Fail(const std::string& message) { std::fprintf(stderr, "harbor-lights: %s\n", message.c_str()); }

bool StdoutIsPipe() {
  struct stat info {};
  return fstat(STDOUT_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace

int RunOffscreenRender(const RenderOptions& options, const RunOptions& run, AfterRender after) {
  std::string error;
  std::unique_ptr<frames::FrameOutput> output;
  if (options.ToStream()) {
    if (isatty(STDOUT_FILENO)) {
      Fail("--render - writes a video stream: pipe it into a program, e.g. | ffmpeg -i - -pix_fmt yuv420p clip.mp4");
      return 2;
    }
    // A reader that goes away ends the render through EPIPE, not the signal.
    std::signal(SIGPIPE, SIG_IGN);
    output = std::make_unique<frames::Y4mStreamOutput>(STDOUT_FILENO,
                                                       frames::Y4mHeader(options.width, options.height, options.fps));
  } else {
    bool refused = false;
    output = frames::PngFolderOutput::Open(options.directory, options.overwrite, &error, &refused);
    if (!output) {
      Fail(error);
      return refused ? 2 : 1;
    }
  }
  const long frames = options.FrameCount();

  // A virtual clock that steps exactly: frame k is drawn at renderer time k/F,
  // and the seed stands in for the calendar time the renderer seeds from.
  // Without --seed the clock gives one, and the render says which, so that
  // --seed makes the same frames again.
  const uint32_t seed = options.seedGiven ? options.seed : static_cast<uint32_t>(std::time(nullptr));
  if (!options.seedGiven) std::fprintf(stderr, "harbor-lights: seed %u (--seed %u renders this again)\n", seed, seed);
  platform::VirtualTimeSource clock;
  clock.SetCalendarTime(static_cast<std::time_t>(seed));
  platform::UseTimeSource(&clock);

  // The first frame's pictures decode on the other core while the context is
  // made (the user's own pictures are read by the scene itself).
  std::thread ahead;
  if (run.overrides.pictureFolder.empty()) {
    try {
      ahead = DecodeFirstPicturesAhead();
    } catch (const std::system_error&) {
      // No thread to be had: the scene decodes them itself.
    }
  }
  platform::HeadlessGlContext context;
  const bool made = context.Create(options.width, options.height);
  if (ahead.joinable()) ahead.join();
  if (!made) {
    ReleasePicturesDecodedAhead();
    platform::UseTimeSource(nullptr);
    Fail("cannot create an offscreen OpenGL context");
    return 1;
  }

  KaleidoscopeRenderer renderer;
  renderer.sceneOptions = run.scene;
  renderer.sceneOptions.pictureFolder = run.overrides.pictureFolder;
  renderer.sceneOptions.deferHiddenPictures = true;  // the frames are known: decode only the pictures they show
  renderer.Create(options.width, options.height);
  const bool mirrors = run.overrides.mirrors != Choice::Off;

  // Progress on a terminal, but not while the stream goes down a pipe: the
  // program at its other end (ffmpeg, mpv) shows its own on the same terminal,
  // and two displays rewriting one line make neither readable.
  const bool progress = isatty(STDERR_FILENO) && frames > 1 && !(options.ToStream() && StdoutIsPipe());
  const bool large = frames::IsLargeFrame(options.width, options.height);
  bool written = true;
  {
    frames::FrameWriter writer(output.get());
    for (long k = 0; k < frames && written; ++k) {
      clock.SetCounter(std::llround(static_cast<double>(k) * clock.CounterFrequency() / options.fps));
      renderer.Frame(mirrors);
      written = writer.Submit(context.ReadStoredFrame(), k, k == frames - 1);
      if (large) writer.WaitIdle();
      if (written && progress) std::fprintf(stderr, "\rharbor-lights: frame %ld of %ld", k + 1, frames);
    }
    if (after == AfterRender::TearDown) {
      // The last frame is encoded while the GL context is taken down.
      renderer.Destroy();
      ReleasePicturesDecodedAhead();
      context.Destroy();
    }
    written = writer.Finish() && written;
    if (progress) std::fputc('\n', stderr);
    error = writer.Error();
  }
  // A reader that has gone ends the stream quietly, with status 0.
  const int status = !written && !error.empty() ? 1 : 0;
  if (status != 0) Fail(error);
  if (after == AfterRender::EndProcess) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  platform::UseTimeSource(nullptr);
  return status;
}

}  // namespace hl
