// The settings store on the real registry (Wine's, in the test session's own
// prefix): what loads from which values, and what a save leaves behind. Each
// case starts from a registry without the saver's keys and removes them again.
//
// The store's header (and the platform's registry names it uses) comes before
// <windows.h>, whose macros would otherwise rename them.
#include "shell/saver_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace hl {
namespace {

void RemoveKeys() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kOwnKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, kSystemSaverKey);
}

void SetValue(const char* key, const char* name, DWORD type, const std::vector<uint8_t>& bytes) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  RegCloseKey(k);
}

std::vector<uint8_t> Dword(uint32_t v) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s) + 1); }

class SettingsRegistry : public ::testing::Test {
 protected:
  void SetUp() override { RemoveKeys(); }
  void TearDown() override { RemoveKeys(); }
};

struct LoadCase {
  const char* what;
  const char* key;  // nullptr: no value is set
  const char* name;
  DWORD type;
  std::vector<uint8_t> bytes;
  uint32_t passwordDelay;
  int32_t mouseThreshold;
  uint32_t useMirrors;
};

TEST_F(SettingsRegistry, LoadsEachValueWhateverItsTypeWhenItFitsFourBytes) {
  const LoadCase cases[] = {
      {"no keys at all: the defaults", nullptr, nullptr, 0, {}, 15, 50, 1},
      {"Password Delay as a DWORD", kSystemSaverKey, "Password Delay", REG_DWORD, Dword(300), 300, 50, 1},
      {"Mouse Threshold as a DWORD", kSystemSaverKey, "Mouse Threshold", REG_DWORD, Dword(7), 15, 7, 1},
      {"a negative threshold stays signed", kSystemSaverKey, "Mouse Threshold", REG_DWORD, Dword(0xFFFFFFFFu), 15,
       -1, 1},
      {"Mouse Threshold as four binary bytes", kSystemSaverKey, "Mouse Threshold", REG_BINARY, {0x10, 0x01, 0, 0},
       15, 272, 1},
      {"a three-letter string is four bytes", kSystemSaverKey, "Mouse Threshold", REG_SZ, Text("200"), 15,
       0x00303032, 1},
      {"a longer string does not fit: default", kSystemSaverKey, "Mouse Threshold", REG_SZ, Text("2000"), 15, 50, 1},
      {"eight bytes do not fit: default", kSystemSaverKey, "Password Delay", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 15,
       50, 1},
      {"two bytes fill the low bytes, the rest zero", kSystemSaverKey, "Password Delay", REG_BINARY, {0x34, 0x12},
       0x1234, 50, 1},
      {"UseMirrors 0", kOwnKey, "UseMirrors", REG_DWORD, Dword(0), 15, 50, 0},
      {"UseMirrors kept as stored", kOwnKey, "UseMirrors", REG_DWORD, Dword(5), 15, 50, 5},
      {"UseMirrors under another name is not read", kOwnKey, "Use Mirrors", REG_DWORD, Dword(0), 15, 50, 1},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveKeys();
    if (c.key) SetValue(c.key, c.name, c.type, c.bytes);
    SaverSettings s;
    s.passwordDelay = 1;
    s.mouseThreshold = 2;
    s.useMirrors = 3;
    s.checkingPassword = 1;
    LoadSystemSaverSettings(s);
    LoadOwnSettings(s);
    EXPECT_EQ(s.passwordDelay, c.passwordDelay);
    EXPECT_EQ(s.mouseThreshold, c.mouseThreshold);
    EXPECT_EQ(s.useMirrors, c.useMirrors);
    EXPECT_EQ(s.checkingPassword, 0);
  }
}

TEST_F(SettingsRegistry, SaveCreatesTheKeyWithADwordThatLoadReadsBack) {
  for (uint32_t value : {0u, 1u}) {
    SCOPED_TRACE(value);
    RemoveKeys();
    SaverSettings saved;
    saved.useMirrors = value;
    SaveOwnSettings(saved);

    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kOwnKey, 0, KEY_READ, &k), ERROR_SUCCESS) << "the key was not made";
    DWORD type = 0, data = 99, size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(k, "UseMirrors", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data, value);

    SaverSettings loaded;
    loaded.useMirrors = 7;
    LoadOwnSettings(loaded);
    EXPECT_EQ(loaded.useMirrors, value);
  }
}

