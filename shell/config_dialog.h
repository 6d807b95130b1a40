#pragma once
// The configuration dialog (dialog 104): the "Use Mirrors" check box, the
// folder of the user's own pictures with its Browse button, OK and Cancel;
// on Linux also "Start the saver after N minutes of inactivity". OK stores
// them; Cancel leaves everything as it was.
#include "platform/dialog.h"
#include "shell/setting_table.h"

namespace hl {

constexpr unsigned kConfigDialog = 104;  // the dialog resource
// The check box and the folder of the user's own pictures, as the setting
// table names them.
constexpr int kUseMirrorsControl = SettingFor(SettingId::UseMirrors).dialogControl;
constexpr int kPictureFolderControl = SettingFor(SettingId::PictureFolder).dialogControl;
constexpr int kBrowseControl = 1003;  // "Browse…", beside the folder
// Linux only: whether the idle watcher starts the saver, and after how many
// whole minutes (the system keeps seconds).
constexpr int kIdleActiveControl = SettingFor(SettingId::ScreenSaveActive).dialogControl;
constexpr int kIdleMinutesControl = SettingFor(SettingId::ScreenSaveTimeOut).dialogControl;
constexpr unsigned kMinIdleMinutes = 1;
constexpr unsigned kMaxIdleMinutes = 24 * 60;

platform::BOOL ConfigDialogProc(platform::DialogHandle dialog, uint32_t message, platform::WParam wParam,
                                platform::LParam lParam);

}  // namespace hl
