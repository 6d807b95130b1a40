// The layers' arithmetic. Each step is worked in double precision from the
// single-precision fields the layers keep, and rounded back to single
// precision where it is stored, so a layer's state at a time is the same
// whichever frames led there.
#include "scenes/zoom_layers.h"

#include <algorithm>
#include <cmath>

namespace hl {

float StartingPhase(int i) { return kArrivalEnd * static_cast<float>(i); }

bool LayerShownInFirstFrame(int i) {
  // Arriving, a layer shows from above phase 0; departing, until its end.
  const float phase = StartingPhase(i);
  return phase > 0 && phase < kDepartureEnd;
}

float CycleStart(double now, float phase) {
  return static_cast<float>(now - static_cast<double>(phase) * kCycleSeconds);
}

CyclePosition CycleAt(double now, float startTime) {
  float phase = static_cast<float>((now - startTime) * static_cast<double>(kCycleRate));
  // A frame restarts the cycle at its own time, a frame late at most. A longer
  // step carries the cycle on by whole cycles instead: a restart at this
  // frame's time would pull all layers to the same moment and leave them
  // bunched for good.
  if (now - startTime - kCycleSeconds > kLongStepSeconds) {
    const double cycles = std::floor((now - startTime) / kCycleSeconds);
    startTime = static_cast<float>(startTime + cycles * kCycleSeconds);
    phase = std::max(0.0f, static_cast<float>((now - startTime) * static_cast<double>(kCycleRate)));
  }
  return CyclePosition{phase, startTime};
}

float LayerAlpha(float phase) {
  if (phase < kArrivalEnd) return static_cast<float>(4.0 * phase);
  if (phase < kDepartureEnd) return static_cast<float>(1.0 - (static_cast<double>(phase) - kArrivalEnd) * 4.0);
  return 0;  // resting
}

bool WindowAt(double zoomBase, float phase, LayerWindow* window) {
  const bool arriving = phase < kArrivalEnd;
  const bool departing = !arriving && phase < kDepartureEnd;
  if (!(arriving || departing) || !(zoomBase > 0)) return false;
  if (arriving) {
    window->size = static_cast<float>(1.0 / std::pow(zoomBase, 1.0 - 4.0 * phase));
  } else {
    const double q = (static_cast<double>(phase) - kArrivalEnd) * 4.0;
    window->size = static_cast<float>(std::pow(zoomBase, q));
  }
  window->origin = static_cast<float>(0.5 - window->size * 0.5);
  return true;
}

int SquareWedgeFan(double turnDegrees, float scale, const WedgeCopy& copy, FanVertex* out) {
  constexpr double kPi = 3.14159265358979323846;
  // The square in the scene's plane is scale * R(now) * (u, v) for u, v in
  // -1 … 1, centred on the kaleidoscope's axis (the layers never move off it),
  // so the wedge's apex lies inside it. Everything below is worked out in the
  // scene's plane, the same for every copy; only placing it differs.
  const double turn = turnDegrees * (kPi / 180.0);
  const double c = std::cos(turn), s = std::sin(turn);
  const double a = copy.angle * (kPi / 180.0);

  // Where a ray from the apex leaves the square: the square's own coordinates
  // and the distance in the scene's plane.
  struct Exit {
    double u, v, radius;
  };
  auto leave = [&](double x, double y) {
    const double u = c * x + s * y, v = -s * x + c * y;
    const double t = 1.0 / std::max(std::fabs(u), std::fabs(v));
    return Exit{u * t, v * t, scale * t};
  };
  const Exit low = leave(0, -1);                          // the edge at 270 degrees
  const Exit high = leave(std::sin(a), -std::cos(a));  // the edge at 270 + angle

  // The square's corners strictly inside the wedge, by their angle from the low edge.
  struct Corner {
    double offset, u, v;
  };
  Corner corners[4];
  int inside = 0;
  for (int k = 0; k < 4; ++k) {
    const double u = (k == 0 || k == 3) ? 1 : -1, v = k < 2 ? 1 : -1;
    const double x = c * u - s * v, y = s * u + c * v;
    double offset = std::atan2(y, x) - 1.5 * kPi;
    while (offset < 0) offset += 2 * kPi;
    while (offset >= 2 * kPi) offset -= 2 * kPi;
    if (offset > 0 && offset < a) corners[inside++] = Corner{offset, u, v};
  }
  for (int k = 1; k < inside; ++k)  // at most one for wedges under 90 degrees
    for (int j = k; j > 0 && corners[j].offset < corners[j - 1].offset; --j) std::swap(corners[j], corners[j - 1]);

  int n = 0;
  auto corner = [&](const Corner& k) {
    double at[2];
    copy.Place(scale * (c * k.u - s * k.v), scale * (s * k.u + c * k.v), at);
    out[n++] = FanVertex{k.u, k.v, static_cast<float>(at[0]), static_cast<float>(at[1])};
  };
  // Points on the seams come from the seam's shared direction and a distance
  // that does not depend on the copy: both sides of a seam draw the very same
  // vertices there.
  auto seam = [&](const Exit& e, const double* direction) {
    out[n++] = FanVertex{e.u, e.v, static_cast<float>(e.radius * direction[0]),
                         static_cast<float>(e.radius * direction[1])};
  };
  // Counter-clockwise in the kaleidoscope's plane: a mirrored copy runs the
  // wedge from its high edge back to its low one.
  out[n++] = FanVertex{0, 0, 0, 0};
  if (!copy.mirrored) {
    seam(low, copy.lowEdge);
    for (int k = 0; k < inside; ++k) corner(corners[k]);
    seam(high, copy.highEdge);
  } else {
    seam(high, copy.highEdge);
    for (int k = inside - 1; k >= 0; --k) corner(corners[k]);
    seam(low, copy.lowEdge);
  }
  return n;
}

void WindowTexCoord(float texX, float texY, float texW, float texH, const FanVertex& vertex, float* st) {
  // The quad's corners (-1, -1) … (1, 1) carry the window's corners, t = 0 at the top.
  st[0] = static_cast<float>(texX + (vertex.u + 1) * 0.5 * texW);
  st[1] = static_cast<float>(texY + (1 - vertex.v) * 0.5 * texH);
}

}  // namespace hl
