// The idle watcher (harbor-lights --idle) while it waits, and how soon the
// saver shows once the session has gone idle:
//  - resident memory (VmRSS, VmHWM) and CPU (utime+stime, and the
//    scheduler's own nanoseconds) of a watcher waiting SECONDS on a private
//    Xvfb and on a private headless sway, against 8 MiB and 0.001 cores;
//    and whether anything of GL is mapped in it;
//  - on Xvfb and on sway, from the idle moment (the last input, made here
//    through XTEST or wtype, plus the watch's length) to the saver's first
//    lit frame on the screen, against one second, over ROUNDS rounds (a key
//    ends each saver).
// Figures only: nothing is asserted.
//
//   idle-watcher-bench [SECONDS [ROUNDS]]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_arguments.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/spawn_program.h"
#include "tests/support/sway_server.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMemoryGoalMiB = 8;
constexpr double kCpuGoalCores = 0.001;
constexpr double kFirstFrameGoalMs = 1000;
constexpr int kIdleAfterSeconds = 2;
constexpr double kGiveUpSeconds = 30;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// A field of /proc/PID/status in kB.
double StatusKiB(pid_t pid, const char* field) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(std::string(field) + ":", 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1);
  }
  return -1;
}

// utime + stime, in seconds.
double CpuSeconds(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The scheduler's count of the time on a CPU, in seconds (nanosecond resolution).
double ScheduledSeconds(pid_t pid) {
  return std::atof(ReadFile("/proc/" + std::to_string(pid) + "/schedstat").c_str()) / 1e9;
}

std::string MappedGl(pid_t pid) {
  const std::string maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
  std::string found;
  for (const char* library : {"libGL", "libEGL", "libOpenGL", "libgallium", "libLLVM", "harbor-lights-x11",
                              "harbor-lights-wayland"}) {
    if (maps.find(library) != std::string::npos) found += std::string(found.empty() ? "" : ", ") + library;
  }
  return found.empty() ? "none" : found;
}

void Verdict(const char* what, double value, double goal, const char* unit) {
  std::printf("  %-28s %12.6g %s   goal < %g %s: %s\n", what, value, unit, goal, unit, value < goal ? "met" : "MISSED");
}

// A watcher started with `environment`, measured over `seconds` after a
// second to settle.
bool MeasureWaiting(const char* where, const std::vector<std::string>& environment, double seconds) {
  testing_support::ScratchFolder scratch("idle-bench");
  const pid_t pid = testing_support::SpawnProgram(HL_PROGRAM_PATH, {"--idle", "--idle-after", "86400"},
                                                  environment, scratch.File("stderr"));
  if (pid <= 0) return false;
  Sleep(1);
  if (waitpid(pid, nullptr, WNOHANG) != 0) {
    std::printf("%s: the watcher ended: %s", where, ReadFile(scratch.File("stderr")).c_str());
    return false;
  }
  const double cpu0 = CpuSeconds(pid), sched0 = ScheduledSeconds(pid);
  const auto start = Clock::now();
  Sleep(seconds);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds(pid) - cpu0, sched = ScheduledSeconds(pid) - sched0;
  const double rss = StatusKiB(pid, "VmRSS") / 1024, hwm = StatusKiB(pid, "VmHWM") / 1024;
  const std::string gl = MappedGl(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf("%s, waiting %.0f s:\n", where, wall);
  Verdict("VmRSS", rss, kMemoryGoalMiB, "MiB");
  Verdict("VmHWM", hwm, kMemoryGoalMiB, "MiB");
  Verdict("CPU, utime+stime", cpu / wall, kCpuGoalCores, "cores");
  Verdict("CPU, scheduler's count", sched / wall, kCpuGoalCores, "cores");
  std::printf("  GL mapped while waiting: %s\n", gl.c_str());
  return true;
}

// Whether the screen shows anything but the black root: among every fourth pixel.
bool Lit(Display* display) {
  const int w = DisplayWidth(display, 0), h = DisplayHeight(display, 0);
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < h && !lit; y += 2) {
    for (int x = 0; x < w && !lit; x += 2) {
      const unsigned long p = XGetPixel(image, x, y);
      lit = ((p >> 16) & 0xff) > 24 || ((p >> 8) & 0xff) > 24 || (p & 0xff) > 24;
    }
  }
  XDestroyImage(image);
  return lit;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

// Idle moment → first lit frame, `rounds` times on one watcher.
void MeasureFirstFrame(int rounds) {
  testing_support::XvfbServer server;
  if (!server.Start("1280x720x24", {"-br"})) {
    std::printf("idle → first frame: cannot start Xvfb\n");
    return;
  }
  Display* display = XOpenDisplay(server.Display().c_str());
  if (!display) return;
  testing_support::ScratchFolder scratch("idle-bench");
  const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "DISPLAY=" + server.Display(),
                                                "XDG_RUNTIME_DIR=" + scratch.Path(), "HOME=" + scratch.Path()};
  const pid_t pid = testing_support::SpawnProgram(
      HL_PROGRAM_PATH, {"--idle", "--idle-after", std::to_string(kIdleAfterSeconds)}, environment,
      scratch.File("stderr"));
  std::vector<double> ms;
  for (int round = 0; round < rounds; ++round) {
    // The last input, then the screen read until it lights.
    XTestFakeMotionEvent(display, 0, 10 + round % 2, 10, CurrentTime);
    XSync(display, False);
    const auto idle = Clock::now() + std::chrono::seconds(kIdleAfterSeconds);
    double seen = -1;
    while (seen < 0 && Clock::now() - idle < std::chrono::duration<double>(kGiveUpSeconds)) {
      if (Lit(display)) seen = std::chrono::duration<double, std::milli>(Clock::now() - idle).count();
      else Sleep(0.005);
    }
    if (seen < 0) {
      std::printf("  round %d: no frame within %g s: %s", round, kGiveUpSeconds,
                  ReadFile(scratch.File("stderr")).c_str());
      break;
    }
    ms.push_back(seen);
    // A key ends the saver; the screen goes black again.
    const auto keyAt = Clock::now();
    while (Lit(display) && Clock::now() - keyAt < std::chrono::duration<double>(kGiveUpSeconds)) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, 'a'), True, CurrentTime);
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, 'a'), False, CurrentTime);
      XSync(display, False);
      Sleep(0.3);
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(display);
  std::printf("Xvfb 1280x720, idle moment → saver's first lit frame, %zu rounds:", ms.size());
  for (double m : ms) std::printf(" %.0f", m);
  std::printf(" ms\n");
  if (!ms.empty()) Verdict("median", Median(ms), kFirstFrameGoalMs, "ms");
}

