// From exec to the first lit frame: each program is started with -root on a
// 1280x720 window of the bench's own ($XSCREENSAVER_WINDOW, as the daemon
// starts a saver) on a private Xvfb, and the time runs from just before the
// exec to the damage report after which the window, read back, first shows
// something other than black: both the time the bench saw it and the time
// the server stamped on that damage report, which a program busy with later
// work, or a bench waiting for a core, does not push back. Beside them, the
// CPU the process had used by the time the bench saw the frame (all its
// threads, from /proc/PID/task/*/schedstat): on a shared machine the times
// are mostly waiting for a core, the CPU much less so. The
// programs take turns, round after round, so that the load falls on all
// alike; the ranges print with the ratio of the medians to our program's and
// to the peer's: the textured GL kaleidoscope of Debian's xscreensaver-gl
// (gleidescope), with its untextured kaleidocycle beside it, when installed.
// Figures only: nothing is asserted.
//
//   first-frame-bench [ROUNDS] [PROGRAM...]
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_arguments.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The peer, and a second hack of the same package measured beside it.
constexpr const char* kPeerPath = "/usr/libexec/xscreensaver/gleidescope";
constexpr const char* kBesidePath = "/usr/libexec/xscreensaver/kaleidocycle";
constexpr double kGiveUpSeconds = 30;

struct Program {
  Program(std::string n, std::vector<std::string> a) : name(std::move(n)), args(std::move(a)) {}
  std::string name;
  std::vector<std::string> args;  // the program first
  std::vector<double> milliseconds;
  std::vector<double> serverMilliseconds;
  std::vector<double> cpuMilliseconds;
};

// The CPU milliseconds process `pid` has used so far, summed over its threads
// (nanoseconds on the CPU, the first field of each task's schedstat).
double CpuMilliseconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (!folder) return 0;
  double nanoseconds = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
    if (!f) continue;
    unsigned long long onCpu = 0;
    if (std::fscanf(f, "%llu", &onCpu) == 1) nanoseconds += static_cast<double>(onCpu);
    std::fclose(f);
  }
  closedir(folder);
  return nanoseconds / 1e6;
}

// What one start took.
struct Start {
  double milliseconds = -1;  // to the first lit frame; negative when none came
  double serverMilliseconds = 0;
  double cpuMilliseconds = 0;
};

// The server's time now (ms), from the notice of a change to a property of
// `window`, which selects property changes.
Time ServerTime(Display* display, Window window) {
  const Atom atom = XInternAtom(display, "_HL_FIRST_FRAME_BENCH", False);
  XChangeProperty(display, window, atom, XA_STRING, 8, PropModeReplace, nullptr, 0);
  XEvent event;
  XWindowEvent(display, window, PropertyChangeMask, &event);
  return event.xproperty.time;
}

// Whether the window shows anything: a lit pixel among every fourth (the
// peer's first frames show one small shape on black, ours a full picture).
bool Lit(Display* display, Window window) {
  XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < kHeight && !lit; y += 2) {
    for (int x = 0; x < kWidth && !lit; x += 2) {
      const unsigned long pixel = XGetPixel(image, x, y);
      lit = ((pixel >> 16) & 0xff) > 24 || ((pixel >> 8) & 0xff) > 24 || (pixel & 0xff) > 24;
    }
  }
  XDestroyImage(image);
  return lit;
}

