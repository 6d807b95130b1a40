#pragma once
// The options of one run, in one record: built where the program starts (from
// the command line on Linux; the defaults on Windows, whose command line is
// the designed one alone) and handed to the mode that runs: SaverMain and the
// saver window, the daemon's windows, the offscreen render.
#include <string>

#include "scenes/scene_options.h"
#include "shell/setting_table.h"

namespace hl {

struct SaverSettings;

// A setting the command line may give in either direction; otherwise the
// settings file decides.
enum class Choice { Unset, On, Off };

// What the command line says about the settings the user keeps.
struct SettingOverrides {
  Choice mirrors = Choice::Unset;  // --mirrors / --no-mirrors
  std::string pictureFolder;       // --pictures DIR; empty: not given
};

struct RunOptions {
  // Weighed against the settings file by the mode that runs (a render reads
  // no file: its frames depend on its arguments only).
  SettingOverrides overrides;
  // -fps: every frame loop draws the frame-rate overlay.
  bool fpsOverlay = SettingFor(SettingId::FpsOverlay).defaultDword != 0;
  // The sleep after each frame of every frame loop; -delay sets it.
  unsigned frameDelayMilliseconds = SettingFor(SettingId::FrameDelay).defaultDword / 1000;
  // What the scene needs; the mode fills it in (the picture folder once
  // weighed, and how the scene starts) and gives it to its renderer.
  SceneOptions scene;
};

// The one rule of every drawing mode: the command line wins, in both
// directions; what it leaves unsaid keeps the value loaded from the settings
// file (or the default, when the file has none).
void ApplySettingOverrides(const SettingOverrides& overrides, SaverSettings& settings);

}  // namespace hl
