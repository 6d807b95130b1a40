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

// A string value: the bytes up to the first NUL, when the value fits.
bool QueryString(platform::HKEY key, const char* name, std::string* text) {
  std::string buffer(kMaxPathBytes, '\0');
  platform::DWORD size = kMaxPathBytes;
  if (platform::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<platform::BYTE*>(buffer.data()),
                                 &size) != platform::ERROR_SUCCESS) {
    return false;
  }
  buffer.resize(size);
  *text = buffer.substr(0, buffer.find('\0'));
  return true;
}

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
  QueryString(key, kPictureFolder.valueName, &settings.pictureFolder);
  platform::RegCloseKey(key);
}

platform::LONG SaveOwnSettings(const SaverSettings& settings) {
  platform::HKEY key = nullptr;
  const platform::LONG created =
      platform::RegCreateKeyExA(platform::HKEY_CURRENT_USER, KeyPath(kUseMirrors.key), 0, nullptr,
                                platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (created != platform::ERROR_SUCCESS) return created;
  platform::BYTE bytes[4];
  std::memcpy(bytes, &settings.useMirrors, sizeof bytes);
  platform::LONG result =
      platform::RegSetValueExA(key, kUseMirrors.valueName, 0, platform::REG_DWORD, bytes, sizeof bytes);
  // Written only when there is a folder to keep or one to forget, so the file
  // of a user who never chose one holds just the designed value.
  std::string stored;
  if (result == platform::ERROR_SUCCESS &&
      (!settings.pictureFolder.empty() || QueryString(key, kPictureFolder.valueName, &stored))) {
    const std::string& folder = settings.pictureFolder;
    result = platform::RegSetValueExA(key, kPictureFolder.valueName, 0, platform::REG_SZ,
                                      reinterpret_cast<const platform::BYTE*>(folder.c_str()),
                                      static_cast<platform::DWORD>(folder.size() + 1));
  }
  // Both values reach the file together when the key closes.
  const platform::LONG closed = platform::RegCloseKey(key);
  return result != platform::ERROR_SUCCESS ? result : closed;
}

std::string SaveFailureText(platform::LONG status) {
  std::string cause;
  switch (status) {
    case platform::ERROR_INVALID_DATA:
      cause = "the settings file cannot be read as a REGEDIT4 file; it was left as it is.";
      break;
    case platform::ERROR_ACCESS_DENIED:
      cause = "permission denied: the settings file or its folder is read-only.";
      break;
    case platform::ERROR_DISK_FULL:
      cause = "there is not enough space on the disk.";
      break;
    case platform::ERROR_WRITE_PROTECT:
      cause = "the disk is read-only.";
      break;
    case platform::ERROR_PATH_NOT_FOUND:
    case platform::ERROR_FILE_NOT_FOUND:
      cause = "there is no home folder to keep them in.";
      break;
    case platform::ERROR_CANT_ACCESS_FILE:
      cause = "the settings file or its folder is a symbolic link, which a save does not follow.";
      break;
    default:
      cause = "the settings file could not be written (error " + std::to_string(status) + ").";
      break;
  }
  return "The settings were not saved: " + cause;
}

}  // namespace hl
