#pragma once
// The arithmetic of the zoom scene's layers, as pure functions of renderer
// time: where a layer stands in its 120-second cycle, the alpha and the
// texture-coordinate window that follow from it, and the layer's square cut to
// one wedge copy. No GL and no scene here, so each can be checked on its own;
// the scene's layers (zoom_scene.h) apply them.
#include "scenes/scene.h"

namespace hl {

constexpr int kZoomLayers = 4;
constexpr float kCycleSeconds = 120.0f;
constexpr float kCycleRate = 0.008333334f;  // 1/120, as a float
constexpr float kArrivalEnd = 0.25f;
constexpr float kDepartureEnd = 0.5f;
constexpr float kSquareScale = 9.0f;
// A step longer than this past a cycle's end is a stall, not a frame: the cycle
// keeps its own rhythm across it.
constexpr double kLongStepSeconds = 1.0;

// Where layer `i` stands in its cycle when the scene starts: the layers are a
// quarter of a cycle apart.
float StartingPhase(int i);

// Whether layer `i` shows in the scene's first frame (at time 0, where each
// layer stands at its starting phase): its picture is needed first.
bool LayerShownInFirstFrame(int i);

// The renderer time at which a cycle began that stands at `phase` at `now`.
float CycleStart(double now, float phase);

// Where a layer stands at renderer time `now` in the cycle it began at
// `startTime`. A step longer than kLongStepSeconds past the cycle's end (the
// process stopped, the machine starved, a slow render) carries the cycle on by
// whole cycles instead, as if every frame had been drawn: the start comes back
// moved on. A phase above 1 means the cycle is over.
struct CyclePosition {
  float phase;
  float startTime;
};
CyclePosition CycleAt(double now, float startTime);

// A layer's alpha at `phase`: rising from 0 to 1 while it arrives, falling back
// to 0 while it departs, 0 at rest.
float LayerAlpha(float phase);

// A layer's texture-coordinate window: a square of side `size` whose corner
// with the smallest s and t is (`origin`, `origin`), always centred on
// (0.5, 0.5). For a picture `zoomBase` texels wide its size runs from
// 1/zoomBase (one texel fills the square) through 1 (the whole picture, at
// the end of the arrival) to zoomBase (the picture repeated zoomBase times
// each way, at the end of the departure); its logarithm grows linearly with
// time, so the zoom-out runs at a constant rate. False at rest, and for a
// layer without a picture (zoomBase 0): the window keeps its last values.
struct LayerWindow {
  float origin;
  float size;
};
bool WindowAt(double zoomBase, float phase, LayerWindow* window);

// A vertex of a layer's square cut to one wedge copy: where it lies in the
// square's own coordinates (-1 … 1, which give its texture coordinates) and
// in the kaleidoscope's plane.
struct FanVertex {
  double u, v;
  float x, y;
};
constexpr int kMaxFanVertices = 8;  // apex, two seam points, up to four corners

// A layer's square, `scale` times the square -1 … 1 turned by `turnDegrees`
// about the kaleidoscope's axis, cut to one wedge copy: a triangle fan,
// counter-clockwise in the kaleidoscope's plane, into `out`. Returns the
// number of vertices.
int SquareWedgeFan(double turnDegrees, float scale, const WedgeCopy& copy, FanVertex* out);

// The texture coordinates of a fan vertex in the window (texX, texY, texW,
// texH).
void WindowTexCoord(float texX, float texY, float texW, float texH, const FanVertex& vertex, float* st);

}  // namespace hl
