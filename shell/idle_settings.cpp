#include "shell/idle_settings.h"

#include "shell/setting_table.h"

namespace hl {
namespace {

constexpr const SettingRecord& kActive = SettingFor(SettingId::ScreenSaveActive);
constexpr const SettingRecord& kTimeOut = SettingFor(SettingId::ScreenSaveTimeOut);
static_assert(kActive.key == SettingKey::Desktop && kTimeOut.key == SettingKey::Desktop);
static_assert(kActive.type == SettingType::String && kTimeOut.type == SettingType::String);

constexpr platform::DWORD kMaxValueBytes = 64;

}  // namespace

bool ParseIdleSeconds(const std::string& text, uint32_t* seconds) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long value = std::stoull(text);
  if (value == 0 || value > kMaxIdleTimeoutSeconds) return false;
  *seconds = static_cast<uint32_t>(value);
  return true;
}

IdleSettings LoadIdleSettings() {
  IdleSettings idle;
  ParseIdleSeconds(kTimeOut.defaultString, &idle.timeoutSeconds);
  idle.active = std::string(kActive.defaultString) == "1";
  platform::HKEY key = nullptr;
  if (platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, KeyPath(kActive.key), 0, platform::KEY_QUERY_VALUE, &key) !=
      platform::ERROR_SUCCESS) {
    return idle;
  }
  std::string text;
  if (platform::RegQueryTextValue(key, kActive.valueName, &text, kMaxValueBytes) == platform::ERROR_SUCCESS) {
    idle.active = text == "1";
  }
  if (platform::RegQueryTextValue(key, kTimeOut.valueName, &text, kMaxValueBytes) == platform::ERROR_SUCCESS) {
    ParseIdleSeconds(text, &idle.timeoutSeconds);
  }
  platform::RegCloseKey(key);
  return idle;
}

platform::LONG SaveIdleSettings(const IdleSettings& idle) {
  platform::HKEY key = nullptr;
  const platform::LONG created =
      platform::RegCreateKeyExA(platform::HKEY_CURRENT_USER, KeyPath(kActive.key), 0, nullptr,
                                platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (created != platform::ERROR_SUCCESS) return created;
  platform::LONG result = platform::RegSetTextValue(key, kActive.valueName, idle.active ? "1" : "0");
  if (result == platform::ERROR_SUCCESS) {
    result = platform::RegSetTextValue(key, kTimeOut.valueName, std::to_string(idle.timeoutSeconds));
  }
  // Both values reach the file together when the key closes.
  const platform::LONG closed = platform::RegCloseKey(key);
  return result != platform::ERROR_SUCCESS ? result : closed;
}

}  // namespace hl
