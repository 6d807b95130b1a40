// How far a ring copied from one wedge drawn once (once_drawn_wedge.h) would
// stray from the designed drawing. Two child processes render the same frames
// from the same seed on headless contexts, one as designed, one with the ring
// copied from one wedge drawn once; frame by frame this compares them: PSNR
// over the colour channels and the share of pixels whose every channel is
// within 4. It prints both minima over the frames and the CPU each render
// spent drawing a frame, and saves crops of the frame that strays most
// (designed, copied, and both side by side) into OUTDIR.
//
//   once-drawn-wedge-fidelity OUTDIR [SECONDS] [FPS] [SEED...]
//
// The defaults (66 s at 10 frames a second, 1280x720) cover the wedge blend
// a minute into the animation.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "bench/once_drawn_wedge.h"
#include "frames/png_image.h"
#include "platform/clock.h"
#include "platform/headless/headless_gl_context.h"
#include "renderer/kaleidoscope_renderer.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTolerance = 4;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 4;

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The renderer's frame with the ring copied from its first wedge, where that
// can be drawn (otherwise, in a blend say, as designed): clear, camera, clock
// and scene, then the ring.
void OnceDrawnFrame(hl::KaleidoscopeRenderer& renderer, hl::OnceDrawnWedge& once) {
  glDrawBuffer(GL_BACK);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  gluLookAt(0, 0, 5.5, 0, 0, 0, 0, 1, 0);
  renderer.Tick();
  const hl::WedgeConfig& config =
      hl::transition.inTransition ? hl::BlendedConfig(renderer.timeSeconds) : *renderer.current;
  renderer.mirrors = true;
  hl::Scene& scene = *renderer.scene;
  scene.Begin();
  const bool drawn = once.Draw(scene, config);
  scene.End();
  if (!drawn) renderer.DrawWedges(config);
  glFlush();
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The child: renders `frames` frames at `fps` from `seed` into `fd`, raw RGBA.
[[noreturn]] void Render(int fd, bool once, uint32_t seed, long frames, double fps) {
  platform::VirtualTimeSource clock;
  clock.SetCalendarTime(static_cast<std::time_t>(seed));
  platform::UseTimeSource(&clock);
  platform::HeadlessGlContext context;
  if (!context.Create(kWidth, kHeight)) _exit(1);
  hl::KaleidoscopeRenderer renderer;
  renderer.Create(kWidth, kHeight);
  hl::OnceDrawnWedge onceDrawn;
  double drawing = 0;  // CPU seconds of the process (llvmpipe's threads included) while frames are drawn
  for (long k = 0; k < frames; ++k) {
    clock.SetCounter(std::llround(static_cast<double>(k) * clock.CounterFrequency() / fps));
    const double before = ProcessCpuSeconds();
    if (once) {
      OnceDrawnFrame(renderer, onceDrawn);
    } else {
      renderer.Frame(true);
    }
    glFinish();
    drawing += ProcessCpuSeconds() - before;
    const frames::RgbaImage image = context.ReadPixels();
    if (!WriteAll(fd, image.pixels.data(), kFrameBytes)) _exit(1);
  }
  if (!WriteAll(fd, reinterpret_cast<const uint8_t*>(&drawing), sizeof drawing)) _exit(1);
  _exit(0);
}

pid_t StartRender(bool once, uint32_t seed, long frames, double fps, int* fd) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    Render(ends[1], once, seed, frames, fps);
  }
  close(ends[1]);
  *fd = ends[0];
  return pid;
}

struct Comparison {
  double psnr = 0;
  double withinShare = 0;
  int worstX = 0, worstY = 0;  // where the differing pixels gather
};

Comparison Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double squares = 0;
  long within = 0;
  double sumX = 0, sumY = 0;
  long off = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
      int most = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = static_cast<int>(a[i + c]) - b[i + c];
        squares += d * d;
        most = std::max(most, std::abs(d));
      }
      if (most <= kTolerance) {
        ++within;
      } else {
        sumX += x;
        sumY += y;
        ++off;
      }
    }
  Comparison result;
  const double mse = squares / (3.0 * kWidth * kHeight);
  result.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
  result.withinShare = static_cast<double>(within) / (static_cast<double>(kWidth) * kHeight);
  result.worstX = off ? static_cast<int>(sumX / off) : kWidth / 2;
  result.worstY = off ? static_cast<int>(sumY / off) : kHeight / 2;
  return result;
}

frames::RgbaImage Crop(const std::vector<uint8_t>& frame, int left, int top, int width, int height) {
  frames::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    std::copy_n(&frame[(static_cast<size_t>(top + y) * kWidth + left) * 4], static_cast<size_t>(width) * 4,
                &image.pixels[static_cast<size_t>(y) * width * 4]);
  return image;
}

