// Modal dialogs from the program's dialog resources, run by the system's
// dialog manager. The shell's dialog procedure is called through
// DialogProcedure with the dialog's own handle. Texts are UTF-8 on our side
// and go to the controls through the wide calls, so a folder named outside
// the code page shows as it is.
//
// A path field (a static with SS_PATHELLIPSIS) works like the Linux dialog's
// entry with its placeholder: the text the template gives it shows while it
// holds no path, and reads as "".
#include "platform/win32/system.h"

#include <shobjidl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

using win32::Hwnd;

HWND System(DialogHandle dialog) { return reinterpret_cast<HWND>(dialog); }
DialogHandle Ours(HWND dialog) { return reinterpret_cast<DialogHandle>(dialog); }

struct PathField {
  int id;
  std::wstring placeholder;  // the template's text
  bool empty;                // showing the placeholder
};

struct DialogCall {
  DialogProc procedure;
  LParam parameter;
  std::vector<PathField> pathFields;
};

DialogCall* CallOf(HWND dialog) { return reinterpret_cast<DialogCall*>(::GetWindowLongPtrW(dialog, DWLP_USER)); }

PathField* PathFieldOf(HWND dialog, int id) {
  DialogCall* call = CallOf(dialog);
  if (!call) return nullptr;
  for (PathField& field : call->pathFields) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The path fields of the template, each with the text it shows when empty.
void FindPathFields(HWND dialog, DialogCall* call) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = L"";
    ::GetClassNameW(child, cls, 16);
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    if (::lstrcmpiW(cls, L"Static") == 0 && (style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS) {
      call->pathFields.push_back({::GetDlgCtrlID(child), WindowText(child), true});
    }
  }
}

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* call = reinterpret_cast<DialogCall*>(lParam);
    ::SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(call));
    FindPathFields(dialog, call);
    return call->procedure(Ours(dialog), message, wParam, call->parameter);
  }
  DialogCall* call = CallOf(dialog);
  if (!call) return FALSE;
  if (message == WM_CTLCOLORSTATIC) {
    // A path field showing its placeholder is greyed, as an empty entry's is.
    PathField* field = PathFieldOf(dialog, ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
    if (field && field->empty) {
      ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_GRAYTEXT));
      ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  return call->procedure(Ours(dialog), message, wParam, lParam);
}

std::string ResourceName(const char* name) {
  if (IS_INTRESOURCE(name)) return std::to_string(reinterpret_cast<uintptr_t>(name));
  return name;
}

}  // namespace

intptr_t DialogBoxParamA(ModuleHandle module, const char* name, WindowHandle owner, DialogProc proc,
                         LParam param) {
  if (module != nullptr) return -1;
  // A number that names no window leaves the dialog without an owner rather
  // than without a dialog.
  HWND ownerWindow = owner != kNoWindow && ::IsWindow(Hwnd(owner)) ? Hwnd(owner) : nullptr;
  DialogCall call{proc, param, {}};
  const INT_PTR result =
      ::DialogBoxParamW(win32::Instance(), IS_INTRESOURCE(name) ? reinterpret_cast<LPCWSTR>(name)
                                                                 : win32::WideFromUtf8(name).c_str(),
                        ownerWindow, DialogProcedure, reinterpret_cast<LPARAM>(&call));
  if (result == -1) {
    ReportError("dialog", "dialog " + ResourceName(name) + " could not be shown, error " +
                              std::to_string(::GetLastError()));
    return -1;
  }
  return result;
}

BOOL CheckDlgButton(DialogHandle dialog, int id, unsigned check) {
  // Any state but unchecked checks a two-state box, as on every platform.
  return ::CheckDlgButton(System(dialog), id, check == BST_UNCHECKED ? BST_UNCHECKED : BST_CHECKED);
}

unsigned IsDlgButtonChecked(DialogHandle dialog, int id) { return ::IsDlgButtonChecked(System(dialog), id); }

BOOL EndDialog(DialogHandle dialog, intptr_t result) { return ::EndDialog(System(dialog), result); }

BOOL SetDlgItemTextA(DialogHandle dialog, int id, const char* text) {
  const std::string value = text ? text : "";
  if (PathField* field = PathFieldOf(System(dialog), id)) {
    field->empty = value.empty();
    if (field->empty) return ::SetDlgItemTextW(System(dialog), id, field->placeholder.c_str());
  }
  return ::SetDlgItemTextW(System(dialog), id, win32::WideFromUtf8(value).c_str());
}

unsigned GetDlgItemTextA(DialogHandle dialog, int id, char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = '\0';  // also when the dialog has no such control
  HWND control = ::GetDlgItem(System(dialog), id);
  if (!control) return 0;
  const PathField* field = PathFieldOf(System(dialog), id);
  if (field && field->empty) return 0;
  std::string text = win32::Utf8FromWide(WindowText(control));
  // At most size - 1 bytes, never half a character.
  size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
  while (length < text.size() && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  text.copy(buffer, length);
  buffer[length] = '\0';
  return static_cast<unsigned>(length);
}

BOOL SetDlgItemInt(DialogHandle dialog, int id, unsigned value, BOOL isSigned) {
  return ::SetDlgItemInt(System(dialog), id, value, isSigned);
}

unsigned GetDlgItemInt(DialogHandle dialog, int id, BOOL* translated, BOOL isSigned) {
  ::BOOL done = FALSE;
  const unsigned value = ::GetDlgItemInt(System(dialog), id, &done, isSigned);
  if (translated) *translated = done;
  return value;
}

namespace {

// Where the picker opens: the folder in use when it is there (a picture's
// file names its folder), else the user's Pictures folder. Null when neither
// can be had: the picker then opens where it likes.
IShellItem* StartFolder(const std::string& start) {
  std::wstring folder = win32::WideFromUtf8(start);
  DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
    attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder.c_str());
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    folder.clear();
    PWSTR pictures = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &pictures))) folder = pictures;
    ::CoTaskMemFree(pictures);
  }
  IShellItem* item = nullptr;
  if (folder.empty() || FAILED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&item)))) {
    return nullptr;
  }
  return item;
}

std::string HresultText(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

}  // namespace

// The system's folder picker, modal over the dialog. The dialog's thread
// joins a single-threaded apartment for it (the shell's objects want one) and
// leaves it again if it was not in one before.
std::string BrowseForFolder(DialogHandle dialog, const std::string& start) {
  const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::string chosen;
  IFileOpenDialog* picker = nullptr;
  const HRESULT made =
      ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&picker));
  if (FAILED(made)) {
    ReportError("dialog", "the folder picker could not be made, error " + HresultText(made));
  } else {
    FILEOPENDIALOGOPTIONS options = 0;
    picker->GetOptions(&options);
    picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    picker->SetTitle(L"Pictures folder");
    if (IShellItem* folder = StartFolder(start)) {
      picker->SetFolder(folder);
      folder->Release();
    }
    IShellItem* result = nullptr;
    if (SUCCEEDED(picker->Show(System(dialog))) && SUCCEEDED(picker->GetResult(&result))) {
      PWSTR path = nullptr;
      if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) chosen = win32::Utf8FromWide(path);
      ::CoTaskMemFree(path);
      result->Release();
    }
    picker->Release();
  }
  if (SUCCEEDED(apartment)) ::CoUninitialize();
  return chosen;
}

WindowHandle GetForegroundWindow() { return win32::Handle(::GetForegroundWindow()); }

}  // namespace platform
