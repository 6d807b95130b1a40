#pragma once
// The configuration dialog (dialog 104): the "Use Mirrors" check box, the
// folder of the user's own pictures with its Browse button and the way back to
// the built-in pictures, OK and Cancel; on Linux also "Start the saver after N
// minutes of inactivity". OK stores the box, the folder when it changed and the
// idle row when it changed; Cancel leaves everything as it was.
#include <string>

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
constexpr int kBuiltInPicturesControl = 1006;  // "Built-in": no folder, the pictures that come with it
constexpr int kPictureNoticeControl = 1007;    // why the folder shown cannot be used, else empty

// What the dialog says of `folder` when it opens or a folder is chosen: empty
// when it gives pictures (or is empty: the built-in ones), else one sentence
// on why it cannot be used. The scene's own look at a folder decides.
std::string PictureFolderNotice(const std::string& folder);

platform::BOOL ConfigDialogProc(platform::DialogHandle dialog, uint32_t message, platform::WParam wParam,
                                platform::LParam lParam);

}  // namespace hl