TEST_F(SettingsRegistry, SaveKeepsTheKeysOtherValuesAndTouchesNoSystemValue) {
  SetValue(kOwnKey, "Note", REG_SZ, Text("kept"));
  SetValue(kSystemSaverKey, "Mouse Threshold", REG_DWORD, Dword(9));
  SaverSettings s;
  s.useMirrors = 0;
  s.mouseThreshold = 123;
  s.passwordDelay = 456;
  SaveOwnSettings(s);

  char note[64] = "";
  DWORD size = sizeof note;
  EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, kOwnKey, "Note", RRF_RT_REG_SZ, nullptr, note, &size), ERROR_SUCCESS);
  EXPECT_STREQ(note, "kept");
  DWORD threshold = 0;
  size = sizeof threshold;
  EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, kSystemSaverKey, "Mouse Threshold", RRF_RT_REG_DWORD, nullptr,
                         &threshold, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(threshold, 9u);
  EXPECT_NE(RegGetValueA(HKEY_CURRENT_USER, kSystemSaverKey, "Password Delay", RRF_RT_ANY, nullptr, nullptr, nullptr),
            ERROR_SUCCESS)
      << "a save wrote a system value";
}

TEST_F(SettingsRegistry, AStoredPictureFolderSurvivesALoadAndASave) {
  SetValue(kOwnKey, "PictureFolder", REG_SZ, Text("C:\\pictures"));
  SaverSettings s;
  LoadOwnSettings(s);
  EXPECT_EQ(s.pictureFolder, "C:\\pictures");
  s.useMirrors = 0;
  SaveOwnSettings(s);
  char folder[64] = "";
  DWORD size = sizeof folder;
  EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, kOwnKey, "PictureFolder", RRF_RT_REG_SZ, nullptr, folder, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(folder, "C:\\pictures");
}

// A folder named outside every code page, as UTF-16 in the registry and as
// the UTF-8 the program keeps.
const wchar_t kWideFolder[] = L"C:\\Bilder \u0141\u00f3d\u017a \u65e5\u672c";
const char kUtf8Folder[] = "C:\\Bilder \xc5\x81\xc3\xb3" "d\xc5\xba \xe6\x97\xa5\xe6\x9c\xac";

std::vector<uint8_t> StoredFolderBytes() {
  HKEY k = nullptr;
  std::vector<uint8_t> bytes(1024);
  DWORD size = static_cast<DWORD>(bytes.size()), type = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qz\\Harbor Lights", 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  const LONG status = RegQueryValueExW(k, L"PictureFolder", nullptr, &type, bytes.data(), &size);
  RegCloseKey(k);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  bytes.resize(size);
  return bytes;
}

TEST_F(SettingsRegistry, AFolderOutsideTheCodePageLoadsWholeAndSavesKeepItByteForByte) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Qz\\Harbor Lights", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, L"PictureFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(kWideFolder),
                           sizeof kWideFolder),
            ERROR_SUCCESS);
  RegCloseKey(k);
  const std::vector<uint8_t> before = StoredFolderBytes();
  ASSERT_EQ(before.size(), sizeof kWideFolder);

  SaverSettings s;
  LoadOwnSettings(s);
  EXPECT_EQ(s.pictureFolder, kUtf8Folder);

  // The designed dialog's OK (the folder not shown), then a save that stores
  // the folder it loaded: the value stays as it was, byte for byte.
  for (FolderSave folder : {FolderSave::Keep, FolderSave::Store}) {
    SCOPED_TRACE(folder == FolderSave::Keep ? "keep" : "store");
    s.useMirrors = 0;
    EXPECT_EQ(SaveOwnSettings(s, folder), ERROR_SUCCESS);
    EXPECT_EQ(StoredFolderBytes(), before);
    SaverSettings loaded;
    LoadOwnSettings(loaded);
    EXPECT_EQ(loaded.useMirrors, 0u);
    EXPECT_EQ(loaded.pictureFolder, kUtf8Folder);
  }
}

TEST(SaveFailure, IsToldInTheSystemsWordsWithNothingOfTheLinuxSettingsFile) {
  const platform::LONG statuses[] = {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_WRITE_PROTECT, ERROR_INVALID_DATA,
                                     ERROR_CANT_ACCESS_FILE, ERROR_FILE_NOT_FOUND, 123456};
  for (platform::LONG status : statuses) {
    SCOPED_TRACE(status);
    const std::string text = SaveFailureText(status);
    EXPECT_EQ(text.rfind("The settings were not saved: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '.') << text;
    for (const char* linuxWord : {"REGEDIT4", "home folder", "symbolic link", "settings file"}) {
      EXPECT_EQ(text.find(linuxWord), std::string::npos) << text;
    }
  }
  EXPECT_NE(SaveFailureText(ERROR_ACCESS_DENIED), SaveFailureText(ERROR_DISK_FULL));
}

}  // namespace
}  // namespace hl
