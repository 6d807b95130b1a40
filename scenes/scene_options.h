#pragma once
// What one run asks of its scene beyond the designed Init: which pictures it
// shows, and how it spreads its start-up work. The designed chain from the
// renderer's Create(width, height) to the scene's Init carries no more than
// the size, so the renderer holds these for its scene
// (KaleidoscopeRenderer::sceneOptions), set before Create. The defaults are
// the designed scene.
#include <string>

namespace hl {

struct SceneOptions {
  // The folder whose pictures the zoom scene shows; empty for the embedded
  // ones. The mode that runs sets it from --pictures or the "PictureFolder"
  // setting.
  std::string pictureFolder;
  // The embedded pictures are decoded at the first frame their layer shows
  // instead of all at start: a render of a few frames decodes only what it
  // draws. The frames are the same either way.
  bool deferHiddenPictures = false;
  // The scene draws each GL state its passes use once, invisibly, before the
  // first frame: a software driver's shaders for them are made at start, and
  // the memory they take is all taken then. The window modes set it; a
  // render, which may draw one frame, does not.
  bool warmDriverAtStart = false;
  // The same warm-up, and the decoding of every picture still pending, once
  // the first frame has been shown (Scene::FinishStartUp): a saver's first
  // frame comes sooner, and its later frames never wait for a picture.
  bool warmDriverAfterFirstFrame = false;
  // The renderer's clock starts at the first frame instead of at Create, so
  // that the first frame shows time 0, as a render's first frame does. A
  // saver that shows its first frame as soon as it can would otherwise draw
  // it a few milliseconds in, when the first layer has begun to arrive: its
  // picture would be decoded and drawn, all but transparent, before anything
  // is shown. Later frames are the same frames, each at its own time.
  bool clockFromFirstFrame = false;
};

}  // namespace hl
