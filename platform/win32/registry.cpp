// The user's part of the system registry (ADVAPI32). Our key handles carry the
// system's; results and value types are the system's own numbers.
#include "platform/win32/system.h"

namespace {
// Read before the name is taken back below, so that ours can be defined.
const HKEY systemCurrentUser = HKEY_CURRENT_USER;
}  // namespace
#undef HKEY_CURRENT_USER

namespace platform {
namespace {

::HKEY System(HKEY key) { return reinterpret_cast<::HKEY>(key); }
HKEY Ours(::HKEY key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

const HKEY HKEY_CURRENT_USER = Ours(systemCurrentUser);

// The registry is the system's; there is no file to name.
std::string RegistryFilePath() { return {}; }

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result) {
  ::HKEY opened = nullptr;
  const LONG status = ::RegOpenKeyExA(System(key), subKey, options, access, &opened);
  if (status == ERROR_SUCCESS) *result = Ours(opened);
  return status;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  ::DWORD systemType = 0;
  ::DWORD systemSize = size ? *size : 0;
  const LONG status = ::RegQueryValueExA(System(key), name, reinterpret_cast<::DWORD*>(reserved), &systemType,
                                         data, size ? &systemSize : nullptr);
  if (type) *type = systemType;
  if (size) {
    // A shorter value leaves the rest of the buffer zero, as on every platform.
    if (status == ERROR_SUCCESS && data && systemSize < *size) {
      for (DWORD i = systemSize; i < *size; ++i) data[i] = 0;
    }
    *size = systemSize;
  }
  return status;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                     const void* securityAttributes, HKEY* result, DWORD* disposition) {
  ::HKEY created = nullptr;
  ::DWORD systemDisposition = 0;
  const LONG status = ::RegCreateKeyExA(
      System(key), subKey, reserved, keyClass, options, access,
      static_cast<LPSECURITY_ATTRIBUTES>(const_cast<void*>(securityAttributes)), &created, &systemDisposition);
  if (status == ERROR_SUCCESS) *result = Ours(created);
  if (disposition) *disposition = systemDisposition;
  return status;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  return ::RegSetValueExA(System(key), name, reserved, type, data, size);
}

LONG RegCloseKey(HKEY key) { return ::RegCloseKey(System(key)); }

LONG RegDeleteValueA(HKEY key, const char* name) { return ::RegDeleteValueA(System(key), name); }

}  // namespace platform

namespace platform {

LONG RegQueryTextValue(HKEY key, const char* name, std::string* text, DWORD limit) {
  // The value's name is ours; its data may be any Unicode.
  const std::wstring wideName = win32::WideFromUtf8(name ? name : "");
  std::wstring buffer(limit / sizeof(wchar_t) + 1, L'\0');
  ::DWORD size = static_cast<::DWORD>((buffer.size() - 1) * sizeof(wchar_t));
  ::DWORD type = 0;
  const LONG status = ::RegQueryValueExW(System(key), wideName.c_str(), nullptr, &type,
                                         reinterpret_cast<::BYTE*>(buffer.data()), &size);
  if (status != ERROR_SUCCESS) return status;
  buffer.resize(size / sizeof(wchar_t));
  buffer = buffer.substr(0, buffer.find(L'\0'));
  *text = win32::Utf8FromWide(buffer);
  return ERROR_SUCCESS;
}

}  // namespace platform

namespace platform {

LONG RegSetTextValue(HKEY key, const char* name, const std::string& text) {
  const std::wstring wide = win32::WideFromUtf8(text);
  return ::RegSetValueExW(System(key), win32::WideFromUtf8(name ? name : "").c_str(), 0, REG_SZ,
                          reinterpret_cast<const ::BYTE*>(wide.c_str()),
                          static_cast<::DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

}  // namespace platform

namespace platform {

// A save on Windows fails only when the registry refuses it (a policy, a
// full or damaged hive). The design's dialog would close as if all went
// well; the user is told instead, in the system's own words, and the dialog
// stays so that Cancel is still there.
std::string RegistryFailureCause(LONG status) {
  wchar_t text[512] = {};
  const ::DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<::DWORD>(status), 0, text, sizeof text / sizeof text[0], nullptr);
  std::string cause = win32::Utf8FromWide(std::wstring(text, length));
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' || cause.back() == ' ')) cause.pop_back();
  if (cause.empty()) cause = "the registry gave error " + std::to_string(status) + ".";
  if (cause.back() != '.') cause += '.';
  return "Windows did not store them in the registry (" + cause.substr(0, cause.size() - 1) + ").";
}

}  // namespace platform
