// Cores used while nobody can see the window, beside cores used while it
// shows: the program draws with -window-id into a 640x360 window on a
// private Xvfb, watched first shown, then unmapped, then covered whole by
// another window. Each phase prints the cores it used (CPU seconds per
// second), the frames the X server saw presented (damage reports) and the
// frames put on the server at all (RECORD, which counts hidden frames too).
// Further programs given as arguments (an older build, say) run in the same
// rounds, interleaved. Figures only: nothing is asserted.
//
//   hidden-window-bench [SECONDS_PER_PHASE] [ROUNDS] [PROGRAM...]
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/live_window_probe.h"
#include "tests/support/x_frame_counter.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

enum Phase { kShown, kUnmapped, kCovered, kPhases };
const char* const kPhaseNames[kPhases] = {"shown", "unmapped", "covered"};

struct Figures {
  std::vector<double> cores;
  std::vector<double> presented;  // frames per second the server saw shown
  std::vector<double> put;        // frames per second put on the server
};

struct Program {
  std::string path;
  Figures phases[kPhases];
};

struct Watch {
  double cores = 0;
  double presented = 0;
  double put = 0;
};

// Damage reports on `window` and frames put, over `seconds`, with the CPU `pid` used.
Watch WatchPhase(Display* display, int damageEvent, testing_support::XFrameCounter& counter, pid_t pid,
                 double seconds) {
  XSync(display, False);
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
  }
  long damage = 0;
  const long putStart = counter.Frames();
  const double cpuStart = bench::CpuSeconds(pid);
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damageEvent + XDamageNotify) ++damage;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  Watch watch;
  watch.cores = (bench::CpuSeconds(pid) - cpuStart) / elapsed;
  watch.presented = damage / elapsed;
  watch.put = (counter.Frames() - putStart) / elapsed;
  return watch;
}

void Note(Figures& figures, const Watch& watch) {
  figures.cores.push_back(watch.cores);
  figures.presented.push_back(watch.presented);
  figures.put.push_back(watch.put);
}

bool Measure(Display* display, int damageEvent, testing_support::XFrameCounter& counter,
             const std::string& displayName, Program& program, double seconds) {
  const Window root = DefaultRootWindow(display);
  const Window window = XCreateSimpleWindow(display, root, 0, 0, kWidth, kHeight, 0, 0, 0);
  XMapRaised(display, window);
  XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", displayName.c_str(), 1);
    const std::string id = std::to_string(window);
    execl(program.path.c_str(), program.path.c_str(), "-window-id", id.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Start-up (pictures, the first frames) is not what is measured.
  const long before = counter.Frames();
  for (int i = 0; i < 300 && counter.Frames() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool drawing = counter.Frames() != before;
  if (drawing) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Note(program.phases[kShown], WatchPhase(display, damageEvent, counter, pid, seconds));

    XUnmapWindow(display, window);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Note(program.phases[kUnmapped], WatchPhase(display, damageEvent, counter, pid, seconds));

    XMapRaised(display, window);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window cover = XCreateWindow(display, root, 0, 0, kWidth + 20, kHeight + 20, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Note(program.phases[kCovered], WatchPhase(display, damageEvent, counter, pid, seconds));
    XDestroyWindow(display, cover);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XDestroyWindow(display, window);
  XSync(display, True);
  return drawing;
}

std::string Range(const std::vector<double>& values, const char* format) {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[64];
  const std::string f = std::string(format) + "–" + format;
  std::snprintf(text, sizeof text, f.c_str(), *low, *high);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "hidden-window-bench [SECONDS [ROUNDS [PROGRAM...]]]";
  double seconds = 3, roundCount = 3;
  bench::ReadPositiveArgument(argc, argv, 1, &seconds, usage);
  bench::ReadPositiveArgument(argc, argv, 2, &roundCount, usage);
  const int rounds = static_cast<int>(roundCount);
  std::vector<Program> programs = {{HL_PROGRAM_PATH, {}}};
  for (int i = 3; i < argc; ++i) programs.push_back({argv[i], {}});

  testing_support::XvfbServer server;
  if (!server.Start("1280x720x24")) {
    std::fprintf(stderr, "hidden-window-bench: cannot start Xvfb\n");
    return 1;
  }
  Display* display = XOpenDisplay(server.Display().c_str());
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int damageEvent = 0, damageError = 0;
  if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "hidden-window-bench: no DAMAGE extension\n");
    return 1;
  }
  testing_support::XFrameCounter counter;
  if (!counter.Start(server.Display())) {
    std::fprintf(stderr, "hidden-window-bench: no RECORD extension\n");
    return 1;
  }
  for (int round = 0; round < rounds; ++round) {
    for (Program& program : programs) {
      if (!Measure(display, damageEvent, counter, server.Display(), program, seconds)) {
        std::fprintf(stderr, "hidden-window-bench: %s drew nothing\n", program.path.c_str());
        return 1;
      }
    }
  }
  std::printf("-window-id %dx%d on Xvfb, %d rounds of %.1f s per phase (ranges over rounds)\n", kWidth, kHeight,
              rounds, seconds);
  for (const Program& program : programs) {
    std::printf("%s\n", program.path.c_str());
    for (int phase = 0; phase < kPhases; ++phase) {
      const Figures& f = program.phases[phase];
      std::vector<double> ratio;
      for (size_t i = 0; i < f.cores.size(); ++i) {
        const double shown = program.phases[kShown].cores[i];
        ratio.push_back(shown > 0 ? f.cores[i] / shown : 0);
      }
      std::printf("  %-9s %s cores (%s of shown), %s frames/s presented, %s frames/s put\n", kPhaseNames[phase],
                  Range(f.cores, "%.3f").c_str(), Range(ratio, "%.2f").c_str(), Range(f.presented, "%.1f").c_str(),
                  Range(f.put, "%.1f").c_str());
    }
  }
  XCloseDisplay(display);
  return 0;
}
