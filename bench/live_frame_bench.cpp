// The live frame on software GL: CPU time per presented frame, each program
// drawing into a 1280x720 window of the bench's own (-window-id) on a private
// Xvfb, frames counted by the X server's damage reports on that window.
// Measured in the same rounds, interleaved:
//   - the program as it is, and with GL_ARB_multitexture hidden from it
//     (HARBOR_LIGHTS_HIDE_GL_EXTENSIONS: the plain GL 1.1 path of one blended
//     pass per layer);
//   - the peer, the textured GL kaleidoscope of Debian's xscreensaver-gl
//     (gleidescope -delay 10000), and beside it that package's untextured
//     kaleidocycle (-delay 10000), when they are installed;
//   - the floor probe (floor_probe.cpp): two of the program's pictures as
//     one multitextured full-screen quad, once plain bilinear and once
//     trilinear (mipmapped, shrunk): the least a frame of two layers costs on
//     this driver, the trilinear one being the look's own floor;
//   - further programs given as arguments (an older build, say), run alike.
// All of it once as the driver chooses its threads and once with llvmpipe on
// one thread (LP_NUM_THREADS=1). Each figure prints with its range and median
// over the rounds, and each program's ratios to the two floors and to the
// peer, each worked out round by round.
//
//   live-frame-bench [SECONDS] [ROUNDS] [PROGRAM...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
#include <utility>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/live_window_probe.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr const char* kPeerPath = "/usr/libexec/xscreensaver/gleidescope";
constexpr const char* kBesidePath = "/usr/libexec/xscreensaver/kaleidocycle";
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Variant {
  Variant(std::string n, std::vector<std::string> c, std::string hidden = "")
      : name(std::move(n)), command(std::move(c)), hiddenExtensions(std::move(hidden)) {}
  std::string name;
  std::vector<std::string> command;  // the window id follows
  std::string hiddenExtensions;      // GL extensions the program is not to see
  // Per thread setting, the ms of CPU per presented frame in each round.
  std::vector<double> perFrame[2];
  double framesPerSecond[2] = {0, 0};
};

// A fresh 1280x720 window, mapped, for one run.
Window MakeWindow(Display* display) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel, &attributes);
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}

