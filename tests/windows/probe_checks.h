#pragma once
// How the Win32 probes report: one line on standard output per failed check
// (the case scripts show them), and the count for the exit status.
#include <cstdio>
#include <cwchar>
#include <string>

namespace probe {

inline int failures = 0;

inline void Fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  std::fflush(stdout);
  ++failures;
}

}  // namespace probe

namespace probe {

// A program argument as the wide text it stands for: "%uXXXX" is the UTF-16
// unit XXXX (hex), so a name outside the code page passes any console and
// locale unchanged. Written for <windows.h> programs (wchar_t is UTF-16).
inline std::wstring Unescaped(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'%' && i + 5 < text.size() && text[i + 1] == L'u') {
      out += static_cast<wchar_t>(std::wcstoul(text.substr(i + 2, 4).c_str(), nullptr, 16));
      i += 5;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace probe
