// Finds the saver's configuration dialog, reports what it shows and answers
// it the way a user would, through window messages only (no X input needed).
//
//   hl_dialog_inspector layout SCR  checks the dialog and its controls against
//                                   the template: order, ids, classes, styles,
//                                   texts, and where they sit (template units
//                                   through MapDialogRect), then cancels
//   hl_dialog_inspector ACTION      ok, toggle-ok, cancel, escape, close
//   hl_dialog_inspector show FOLDER NOTICE
//                                   checks the picture row: the field shows
//                                   FOLDER ("-": the built-in pictures), the
//                                   notice line is empty ("none") or says the
//                                   folder cannot be used ("unusable"); cancels
//   hl_dialog_inspector browse FOLDER ok|cancel|start
//                                   Browse, FOLDER typed into the system's
//                                   folder picker and taken; the field must
//                                   show it; then OK or Cancel. With start,
//                                   the folder the picker opens in is taken
//                                   as it is and must be FOLDER ("pictures":
//                                   the user's Pictures folder); then Cancel
//   hl_dialog_inspector builtin-ok  the built-in pictures, then OK
//
// FOLDER may carry %uXXXX for a UTF-16 unit (probe::Unescaped), so a name
// outside the code page passes the command line.
// MapDialogRect reads a dialog's own base units, which only the dialog's
// process can: the layout check maps the template's units on a hidden copy
// of the dialog made here from SCR's dialog 104, with the same font.
//
// Every mode first prints "checked=0" or "checked=1": the state the option
// shows when the dialog opens. escape and close flip the option before they
// answer, so a save they should not make would store a changed value.
// Prints one line per failed check; exits 0 when all hold.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/windows/probe_checks.h"

namespace {

using probe::Fail;
using probe::failures;

struct Control {
  int id;  // as the template stores it: a 16-bit word
  const char* cls;
  DWORD kind;  // the button or static type bits
  DWORD styles;  // further style bits that must be set
  RECT units;  // x, y, width, height in dialog units
  const wchar_t* text;  // nullptr: any text (the credit lines, ours to choose)
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const Control kControls[] = {
    {IDOK, "Button", BS_DEFPUSHBUTTON, WS_TABSTOP, {172, 4, 50, 14}, L"OK"},
    {IDCANCEL, "Button", BS_PUSHBUTTON, WS_TABSTOP, {172, 23, 50, 14}, L"Cancel"},
    {0xFFFF, "Static", SS_LEFT, WS_GROUP, {7, 78, 100, 8}, nullptr},
    {0xFFFF, "Static", SS_LEFT, WS_GROUP, {7, 55, 53, 8}, nullptr},
    {0xFFFF, "Static", SS_LEFT, WS_GROUP, {7, 63, 49, 8}, nullptr},
    {1001, "Button", BS_AUTOCHECKBOX, WS_TABSTOP, {9, 14, 52, 10}, L"Use Mirrors"},
    {0xFFFF, "Static", SS_LEFT, WS_GROUP, {7, 34, 36, 8}, L"Version 1.0"},
    // The picture row, below the designed controls, in the Linux dialog's words.
    {0xFFFF, "Static", SS_LEFT, WS_GROUP, {7, 94, 160, 8}, L"Your own pictures (a folder of JPEG files):"},
    {1002, "Static", SS_LEFTNOWORDWRAP, SS_PATHELLIPSIS | SS_NOPREFIX, {7, 105, 160, 14}, nullptr},
    {1003, "Button", BS_PUSHBUTTON, WS_TABSTOP, {172, 105, 50, 14}, L"Browse\u2026"},
    {1006, "Button", BS_PUSHBUTTON, WS_TABSTOP, {172, 122, 50, 14}, L"Built-in"},
    {1007, "Static", SS_LEFT, SS_NOPREFIX, {7, 122, 160, 24}, L""},
};
constexpr int kDialogWidth = 228, kDialogHeight = 150;
// What the folder field shows while it holds no folder: the Linux entry's placeholder.
const wchar_t kBuiltInText[] = L"the pictures that come with it";

std::wstring Text(HWND window) {
  wchar_t text[4096] = L"";
  GetWindowTextW(window, text, 4096);
  return text;
}

std::string Utf8(const std::wstring& text) {
  char out[8192] = "";
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
  return out;
}

HWND WaitForDialog(DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND dialog = FindWindowA(MAKEINTATOM(0x8002), "Config dialog");  // the standard dialog class, #32770
    if (dialog && IsWindowVisible(dialog) && GetDlgItem(dialog, IDOK)) return dialog;
    if (GetTickCount() - start >= ms) return nullptr;
    Sleep(50);
  }
}

bool WaitGone(HWND dialog, DWORD ms) {
  const DWORD start = GetTickCount();
  while (IsWindow(dialog)) {
    if (GetTickCount() - start >= ms) return false;
    Sleep(50);
  }
  return true;
}

INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A hidden copy of dialog 104 from the program file, for its base units.
HWND LocalCopy(const char* program) {
  HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(104), MAKEINTRESOURCEA(5)) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return nullptr;
  return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), static_cast<const DLGTEMPLATE*>(bytes), nullptr,
                                    QuietDialogProc, 0);
}

