// harbor-lights: reads our own options and the screen-saver conventions, then
// hands the rest of the command line to the screen-saver start-up.
#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/linux/host_window.h"
#include "app/linux/idle_launch.h"
#include "app/linux/long_options.h"
#include "app/linux/offscreen_render.h"
#include "app/linux/session_saver_lock.h"
#include "platform/window_system_choice.h"
#include "shell/command_line.h"
#include "shell/run_options.h"
#include "shell/saver_main.h"

namespace {
constexpr int kShowDefault = 10;  // the show command a program gets by default

// "dir/a.jpg" → "dir", "/a.jpg" → "/", "a.jpg" → ".".
std::string ContainingFolder(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

// The modes that name a window of another program (-root, -window-id, /p N,
// /c N) name an X window; the others follow the session or the option.
platform::WindowSystemKind WindowSystemFor(const hl::LongOptions& options) {
  if (options.host == hl::HostMode::Root || options.host == hl::HostMode::WindowId) {
    return platform::WindowSystemKind::kX11;
  }
  if (options.host == hl::HostMode::None) {
    const hl::RunMode mode = hl::ParseSaverCommandLine(hl::JoinCommandLine(options.rest)).mode;
    if (mode == hl::RunPreview || mode == hl::RunConfig) return platform::WindowSystemKind::kX11;
  }
  switch (options.windowSystem) {
    case hl::WindowSystemOption::X11:
      return platform::WindowSystemKind::kX11;
    case hl::WindowSystemOption::Wayland:
      return platform::WindowSystemKind::kWayland;
    default:
      return platform::WindowSystemKind::kSession;
  }
}

}  // namespace

int main(int argc, char** argv) {
  hl::LongOptions options;
  std::string error;
  if (!hl::ParseLongOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "harbor-lights: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(hl::UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("harbor-lights %s\n", HL_VERSION);
    return 0;
  }
  if (options.idle) return hl::ExecIdleWatcher(options);
  if (!options.render && options.host == hl::HostMode::None) {
    const std::string notice = hl::NothingRunsNotice(options.rest);
    if (!notice.empty()) {
      std::fprintf(stderr, "harbor-lights: %s\n", notice.c_str());
      return 0;
    }
  }
  // The daemon's settings tool hands over what its file chooser picked: a
  // file there names the folder it is in. A folder that cannot be used (gone
  // since, unreadable) is the scene's to report, in one line, before it falls
  // back on the built-in pictures, as for the settings file's folder.
  if (!options.picturesDirectory.empty()) {
    struct stat info {};
    if (stat(options.picturesDirectory.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      options.picturesDirectory = ContainingFolder(options.picturesDirectory);
    }
  }
  // The options of this run, in the one record every mode takes.
  hl::RunOptions run;
  run.overrides.mirrors = options.mirrors;
  run.overrides.pictureFolder = options.picturesDirectory;
  run.fpsOverlay = options.fpsOverlay;
  if (options.delayMicroseconds >= 0) {
    run.frameDelayMilliseconds = static_cast<unsigned>((options.delayMicroseconds + 500) / 1000);
  }
  platform::ChooseWindowSystem(WindowSystemFor(options));
  if (!options.render && options.host == hl::HostMode::None &&
      platform::ChosenWindowSystem() == platform::WindowSystemKind::kWayland &&
      hl::ParseSaverCommandLine(hl::JoinCommandLine(options.rest)).mode == hl::RunSaver &&
      hl::TakeSessionSaverLock() == hl::SessionSaverLock::kHeldByAnother) {
    // Asked again while it runs (an idle daemon's second timeout, say): the
    // saver that runs stays as it is, and nothing went wrong.
    std::fputs("harbor-lights: a saver already runs in this Wayland session\n", stderr);
    return 0;
  }
  if (options.render) return hl::RunOffscreenRender(options.renderOptions, run, hl::AfterRender::EndProcess);
  // A saver draws for hours, and the GL driver allocates and frees buffers
  // of about a frame's size every frame. Kept for reuse rather than handed
  // back to the system and mapped again, they cost no page faults, and the
  // resident memory stays level instead of swinging by a frame buffer.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  if (options.host != hl::HostMode::None) return hl::RunHostWindow(options, run);
  return hl::SaverMain(hl::JoinCommandLine(options.rest), kShowDefault, run);
}
