// Text values of the settings file: its strings are UTF-8 already, so the
// byte-wise query gives the text as it is.
#include "platform/registry.h"

namespace platform {

LONG RegQueryTextValue(HKEY key, const char* name, std::string* text, DWORD limit) {
  std::string buffer(limit, '\0');
  DWORD size = limit;
  const LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size);
  if (status != ERROR_SUCCESS) return status;
  buffer.resize(size);
  *text = buffer.substr(0, buffer.find('\0'));
  return ERROR_SUCCESS;
}

LONG RegSetTextValue(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

}  // namespace platform
