#pragma once
// The configuration dialog (dialog 104): the "Use Mirrors" check box, the
// folder of the user's own pictures with its Browse button, OK and Cancel.
// OK stores both; Cancel leaves everything as it was.
#include "platform/dialog.h"
#include "shell/setting_table.h"

namespace hl {

constexpr unsigned kConfigDialog = 104;  // the dialog resource
// The check box and the folder of the user's own pictures, as the setting
// table names them.
constexpr int kUseMirrorsControl = SettingFor(SettingId::UseMirrors).dialogControl;
constexpr int kPictureFolderControl = SettingFor(SettingId::PictureFolder).dialogControl;
constexpr int kBrowseControl = 1003;  // "Browse…", beside the folder

platform::BOOL ConfigDialogProc(platform::DialogHandle dialog, uint32_t message, platform::WParam wParam,
                                platform::LParam lParam);

}  // namespace hl