void CheckLayout(HWND dialog, HWND units) {
  const LONG style = GetWindowLongA(dialog, GWL_STYLE);
  const DWORD want = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  if ((style & want) != want)
    std::printf("FAIL: dialog style 0x%08lx lacks 0x%08lx\n", static_cast<unsigned long>(style),
                static_cast<unsigned long>(want)),
        ++failures;
  if (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) Fail("the dialog is a tool window");

  RECT size{0, 0, kDialogWidth, kDialogHeight};
  MapDialogRect(units, &size);
  RECT client{};
  GetClientRect(dialog, &client);
  if (client.right != size.right || client.bottom != size.bottom)
    std::printf("FAIL: dialog client %ldx%ld, template %dx%d maps to %ldx%ld\n", client.right, client.bottom,
                kDialogWidth, kDialogHeight, size.right, size.bottom),
        ++failures;
  RECT placed[sizeof kControls / sizeof kControls[0]] = {};

  // The controls in template order are the dialog's children in z-order.
  HWND child = GetWindow(dialog, GW_CHILD);
  int index = 0;
  for (const Control& want_control : kControls) {
    ++index;
    if (!child) {
      std::printf("FAIL: control %d is missing\n", index), ++failures;
      return;
    }
    const int id = GetDlgCtrlID(child) & 0xFFFF;
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    const std::wstring text = Text(child);
    const DWORD cstyle = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    const DWORD typeMask = std::strcmp(want_control.cls, "Button") == 0 ? BS_TYPEMASK : SS_TYPEMASK;
    RECT at{};
    GetWindowRect(child, &at);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&at), 2);
    // The dialog manager maps the position and the size each on its own.
    RECT mapped = want_control.units;
    MapDialogRect(units, &mapped);
    const RECT expected{mapped.left, mapped.top, mapped.left + mapped.right, mapped.top + mapped.bottom};

    if (id != want_control.id) std::printf("FAIL: control %d has id %d, not %d\n", index, id, want_control.id), ++failures;
    if (_stricmp(cls, want_control.cls) != 0)
      std::printf("FAIL: control %d is a %s, not a %s\n", index, cls, want_control.cls), ++failures;
    if ((cstyle & typeMask) != want_control.kind || (cstyle & (kChild | want_control.styles)) != (kChild | want_control.styles))
      std::printf("FAIL: control %d style 0x%08lx\n", index, static_cast<unsigned long>(cstyle)), ++failures;
    if (want_control.text ? text != want_control.text : text.empty())
      std::printf("FAIL: control %d reads \"%s\"\n", index, Utf8(text).c_str()), ++failures;
    // Every control inside the dialog, and none over another.
    placed[index - 1] = at;
    if (at.left < 0 || at.top < 0 || at.right > client.right || at.bottom > client.bottom)
      std::printf("FAIL: control %d reaches outside the dialog\n", index), ++failures;
    for (int other = 0; other < index - 1; ++other) {
      RECT both{};
      if (IntersectRect(&both, &at, &placed[other]))
        std::printf("FAIL: control %d overlaps control %d\n", index, other + 1), ++failures;
    }
    if (std::memcmp(&at, &expected, sizeof at) != 0)
      std::printf("FAIL: control %d at (%ld,%ld)-(%ld,%ld), template maps to (%ld,%ld)-(%ld,%ld)\n", index, at.left,
                  at.top, at.right, at.bottom, expected.left, expected.top, expected.right, expected.bottom),
          ++failures;
    child = GetWindow(child, GW_HWNDNEXT);
  }
  if (child) Fail("the dialog has more controls than the template");
  if (Text(GetDlgItem(dialog, 1002)) != kBuiltInText) Fail("with no folder stored, the field does not show the built-in pictures");
  if (!Text(GetDlgItem(dialog, 1007)).empty()) Fail("with no folder stored, the notice line is not empty");

  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus != GetDlgItem(dialog, IDOK))
    Fail("the OK button does not have the focus");
}

