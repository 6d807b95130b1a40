// From exec to the first lit frame: each program is started with -root on a
// 1280x720 window of the bench's own ($XSCREENSAVER_WINDOW, as the daemon
// starts a saver) on a private Xvfb, and the time runs from just before the
// exec to the damage report after which the window, read back, first shows
// something other than black. The programs take turns, round after round, so
// that the load of a shared machine falls on all alike; the ranges print
// with the ratio of the medians to the peer's (the kaleidocycle hack of
// xscreensaver-gl, when installed) and to our program's. Figures only:
// nothing is asserted.
//
//   first-frame-bench [ROUNDS] [PROGRAM...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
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
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr const char* kPeerPath = "/usr/libexec/xscreensaver/kaleidocycle";
constexpr double kGiveUpSeconds = 30;

struct Program {
  std::string name;
  std::vector<std::string> args;  // the program first
  std::vector<double> milliseconds;
};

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

// One start; the milliseconds to the first lit frame, or a negative number.
double Measure(Display* display, int damageEvent, const std::string& displayName, const Program& program) {
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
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

  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", displayName.c_str(), 1);
    setenv("XSCREENSAVER_WINDOW", id.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  double milliseconds = -1;
  while (milliseconds < 0 && Clock::now() - start < std::chrono::duration<double>(kGiveUpSeconds)) {
    if (XPending(display) == 0) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, 10);  // the server sends damage as the frames come
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != damageEvent + XDamageNotify) continue;
    const auto at = Clock::now();
    if (Lit(display, window)) milliseconds = std::chrono::duration<double, std::milli>(at - start).count();
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XDestroyWindow(display, window);
  XSync(display, True);
  return milliseconds;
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
  std::vector<Program> programs = {{"harbor-lights", {HL_PROGRAM_PATH, "-root"}, {}}};
  for (int i = 2; i < argc; ++i) programs.push_back({argv[i], {argv[i], "-root"}, {}});
  const bool peer = access(kPeerPath, X_OK) == 0;
  if (peer) {
    programs.push_back({"kaleidocycle", {kPeerPath, "-root"}, {}});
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
    for (Program& program : programs) {
      const double ms = Measure(display, damageEvent, server.Display(), program);
      if (ms < 0) {
        std::fprintf(stderr, "first-frame-bench: %s showed no lit frame\n", program.name.c_str());
        return 1;
      }
      program.milliseconds.push_back(ms);
    }
  }
  std::printf("exec to the first lit frame, -root on a %dx%d window, %d rounds interleaved (ms)\n", kWidth, kHeight,
              rounds);
  const double ours = Median(programs[0].milliseconds);
  const double theirs = peer ? Median(programs.back().milliseconds) : 0;
  for (const Program& program : programs) {
    const auto [low, high] = std::minmax_element(program.milliseconds.begin(), program.milliseconds.end());
    const double median = Median(program.milliseconds);
    std::printf("  %-40s %6.1f–%6.1f, median %6.1f, %.2fx ours", program.name.c_str(), *low, *high, median,
                median / ours);
    if (peer) std::printf(", %.2fx the peer's", median / theirs);
    std::printf("\n");
  }
  XCloseDisplay(display);
  return 0;
}
