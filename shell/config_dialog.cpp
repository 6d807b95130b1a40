#include "shell/config_dialog.h"

#include <string>

#include "platform/error_sink.h"
#include "platform/message_box.h"
#include "platform/session_start.h"
#include "shell/idle_settings.h"
#include "scenes/user_pictures.h"
#include "shell/run_mode.h"
#include "shell/saver_settings.h"

namespace hl {
namespace {

// Whether the dialog shown has the folder field. OK stores a folder only from
// a field the user saw, so a folder stored before is never lost to a dialog
// without one.
bool folderFieldShown = false;

// Likewise the idle row: only the Linux dialog has it, and the Windows
// program neither reads nor writes the system's values behind it. What it
// showed is kept, so that OK rewrites nothing the user left alone (a stored
// 301 seconds shows as 6 minutes and stays 301 seconds).
bool idleRowShown = false;
IdleSettings idleShown;
// An OK whose change the session's start did not follow (its box shown): the
// next OK tries again, whatever the row says then.
bool sessionStartPending = false;

unsigned MinutesShown(uint32_t seconds) {
  const unsigned minutes = (seconds + 59) / 60;
  return minutes < kMinIdleMinutes ? kMinIdleMinutes : minutes > kMaxIdleMinutes ? kMaxIdleMinutes : minutes;
}

// The row as the user left it. A field that holds no number keeps the time
// shown; one outside the range takes the nearest end of it.
IdleSettings IdleRow(platform::DialogHandle dialog) {
  IdleSettings chosen = idleShown;
  chosen.active = platform::IsDlgButtonChecked(dialog, kIdleActiveControl) == platform::BST_CHECKED;
  platform::BOOL translated = 0;
  unsigned minutes = platform::GetDlgItemInt(dialog, kIdleMinutesControl, &translated, 0);
  if (translated) {
    minutes = minutes < kMinIdleMinutes ? kMinIdleMinutes : minutes > kMaxIdleMinutes ? kMaxIdleMinutes : minutes;
    if (minutes != MinutesShown(idleShown.timeoutSeconds)) chosen.timeoutSeconds = minutes * 60;
  }
  return chosen;
}

// Stores the row when it changed and has the session start the watcher (or
// no longer); false after the failure box.
bool StoreIdleRow(const IdleSettings& chosen) {
  const bool wasActive = idleShown.active;
  if (chosen.active != idleShown.active || chosen.timeoutSeconds != idleShown.timeoutSeconds) {
    const platform::LONG status = SaveIdleSettings(chosen);
    if (status != platform::ERROR_SUCCESS) {
      platform::MessageBox(SaveFailureText(status), "Error");
      return false;
    }
    idleShown = chosen;
  }
  // Ticked: the entry and a running watcher, also when they went missing
  // since. Unticked: ended only when it was stored ticked, so that a watcher
  // started by hand outlives an OK that left the row alone.
  if (!chosen.active && !wasActive && !sessionStartPending) return true;
  std::string cause;
  platform::SetErrorSink([&cause](const std::string& line) {
    if (cause.empty()) cause = line;
  });
  const bool done = platform::StartIdleWatcherWithSession(chosen.active);
  platform::SetErrorSink(nullptr);
  sessionStartPending = !done;
  if (!done) {
    platform::MessageBox((chosen.active ? "The saver was not set to start by itself: "
                                        : "The saver was not stopped from starting by itself: ") +
                             cause,
                         "Error");
  }
  return done;
}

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
      idleRowShown = platform::SetDlgItemInt(dialog, kIdleMinutesControl, MinutesShown(IdleSettings{}.timeoutSeconds),
                                             0) != 0;
      if (idleRowShown) {
        idleShown = LoadIdleSettings();
        sessionStartPending = false;
        platform::CheckDlgButton(dialog, kIdleActiveControl, idleShown.active);
        platform::SetDlgItemInt(dialog, kIdleMinutesControl, MinutesShown(idleShown.timeoutSeconds), 0);
      }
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
          // A failure there has shown its box; the dialog stays, as above.
          if (idleRowShown && !StoreIdleRow(IdleRow(dialog))) break;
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