// One run of `seconds`: the ms of CPU per presented frame and the frames a second; false when it drew nothing.
bool Measure(Display* display, int damageEvent, const std::string& displayName, const Variant& v, bool oneThread,
             double seconds, double* perFrame, double* framesPerSecond) {
  const Window window = MakeWindow(display);
  const std::string id = std::to_string(window);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", displayName.c_str(), 1);
    if (!v.hiddenExtensions.empty()) setenv("HARBOR_LIGHTS_HIDE_GL_EXTENSIONS", v.hiddenExtensions.c_str(), 1);
    if (oneThread) setenv("LP_NUM_THREADS", "1", 1);
    std::vector<char*> argv;
    for (const std::string& a : v.command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(const_cast<char*>(id.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Let start-up (pictures, driver warm-up, first frames) pass before
  // measuring: from the first presented frame on, plus a second. On a busy
  // machine that may take several seconds.
  for (int i = 0; i < 60 && bench::WatchPresentedFrames(display, damageEvent, window, pid, 0.25).frames == 0; ++i) {
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const bench::Presented presented = bench::WatchPresentedFrames(display, damageEvent, window, pid, seconds);
  // A program that ended meanwhile (or never started) has no CPU time left to read.
  const bool ended = waitpid(pid, nullptr, WNOHANG) == pid;
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  XDestroyWindow(display, window);
  // Events of the window that went away.
  XSync(display, True);
  if (ended || presented.frames == 0) return false;
  *perFrame = 1000.0 * presented.cpu / presented.frames;
  *framesPerSecond = presented.frames / presented.seconds;
  return true;
}

// "low-high (median)" of the rounds' figures.
std::string Range(std::vector<double> values) {
  if (values.empty()) return "-";
  std::sort(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f-%.2f (%.2f)", values.front(), values.back(), values[values.size() / 2]);
  return text;
}

// Round by round, a's figure over b's.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  return ratios;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "live-frame-bench [SECONDS [ROUNDS [PROGRAM...]]]";
  double seconds = 4, roundCount = 3;
  bench::ReadPositiveArgument(argc, argv, 1, &seconds, usage);
  bench::ReadPositiveArgument(argc, argv, 2, &roundCount, usage);
  const int rounds = static_cast<int>(roundCount);
  std::vector<Variant> variants;
  variants.emplace_back("ours", std::vector<std::string>{HL_PROGRAM_PATH, "-window-id"});
  variants.emplace_back("ours GL 1.1", std::vector<std::string>{HL_PROGRAM_PATH, "-window-id"}, "-GL_ARB_multitexture");
  variants.emplace_back("floor bilinear", std::vector<std::string>{HL_FLOOR_PROBE_PATH, "-window-id"});
  variants.emplace_back("floor trilinear", std::vector<std::string>{HL_FLOOR_PROBE_PATH, "--trilinear", "-window-id"});
  const bool peer = access(kPeerPath, X_OK) == 0;
  const size_t peerIndex = variants.size();
  if (peer) {
    variants.emplace_back("gleidescope", std::vector<std::string>{kPeerPath, "-delay", "10000", "-window-id"});
    if (access(kBesidePath, X_OK) == 0)
      variants.emplace_back("kaleidocycle", std::vector<std::string>{kBesidePath, "-delay", "10000", "-window-id"});
  } else {
    std::printf("live-frame-bench: the peer %s is missing (sudo apt-get install xscreensaver-gl): measured without it\n",
                kPeerPath);
  }
  for (int i = 3; i < argc; ++i) variants.emplace_back(argv[i], std::vector<std::string>{argv[i], "-window-id"});

  testing_support::XvfbServer server;
  if (!server.Start("1920x1080x24")) {
    std::fprintf(stderr, "live-frame-bench: cannot start Xvfb\n");
    return 1;
  }
  Display* display = XOpenDisplay(server.Display().c_str());
  // Windows of finished runs vanish under their pending requests: not our concern.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int damageEvent = 0, damageError = 0;
  if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "live-frame-bench: no DAMAGE extension\n");
    return 1;
  }
  for (int round = 0; round < rounds; ++round)
    for (int oneThread = 0; oneThread < 2; ++oneThread)
      for (Variant& v : variants) {
        double perFrame = 0, framesPerSecond = 0;
        if (!Measure(display, damageEvent, server.Display(), v, oneThread, seconds, &perFrame, &framesPerSecond)) {
          std::fprintf(stderr, "live-frame-bench: %s: ended early or presented no frame\n", v.name.c_str());
          return 1;
        }
        v.perFrame[oneThread].push_back(perFrame);
        v.framesPerSecond[oneThread] += framesPerSecond / rounds;
      }

  const Variant& bilinear = variants[2];
  const Variant& trilinear = variants[3];
  const Variant* peerVariant = peer ? &variants[peerIndex] : nullptr;
  int nameWidth = 0;
  for (const Variant& v : variants) nameWidth = std::max(nameWidth, static_cast<int>(v.name.size()));
  for (int oneThread = 0; oneThread < 2; ++oneThread) {
    std::printf("-window-id %dx%d, %d rounds of %.1f s, llvmpipe %s; low-high (median) over the rounds:\n", kWidth,
                kHeight, rounds, seconds, oneThread ? "on one thread (LP_NUM_THREADS=1)" : "with its own thread count");
    std::printf("  %-*s %8s  %-22s  %-19s  %-19s  %s\n", nameWidth, "", "frames/s", "ms CPU per frame",
                "x trilinear floor", "x bilinear floor", peerVariant ? "x the peer (gleidescope)" : "");
    for (const Variant& v : variants) {
      std::printf("  %-*s %8.1f  %-22s  %-19s  %-19s", nameWidth, v.name.c_str(), v.framesPerSecond[oneThread],
                  Range(v.perFrame[oneThread]).c_str(),
                  Range(Ratios(v.perFrame[oneThread], trilinear.perFrame[oneThread])).c_str(),
                  Range(Ratios(v.perFrame[oneThread], bilinear.perFrame[oneThread])).c_str());
      if (peerVariant)
        std::printf("  %s", Range(Ratios(v.perFrame[oneThread], peerVariant->perFrame[oneThread])).c_str());
      std::printf("\n");
    }
  }
  XCloseDisplay(display);
  return 0;
}
