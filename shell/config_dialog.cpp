#include "shell/config_dialog.h"

#include <string>

#include "platform/message_box.h"
#include "scenes/user_pictures.h"
#include "shell/run_mode.h"
#include "shell/saver_settings.h"

namespace hl {
namespace {

// Whether the dialog shown has the folder field. OK stores a folder only from
// a field the user saw, so a folder stored before is never lost to a dialog
// without one.
bool folderFieldShown = false;

std::string FolderField(platform::DialogHandle dialog) {
  char folder[4096];
  platform::GetDlgItemTextA(dialog, kPictureFolderControl, folder, sizeof folder);
  return folder;
}

// The picture row: the folder in the field ("" shows as the built-in
// pictures) and, under it, whether that folder can be used.
bool ShowPictureFolder(platform::DialogHandle dialog, const std::string& folder) {
  const bool shown = platform::SetDlgItemTextA(dialog, kPictureFolderControl, folder.c_str()) != 0;
  platform::SetDlgItemTextA(dialog, kPictureNoticeControl, PictureFolderNotice(folder).c_str());
  return shown;
}

}  // namespace

std::string PictureFolderNotice(const std::string& folder) {
  if (folder.empty()) return "";
  std::string error;
  if (!FirstPictureFiles(folder, 1, &error).empty()) return "";
  if (!error.empty()) return "This folder cannot be used (" + error + "); the built-in pictures show instead.";
  return "This folder has no JPEG pictures; the built-in pictures show instead.";
}

platform::BOOL ConfigDialogProc(platform::DialogHandle dialog, uint32_t message, platform::WParam wParam,
                                platform::LParam) {
  switch (message) {
    case platform::WM_INITDIALOG:
      // The stored value as it is: any non-zero value shows as checked.
      platform::CheckDlgButton(dialog, kUseMirrorsControl, settings->useMirrors);
      folderFieldShown = ShowPictureFolder(dialog, settings->pictureFolder);
      return 1;  // TRUE: the dialog manager gives the first tab stop the focus
    case platform::WM_COMMAND:
      switch (platform::LOWORD(wParam)) {
        case platform::IDOK: {
          SaverSettings chosen = *settings;
          chosen.useMirrors =
              platform::IsDlgButtonChecked(dialog, kUseMirrorsControl) == platform::BST_CHECKED ? 1 : 0;
          if (folderFieldShown) chosen.pictureFolder = FolderField(dialog);
          // A folder the user left as it was is never rewritten: as in the
          // designed dialog, OK then stores "UseMirrors" alone.
          const bool folderChanged = chosen.pictureFolder != settings->pictureFolder;
          const platform::LONG status = SaveOwnSettings(chosen, folderChanged ? FolderSave::Store : FolderSave::Keep);
          if (status != platform::ERROR_SUCCESS) {
            // The file is as it was; the dialog stays, to try again or cancel.
            platform::MessageBox(SaveFailureText(status), "Error");
            break;
          }
          *settings = chosen;
          platform::EndDialog(dialog, platform::IDOK);
          break;
        }
        case platform::IDCANCEL:
          platform::EndDialog(dialog, platform::IDCANCEL);
          break;
        case kBrowseControl: {
          const std::string chosen = platform::BrowseForFolder(dialog, FolderField(dialog));
          if (!chosen.empty()) ShowPictureFolder(dialog, chosen);
          break;
        }
        case kBuiltInPicturesControl:
          ShowPictureFolder(dialog, "");
          break;
        default:
          break;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace hl
