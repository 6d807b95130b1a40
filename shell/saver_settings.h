#pragma once
// The one record the shell shares: the system's screen-saver values, the
// program's own options, and the state the saver window keeps while it runs.
#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "platform/window_types.h"
#include "shell/setting_table.h"

namespace hl {

// The defaults are the setting table's.
struct SaverSettings {
  platform::WindowHandle window = platform::kNoWindow;
  uint32_t passwordDelay = SettingFor(SettingId::PasswordDelay).defaultDword;  // seconds
  int32_t mouseThreshold = static_cast<int32_t>(SettingFor(SettingId::MouseThreshold).defaultDword);  // pixels
  platform::ScreenPoint cursorRef;
  uint32_t startTick = 0;  // milliseconds
  int checkingPassword = 0;
  int closeRequested = 0;
  uint32_t useMirrors = SettingFor(SettingId::UseMirrors).defaultDword;
  // The folder of the user's own pictures ("PictureFolder"); empty: the
  // embedded pictures.
  std::string pictureFolder = SettingFor(SettingId::PictureFolder).defaultString;
};

void LoadSystemSaverSettings(SaverSettings& settings);
void LoadOwnSettings(SaverSettings& settings);
// Whether a save stores "PictureFolder" too, or leaves whatever is stored.
enum class FolderSave { Store, Keep };
// Stores "UseMirrors" and (unless told to keep it) "PictureFolder", or takes
// that value out when there is no folder, in one
// change of the registry; ERROR_SUCCESS, or the registry's error (the file is
// then as it was).
platform::LONG SaveOwnSettings(const SaverSettings& settings, FolderSave folder = FolderSave::Store);
// What a failed save tells the user, from the registry's error.
std::string SaveFailureText(platform::LONG status);

}  // namespace hl