frames::RgbaImage SideBySide(const frames::RgbaImage& left, const frames::RgbaImage& right) {
  frames::RgbaImage image;
  image.width = left.width + 8 + right.width;
  image.height = left.height;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 255);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(left.At(0, y), static_cast<size_t>(left.width) * 4, &image.pixels[static_cast<size_t>(y) * image.width * 4]);
    std::copy_n(right.At(0, y), static_cast<size_t>(right.width) * 4,
                &image.pixels[(static_cast<size_t>(y) * image.width + left.width + 8) * 4]);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: once-drawn-wedge-fidelity OUTDIR [SECONDS] [FPS] [SEED...]\n");
    return 2;
  }
  const std::string outDir = argv[1];
  const double seconds = argc > 2 ? std::atof(argv[2]) : 66;
  const double fps = argc > 3 ? std::atof(argv[3]) : 10;
  std::vector<uint32_t> seeds;
  for (int i = 4; i < argc; ++i) seeds.push_back(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)));
  if (seeds.empty()) seeds.push_back(1);
  const long frames = std::lround(seconds * fps);

  bool met = true;
  for (uint32_t seed : seeds) {
    int designedFd = -1, onceFd = -1;
    const pid_t designed = StartRender(false, seed, frames, fps, &designedFd);
    const pid_t once = StartRender(true, seed, frames, fps, &onceFd);
    std::vector<uint8_t> a(kFrameBytes), b(kFrameBytes), worstA, worstB;
    double minPsnr = 1e9, minWithin = 2, sumPsnr = 0;
    long worstFrame = -1, minWithinFrame = -1, compared = 0;
    Comparison worst;
    for (long k = 0; k < frames; ++k) {
      if (!ReadAll(designedFd, a.data(), kFrameBytes) || !ReadAll(onceFd, b.data(), kFrameBytes)) break;
      const Comparison c = Compare(a, b);
      ++compared;
      sumPsnr += std::min(c.psnr, 99.0);
      if (c.withinShare < minWithin) {
        minWithin = c.withinShare;
        minWithinFrame = k;
      }
      if (c.psnr < minPsnr) {
        minPsnr = c.psnr;
        worstFrame = k;
        worst = c;
        worstA = a;
        worstB = b;
      }
    }
    double designedCpu = 0, onceCpu = 0;
    const bool timed = compared == frames &&
                       ReadAll(designedFd, reinterpret_cast<uint8_t*>(&designedCpu), sizeof designedCpu) &&
                       ReadAll(onceFd, reinterpret_cast<uint8_t*>(&onceCpu), sizeof onceCpu);
    close(designedFd);
    close(onceFd);
    int status = 0;
    waitpid(designed, &status, 0);
    waitpid(once, &status, 0);
    if (compared != frames) {
      std::fprintf(stderr, "once-drawn-wedge-fidelity: seed %u: only %ld of %ld frames rendered\n", seed, compared, frames);
      return 1;
    }
    const bool ok = minPsnr >= 45.0 && minWithin >= 0.999;
    met = met && ok;
    std::printf("seed %u, %ld frames of %dx%d over %.0f s: PSNR min %.2f dB (frame %ld, %.2f s), mean %.2f dB; "
                "pixels within +-%d: min %.4f%% (frame %ld): %s\n",
                seed, frames, kWidth, kHeight, seconds, minPsnr, worstFrame, worstFrame / fps, sumPsnr / frames,
                kTolerance, 100 * minWithin, minWithinFrame, ok ? "within the bound" : "OUTSIDE the bound");
    // Both renders ran side by side, each with llvmpipe's threads: a figure, not a race.
    if (timed)
      std::printf("  CPU per frame drawn (headless, both renders at once): designed %.2f ms, copied %.2f ms (%.2fx)\n",
                  1000 * designedCpu / frames, 1000 * onceCpu / frames, designedCpu > 0 ? onceCpu / designedCpu : 0.0);
    if (worstFrame >= 0) {
      const int w = 400, h = 300;
      const int left = std::clamp(worst.worstX - w / 2, 0, kWidth - w);
      const int top = std::clamp(worst.worstY - h / 2, 0, kHeight - h);
      const frames::RgbaImage designedCrop = Crop(worstA, left, top, w, h), onceCrop = Crop(worstB, left, top, w, h);
      const std::string stem = outDir + "/seed-" + std::to_string(seed) + "-frame-" + std::to_string(worstFrame);
      std::string error;
      if (!frames::WritePng(stem + "-designed.png", designedCrop, &error, false) ||
          !frames::WritePng(stem + "-once.png", onceCrop, &error, false) ||
          !frames::WritePng(stem + "-side-by-side.png", SideBySide(designedCrop, onceCrop), &error, false)) {
        std::fprintf(stderr, "once-drawn-wedge-fidelity: %s\n", error.c_str());
        return 1;
      }
      std::printf("  crops (%d,%d %dx%d, top-left origin): %s-{designed,once,side-by-side}.png\n", left, top, w, h,
                  stem.c_str());
    }
  }
  return met ? 0 : 3;
}
