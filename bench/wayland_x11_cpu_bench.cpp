// CPU per frame of `harbor-lights -window` at the same size on Wayland (a
// private headless sway) and on X11 (a private Xvfb), and of `/s` on the
// sway's one output of that size (its overlay-layer surface, drawn through
// an offscreen framebuffer), side by side: rounds that rotate the three,
// each run warmed up and then watched for a while.
// Frames are counted by a preload (swap_counter.c) the same way on both; the
// CPU is the program's own from /proc, and the display server's beside it
// (sway composites the window, Xvfb only copies it). Figures are printed,
// never judged.
//   wayland-x11-cpu-bench [ROUNDS [SECONDS]]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/live_window_probe.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/spawn_program.h"
#include "tests/support/sway_server.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr const char* kSize = "640x360";
constexpr double kWarmUp = 2.0;

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

long Frames(const std::string& countFile) {
  std::ifstream in(countFile);
  long frames = 0;
  in >> frames;
  return frames;
}

pid_t Start(const std::vector<std::string>& environment, const std::vector<std::string>& mode,
            const std::string& log) {
  return testing_support::SpawnProgram(HL_PROGRAM_PATH, mode, environment, log);
}

struct Figures {
  double frameRate = 0;        // frames per second
  double cpuPerFrame = 0;      // the program's CPU milliseconds per frame
  double serverPerFrame = 0;   // the display server's
};

bool Watch(const std::vector<std::string>& environment, const std::vector<std::string>& mode, pid_t server,
           const std::string& scratch, double seconds, Figures* figures) {
  const std::string countFile = scratch + "/frames";
  std::remove(countFile.c_str());
  std::vector<std::string> env = environment;
  env.push_back("LD_PRELOAD=" HL_SWAP_COUNTER_PATH);
  env.push_back("HL_SWAP_COUNT_FILE=" + countFile);
  env.push_back("HOME=" + scratch);
  env.push_back("PATH=/usr/bin:/bin");
  const pid_t program = Start(env, mode, scratch + "/stderr");
  Pause(kWarmUp);
  const long frames0 = Frames(countFile);
  const double cpu0 = bench::CpuSeconds(program), server0 = bench::CpuSeconds(server);
  const auto t0 = std::chrono::steady_clock::now();
  Pause(seconds);
  const long frames1 = Frames(countFile);
  const double cpu1 = bench::CpuSeconds(program), server1 = bench::CpuSeconds(server);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(program, SIGTERM);
  int status = 0;
  waitpid(program, &status, 0);
  const long frames = frames1 - frames0;
  if (frames <= 0) return false;
  figures->frameRate = frames / elapsed;
  figures->cpuPerFrame = 1000.0 * (cpu1 - cpu0) / frames;
  figures->serverPerFrame = 1000.0 * (server1 - server0) / frames;
  return true;
}

void PrintRange(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("  %-34s %8.2f .. %8.2f (median %.2f)\n", what, values.front(), values.back(),
              values[values.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "wayland-x11-cpu-bench [ROUNDS [SECONDS]]";
  double roundCount = 4, seconds = 5.0;
  bench::ReadPositiveArgument(argc, argv, 1, &roundCount, usage);
  bench::ReadPositiveArgument(argc, argv, 2, &seconds, usage);
  const int rounds = static_cast<int>(roundCount);
  testing_support::SwayServer sway;
  testing_support::XvfbServer xvfb;
  if (!testing_support::SwayServer::Available() || !sway.Start(kSize)) {
    std::fprintf(stderr, "wayland-x11-cpu-bench: cannot start a headless sway\n");
    return 1;
  }
  if (!xvfb.Start("1280x1024x24")) {
    std::fprintf(stderr, "wayland-x11-cpu-bench: cannot start Xvfb\n");
    return 1;
  }
  testing_support::ScratchFolder scratch("wayland-x11-bench");
  const std::vector<std::string> wayland = {"XDG_RUNTIME_DIR=" + sway.RuntimeFolder(), "WAYLAND_DISPLAY=wayland-1"};
  const std::vector<std::string> x11 = {"DISPLAY=" + xvfb.Display()};
  struct Configuration {
    const char* name;
    const std::vector<std::string>* environment;
    std::vector<std::string> mode;
    pid_t server;
  };
  const Configuration configurations[] = {
      {"Wayland -window (sway, pixman)", &wayland, {"-window", "-geometry", kSize}, sway.Pid()},
      {"X11 -window (Xvfb)", &x11, {"-window", "-geometry", kSize}, xvfb.Pid()},
      {"Wayland /s (layer surface)", &wayland, {"/s"}, sway.Pid()},
  };
  constexpr int kCount = 3;
  std::vector<double> rate[kCount], cpu[kCount], server[kCount];
  std::printf("harbor-lights at %s, %d rounds of %.0f s after %.0f s of warm-up, rotating\n", kSize, rounds,
              seconds, kWarmUp);
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < kCount; ++k) {
      const int which = (round + k) % kCount;  // each goes first in turn
      const Configuration& c = configurations[which];
      Figures f;
      if (!Watch(*c.environment, c.mode, c.server, scratch.Path(), seconds, &f)) {
        std::printf("round %d %s: no frames\n", round + 1, c.name);
        continue;
      }
      std::printf("round %d %-32s %6.1f frames/s  %6.2f ms CPU/frame  server %6.2f ms/frame\n", round + 1, c.name,
                  f.frameRate, f.cpuPerFrame, f.serverPerFrame);
      rate[which].push_back(f.frameRate);
      cpu[which].push_back(f.cpuPerFrame);
      server[which].push_back(f.serverPerFrame);
    }
  }
  for (int which = 0; which < kCount; ++which) {
    if (cpu[which].empty()) continue;
    std::printf("%s:\n", configurations[which].name);
    PrintRange("frames per second", rate[which]);
    PrintRange("program CPU ms per frame", cpu[which]);
    PrintRange("display server CPU ms per frame", server[which]);
  }
  return 0;
}
