#include "shell/saver_settings.h"

#include <cstring>

#include "platform/registry.h"

namespace hl {
namespace {

// A 4-byte query: whatever the value's type, a value of at most four bytes
// becomes the field (zero-filled when shorter); anything else keeps the default.
template <typename T>
void QueryFourBytes(platform::HKEY key, const char* name, T* field) {
  static_assert(sizeof(T) == 4, "the registry values are 32-bit");
  platform::BYTE buffer[4];
  platform::DWORD size = sizeof buffer;
  if (platform::RegQueryValueExA(key, name, nullptr, nullptr, buffer, &size) == platform::ERROR_SUCCESS) {
    std::memcpy(field, buffer, sizeof buffer);
  }
}

constexpr platform::DWORD kMaxPathBytes = 4096;

// The settings this store keeps, with their names, keys and defaults.
constexpr const SettingRecord& kPasswordDelay = SettingFor(SettingId::PasswordDelay);
constexpr const SettingRecord& kMouseThreshold = SettingFor(SettingId::MouseThreshold);
constexpr const SettingRecord& kUseMirrors = SettingFor(SettingId::UseMirrors);
constexpr const SettingRecord& kPictureFolder = SettingFor(SettingId::PictureFolder);

// The system's values share one key, the program's own another.
static_assert(kPasswordDelay.key == SettingKey::System && kMouseThreshold.key == SettingKey::System);
static_assert(kUseMirrors.key == SettingKey::Own && kPictureFolder.key == SettingKey::Own);
static_assert(kUseMirrors.type == SettingType::Dword && kPictureFolder.type == SettingType::String);

}  // namespace

void LoadSystemSaverSettings(SaverSettings& settings) {
  settings.passwordDelay = kPasswordDelay.defaultDword;
  settings.mouseThreshold = static_cast<int32_t>(kMouseThreshold.defaultDword);
  settings.checkingPassword = 0;
  platform::HKEY key = nullptr;
  if (platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, KeyPath(kPasswordDelay.key), 0, platform::KEY_ALL_ACCESS,
                              &key) != platform::ERROR_SUCCESS) {
    return;
  }
  QueryFourBytes(key, kPasswordDelay.valueName, &settings.passwordDelay);
  QueryFourBytes(key, kMouseThreshold.valueName, &settings.mouseThreshold);
  platform::RegCloseKey(key);
}

void LoadOwnSettings(SaverSettings& settings) {
  settings.useMirrors = kUseMirrors.defaultDword;
  settings.pictureFolder = kPictureFolder.defaultString;
  platform::HKEY key = nullptr;
  if (platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, KeyPath(kUseMirrors.key), 0, platform::KEY_ALL_ACCESS,
                              &key) != platform::ERROR_SUCCESS) {
    return;
  }
  QueryFourBytes(key, kUseMirrors.valueName, &settings.useMirrors);
  // The program's own value, which may name a folder outside the code page.
  platform::RegQueryTextValue(key, kPictureFolder.valueName, &settings.pictureFolder, kMaxPathBytes);
  platform::RegCloseKey(key);
}

platform::LONG SaveOwnSettings(const SaverSettings& settings, FolderSave folder) {
  platform::HKEY key = nullptr;
  const platform::LONG created =
      platform::RegCreateKeyExA(platform::HKEY_CURRENT_USER, KeyPath(kUseMirrors.key), 0, nullptr,
                                platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (created != platform::ERROR_SUCCESS) return created;
  platform::BYTE bytes[4];
  std::memcpy(bytes, &settings.useMirrors, sizeof bytes);
  platform::LONG result =
      platform::RegSetValueExA(key, kUseMirrors.valueName, 0, platform::REG_DWORD, bytes, sizeof bytes);
  // Written only when the caller has a folder to store. No folder (the
  // built-in pictures) is no value at all, so the key of a user who never
  // chose one, or went back, holds just the designed value.
  if (result == platform::ERROR_SUCCESS && folder == FolderSave::Store) {
    if (!settings.pictureFolder.empty()) {
      result = platform::RegSetTextValue(key, kPictureFolder.valueName, settings.pictureFolder);
    } else {
      result = platform::RegDeleteValueA(key, kPictureFolder.valueName);
      if (result == platform::ERROR_FILE_NOT_FOUND) result = platform::ERROR_SUCCESS;
    }
  }
  // Both values reach the file together when the key closes.
  const platform::LONG closed = platform::RegCloseKey(key);
  return result != platform::ERROR_SUCCESS ? result : closed;
}

std::string SaveFailureText(platform::LONG status) {
  return "The settings were not saved: " + platform::RegistryFailureCause(status);
}

}  // namespace hl
