// Writes and checks the saver's "PictureFolder" value with the wide registry
// calls only (wine reg would pass it through the console's code page).
//
//   hl_picture_folder_value set [FOLDER]    stores FOLDER (by default
//                                           C:\Bilder Łódź 日本) as REG_SZ
//   hl_picture_folder_value check [FOLDER]  checks that the value is exactly
//                                           those bytes: REG_SZ, UTF-16, one NUL
//   hl_picture_folder_value absent          checks that there is no value
//
// FOLDER may carry %uXXXX for a UTF-16 unit (probe::Unescaped).
// Prints one line per failed check; exits 0 when all hold.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/windows/probe_checks.h"

namespace {

using probe::Fail;
using probe::failures;

const wchar_t kKey[] = L"Software\\Qz\\Harbor Lights";
const wchar_t kFolder[] = L"C:\\Bilder \u0141\u00f3d\u017a \u65e5\u672c";

void PrintBytes(const char* what, const BYTE* bytes, DWORD size) {
  std::printf("%s (%lu bytes):", what, static_cast<unsigned long>(size));
  for (DWORD i = 0; i < size; ++i) std::printf(" %02x", bytes[i]);
  std::printf("\n");
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring what = argc == 2 || argc == 3 ? argv[1] : L"";
  const std::wstring folder = argc == 3 ? probe::Unescaped(argv[2]) : std::wstring(kFolder);
  const auto* want = reinterpret_cast<const BYTE*>(folder.c_str());
  const DWORD wantSize = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));  // the terminating NUL included
  if (what == L"absent" && argc == 2) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    const LONG status = RegQueryValueExW(key, L"PictureFolder", nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status != ERROR_FILE_NOT_FOUND) Fail("PictureFolder is there");
    return failures == 0 ? 0 : 1;
  }
  if (what == L"set") {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS ||
        RegSetValueExW(key, L"PictureFolder", 0, REG_SZ, want, wantSize) != ERROR_SUCCESS) {
      Fail("cannot store PictureFolder");
    }
    if (key) RegCloseKey(key);
    return failures == 0 ? 0 : 1;
  }
  if (what != L"check") {
    std::fprintf(stderr, "usage: hl_picture_folder_value set|check [FOLDER] | absent\n");
    return 2;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    Fail("the saver's key is gone");
    return 1;
  }
  std::vector<BYTE> stored(4096);
  DWORD size = static_cast<DWORD>(stored.size()), type = 0;
  const LONG status = RegQueryValueExW(key, L"PictureFolder", nullptr, &type, stored.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    Fail("PictureFolder is gone");
    return 1;
  }
  if (type != REG_SZ) std::printf("FAIL: PictureFolder is of type %lu, not REG_SZ\n", type), ++failures;
  if (size != wantSize || std::memcmp(stored.data(), want, size) != 0) {
    Fail("PictureFolder changed");
    PrintBytes("stored", stored.data(), size);
    PrintBytes("written", want, wantSize);
  }
  if (failures == 0) std::printf("PictureFolder unchanged (%lu bytes)\n", static_cast<unsigned long>(size));
  return failures == 0 ? 0 : 1;
}
