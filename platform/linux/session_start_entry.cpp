#include "platform/linux/session_start_entry.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code = byte & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string DesktopExecArgument(const std::string& argument) {
  // Characters that make an argument need quotes, and those escaped inside them.
  constexpr const char* kReserved = " \t\n\"'\\><~|&;$*?#()`";
  constexpr const char* kEscapedInQuotes = "\"`$\\";
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
  std::string quoted;
  if (quote) quoted += '"';
  for (const char c : argument) {
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    if (quote && std::strchr(kEscapedInQuotes, c)) quoted += '\\';
    quoted += c;
  }
  if (quote) quoted += '"';
  // The value's own escapes come on top.
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

bool IdleWatcherEntryText(const std::string& program, std::string* text) {
  // The rules allow no '=' in the program's name. A '%' they allow, as %%,
  // but GLib's launcher (GNOME's session starts its autostart entries with
  // it) looks for the program under that escaped name, finds none and
  // drops the whole entry.
  if (!ValidUtf8(program) || program.find_first_of("=%") != std::string::npos) return false;
  *text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Harbor Lights idle watcher\n"
      "Comment=Starts the Harbor Lights screen saver when the session has been idle\n"
      "Exec=" +
      DesktopExecArgument(program) +
      " --idle --session-start\n"
      "X-GNOME-Autostart-enabled=true\n"
      "NoDisplay=true\n";
  return true;
}

}  // namespace platform