// One start.
Start Measure(Display* display, int damageEvent, const std::string& displayName, const Program& program) {
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  XMapRaised(display, window);
  XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
  }
  const std::string id = std::to_string(window);
  std::vector<char*> argv;
  for (const std::string& arg : program.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const Time serverStart = ServerTime(display, window);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", displayName.c_str(), 1);
    setenv("XSCREENSAVER_WINDOW", id.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Start result;
  while (result.milliseconds < 0 && Clock::now() - start < std::chrono::duration<double>(kGiveUpSeconds)) {
    if (XPending(display) == 0) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, 10);  // the server sends damage as the frames come
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != damageEvent + XDamageNotify) continue;
    const auto at = Clock::now();
    const double cpu = CpuMilliseconds(pid);
    // The image read next shows every report received so far: the last one's time is the frame's.
    Time stamped = reinterpret_cast<XDamageNotifyEvent&>(event).timestamp;
    while (XCheckTypedWindowEvent(display, window, damageEvent + XDamageNotify, &event))
      stamped = reinterpret_cast<XDamageNotifyEvent&>(event).timestamp;
    if (Lit(display, window)) {
      result.milliseconds = std::chrono::duration<double, std::milli>(at - start).count();
      result.serverMilliseconds = static_cast<double>(static_cast<uint32_t>(stamped - serverStart));
      result.cpuMilliseconds = cpu;
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XDestroyWindow(display, window);
  XSync(display, True);
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  double roundCount = 10;
  bench::ReadPositiveArgument(argc, argv, 1, &roundCount, "first-frame-bench [ROUNDS [PROGRAM...]]");
  const int rounds = static_cast<int>(roundCount);
  std::vector<Program> programs = {{"harbor-lights", {HL_PROGRAM_PATH, "-root"}}};
  for (int i = 2; i < argc; ++i) programs.push_back({argv[i], {argv[i], "-root"}});
  const bool peer = access(kPeerPath, X_OK) == 0;
  const size_t peerIndex = programs.size();
  if (peer) {
    programs.push_back({"gleidescope (the peer)", {kPeerPath, "-root"}});
    if (access(kBesidePath, X_OK) == 0) programs.push_back({"kaleidocycle", {kBesidePath, "-root"}});
  } else {
    std::printf("the peer %s is missing: install Debian's xscreensaver-gl (scripts/install-deps.sh --bench)\n",
                kPeerPath);
  }

  testing_support::XvfbServer server;
  if (!server.Start("1280x720x24")) {
    std::fprintf(stderr, "first-frame-bench: cannot start Xvfb\n");
    return 1;
  }
  Display* display = XOpenDisplay(server.Display().c_str());
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int damageEvent = 0, damageError = 0;
  if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "first-frame-bench: no DAMAGE extension\n");
    return 1;
  }
  for (int round = 0; round < rounds; ++round) {
    // Each round begins with the next program: none always starts right
    // after the same one.
    for (size_t k = 0; k < programs.size(); ++k) {
      Program& program = programs[(round + k) % programs.size()];
      const Start result = Measure(display, damageEvent, server.Display(), program);
      if (result.milliseconds < 0) {
        std::fprintf(stderr, "first-frame-bench: %s showed no lit frame\n", program.name.c_str());
        return 1;
      }
      program.milliseconds.push_back(result.milliseconds);
      program.serverMilliseconds.push_back(result.serverMilliseconds);
      program.cpuMilliseconds.push_back(result.cpuMilliseconds);
    }
  }
  std::printf("exec to the first lit frame, -root on a %dx%d window, %d rounds interleaved:\n", kWidth, kHeight,
              rounds);
  const auto print = [&](const char* what, std::vector<double> Program::*figures) {
    std::printf(" %s\n", what);
    const double ours = Median(programs[0].*figures);
    const double theirs = peer ? Median(programs[peerIndex].*figures) : 0;
    for (const Program& program : programs) {
      const std::vector<double>& values = program.*figures;
      const auto [low, high] = std::minmax_element(values.begin(), values.end());
      const double median = Median(values);
      std::printf("  %-40s %6.1f-%6.1f, median %6.1f, %.2fx ours", program.name.c_str(), *low, *high, median,
                  median / ours);
      if (peer && theirs > 0) std::printf(", %.2fx the peer's", median / theirs);
      std::printf("\n");
    }
  };
  print("ms from exec, as the server stamped the damage", &Program::serverMilliseconds);
  print("ms from exec, as the bench saw it", &Program::milliseconds);
  print("ms of CPU by then (all threads)", &Program::cpuMilliseconds);
  XCloseDisplay(display);
  return 0;
}