// A screenshot of a sway output through grim, as PPM: whether anything but
// sway's empty grey (63, 63, 63) or black shows, among every fourth pixel.
bool SwayOutputLit(const testing_support::SwayServer& sway, const std::string& file) {
  if (sway.Run("grim -t ppm -o HEADLESS-1 '" + file + "' 2>/dev/null") != 0) return false;
  const std::string ppm = ReadFile(file);
  std::istringstream header(ppm);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  header >> magic >> width >> height >> maximum;
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  if (magic != "P6" || maximum != 255 || ppm.size() < start + 3ul * width * height) return false;
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + 3ul * (y * width + x));
      const bool grey = p[0] == 63 && p[1] == 63 && p[2] == 63;
      if (!grey && p[0] + p[1] + p[2] > 72) return true;
    }
  }
  return false;
}

// The same on a headless sway: the last input is a key of wtype's, the
// first frame the first screenshot that shows it (grim takes some tens of
// milliseconds a shot, which the figure includes).
void MeasureFirstFrameSway(int rounds) {
  testing_support::SwayServer sway;
  if (!testing_support::SwayServer::Available() || !sway.Start("1280x720")) {
    std::printf("sway, idle → first frame: cannot start sway\n");
    return;
  }
  testing_support::ScratchFolder scratch("idle-bench");
  const pid_t pid = testing_support::SpawnProgram(
      HL_PROGRAM_PATH, {"--idle", "--idle-after", std::to_string(kIdleAfterSeconds)},
      {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + sway.RuntimeFolder(), "WAYLAND_DISPLAY=wayland-1",
       "HOME=" + scratch.Path()},
      scratch.File("stderr"));
  const std::string shot = scratch.File("shot.ppm");
  std::vector<double> ms;
  for (int round = 0; round < rounds; ++round) {
    sway.Run("wtype -k shift >/dev/null 2>&1");
    const auto idle = Clock::now() + std::chrono::seconds(kIdleAfterSeconds);
    double seen = -1;
    while (seen < 0 && Clock::now() - idle < std::chrono::duration<double>(kGiveUpSeconds)) {
      if (SwayOutputLit(sway, shot)) seen = std::chrono::duration<double, std::milli>(Clock::now() - idle).count();
    }
    if (seen < 0) {
      std::printf("  round %d: no frame within %g s: %s", round, kGiveUpSeconds, ReadFile(scratch.File("stderr")).c_str());
      break;
    }
    ms.push_back(seen);
    const auto keyAt = Clock::now();
    while (SwayOutputLit(sway, shot) && Clock::now() - keyAt < std::chrono::duration<double>(kGiveUpSeconds)) {
      sway.Run("wtype -s 300 -k space >/dev/null 2>&1");
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf("headless sway 1280x720, idle moment → saver's first frame on a screenshot, %zu rounds:", ms.size());
  for (double m : ms) std::printf(" %.0f", m);
  std::printf(" ms\n");
  if (!ms.empty()) Verdict("median", Median(ms), kFirstFrameGoalMs, "ms");
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "idle-watcher-bench [SECONDS [ROUNDS]]";
  double seconds = 60, rounds = 5;
  bench::ReadPositiveArgument(argc, argv, 1, &seconds, usage);
  bench::ReadPositiveArgument(argc, argv, 2, &rounds, usage);

  testing_support::XvfbServer xvfb;
  testing_support::ScratchFolder runtime("idle-bench-runtime");
  if (xvfb.Start("1280x720x24")) {
    MeasureWaiting("Xvfb (MIT-SCREEN-SAVER)",
                   {"PATH=/usr/bin:/bin", "DISPLAY=" + xvfb.Display(), "XDG_RUNTIME_DIR=" + runtime.Path(),
                    "HOME=" + runtime.Path()},
                   seconds);
    xvfb.Stop();
  } else {
    std::printf("Xvfb: cannot start it\n");
  }

  if (testing_support::SwayServer::Available()) {
    testing_support::SwayServer sway;
    if (sway.Start("1280x720")) {
      MeasureWaiting("headless sway 1.7 (org_kde_kwin_idle)",
                     {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + sway.RuntimeFolder(), "WAYLAND_DISPLAY=wayland-1",
                      "HOME=" + runtime.Path()},
                     seconds);
    } else {
      std::printf("sway: cannot start it\n");
    }
  } else {
    std::printf("sway: not installed (scripts/install-deps.sh)\n");
  }

  MeasureFirstFrame(static_cast<int>(rounds));
  MeasureFirstFrameSway(static_cast<int>(rounds));
  return 0;
}