void Click(HWND button) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
}

// What the picture row shows, against the folder expected ("-": none).
void CheckRow(HWND dialog, const std::wstring& folder, const char* when) {
  const std::wstring shown = Text(GetDlgItem(dialog, 1002));
  const std::wstring want = folder == L"-" ? std::wstring(kBuiltInText) : folder;
  if (shown != want)
    std::printf("FAIL: %s, the folder field reads \"%s\", not \"%s\"\n", when, Utf8(shown).c_str(), Utf8(want).c_str()),
        ++failures;
}

HWND WaitForWindow(const wchar_t* title, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowW(nullptr, title);
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount() - start >= ms) return nullptr;
    Sleep(100);
  }
}

// The picker's text field for a name: its first visible edit.
BOOL CALLBACK FindEdit(HWND child, LPARAM found) {
  char cls[32] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (_stricmp(cls, "Edit") == 0 && IsWindowVisible(child)) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// Browse, then FOLDER typed into the system's folder picker and taken, as a
// user pastes a path and presses the picker's default button.
bool PickThroughBrowse(HWND dialog, const std::wstring& folder, bool typed) {
  PostMessageA(GetDlgItem(dialog, 1003), BM_CLICK, 0, 0);  // the picker is modal: do not wait for it
  HWND picker = WaitForWindow(L"Pictures folder", 30000);
  if (!picker) {
    Fail("no folder picker \"Pictures folder\" within 30 s of Browse");
    return false;
  }
  if (GetWindow(picker, GW_OWNER) != dialog) Fail("the folder picker is not owned by the dialog");
  Sleep(1000);  // the picker fills its view after it shows
  HWND edit = nullptr;
  EnumChildWindows(picker, FindEdit, reinterpret_cast<LPARAM>(&edit));
  if (!edit) {
    Fail("the folder picker has no name field");
    PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
    return false;
  }
  // Untyped, "." names the folder the picker shows. The picker may still be
  // filling its view and its name field: the name must stay put before OK.
  const std::wstring name = typed ? folder : L".";
  for (int attempt = 0; attempt < 20; ++attempt) {
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    Sleep(500);
    // Another process's edit answers WM_GETTEXT; its window text stays empty.
    wchar_t typedText[4096] = L"";
    SendMessageW(edit, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(typedText));
    if (name == typedText) break;
  }
  PostMessageA(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(picker, IDOK)));
  if (!WaitGone(picker, 10000)) {
    Fail("the folder picker is still open 10 s after its OK");
    PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
    WaitGone(picker, 5000);
    return false;
  }
  return true;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring action = argc >= 2 ? argv[1] : L"";
  struct Usage {
    const wchar_t* action;
    int arguments;
  };
  const Usage usages[] = {{L"layout", 1}, {L"ok", 0},     {L"toggle-ok", 0}, {L"cancel", 0},     {L"escape", 0},
                          {L"close", 0},  {L"show", 2},   {L"browse", 2},    {L"builtin-ok", 0}};
  bool known = false;
  for (const Usage& u : usages) known = known || (action == u.action && argc == 2 + u.arguments);
  const std::wstring answer = action == L"browse" ? argv[3] : L"";
  if (!known || (action == L"browse" && answer != L"ok" && answer != L"cancel" && answer != L"start")) {
    std::fprintf(stderr,
                 "usage: hl_dialog_inspector layout SCR | ok|toggle-ok|cancel|escape|close | show FOLDER none|unusable"
                 " | browse FOLDER ok|cancel|start | builtin-ok\n");
    return 2;
  }
  const bool layout = action == L"layout";

  HWND dialog = WaitForDialog(30000);
  if (!dialog) {
    Fail("no dialog \"Config dialog\" within 30 s");
    return 1;
  }
  // Made only now, so the search above cannot find this hidden copy.
  HWND units = nullptr;
  if (layout && !(units = LocalCopy(Utf8(argv[2]).c_str()))) {
    std::printf("FAIL: cannot make dialog 104 of %s here\n", Utf8(argv[2]).c_str());
    return 1;
  }
  HWND option = GetDlgItem(dialog, 1001);
  const LRESULT shown = SendMessageA(option, BM_GETCHECK, 0, 0);
  std::printf("checked=%d\n", shown == BST_CHECKED ? 1 : 0);
  std::fflush(stdout);

  if (layout) {
    CheckLayout(dialog, units);
    DestroyWindow(units);
    Click(GetDlgItem(dialog, IDCANCEL));
  } else if (action == L"ok") {
    Click(GetDlgItem(dialog, IDOK));
  } else if (action == L"cancel") {
    Click(GetDlgItem(dialog, IDCANCEL));
  } else if (action == L"show") {
    CheckRow(dialog, probe::Unescaped(argv[2]), "as the dialog opens");
    const std::wstring notice = Text(GetDlgItem(dialog, 1007));
    std::printf("notice=%s\n", Utf8(notice).c_str());
    if (std::wstring(argv[3]) == L"none" ? !notice.empty() : notice.empty())
      std::printf("FAIL: the notice line reads \"%s\", not %s\n", Utf8(notice).c_str(),
                  std::wstring(argv[3]) == L"none" ? "nothing" : "why the folder cannot be used"),
          ++failures;
    Click(GetDlgItem(dialog, IDCANCEL));
  } else if (action == L"browse") {
    std::wstring folder = probe::Unescaped(argv[2]);
    if (folder == L"pictures") {
      PWSTR pictures = nullptr;
      if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &pictures))) folder = pictures;
      CoTaskMemFree(pictures);
    }
    if (PickThroughBrowse(dialog, folder, answer != L"start")) {
      if (answer == L"start") {
        // NOTE: Wine's picker gives the folder "." names with a "\." at its end.
        std::wstring shown = Text(GetDlgItem(dialog, 1002));
        if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, L"\\.") == 0) shown.resize(shown.size() - 2);
        if (shown != folder)
          std::printf("FAIL: the picker opened in \"%s\", not \"%s\"\n", Utf8(shown).c_str(), Utf8(folder).c_str()),
              ++failures;
      } else {
        CheckRow(dialog, folder, "after the picker");
      }
    }
    Click(GetDlgItem(dialog, answer == L"ok" ? IDOK : IDCANCEL));
  } else if (action == L"builtin-ok") {
    Click(GetDlgItem(dialog, 1006));
    CheckRow(dialog, L"-", "after Built-in");
    if (!Text(GetDlgItem(dialog, 1007)).empty()) Fail("after Built-in, the notice line is not empty");
    Click(GetDlgItem(dialog, IDOK));
  } else {
    Click(option);
    if (SendMessageA(option, BM_GETCHECK, 0, 0) == shown) Fail("a click did not flip the option");
    if (action == L"toggle-ok") {
      Click(GetDlgItem(dialog, IDOK));
    } else if (action == L"escape") {
      // Escape where the dialog's keyboard focus is, as the keyboard delivers it.
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
      HWND focus = info.hwndFocus ? info.hwndFocus : dialog;
      PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
      PostMessageA(focus, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
    } else {
      PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
    }
  }
  if (!WaitGone(dialog, 10000)) Fail("the dialog is still open 10 s after its answer");
  return failures == 0 ? 0 : 1;
}
