#pragma once
// The text of the idle watcher's XDG autostart entry, apart from the files
// and processes around it so that its quoting can be checked on its own.
#include <string>

namespace platform {

// One argument of an Exec line, as the Desktop Entry rules want it: quoted
// in "…" when it holds a reserved character (with \ " ` $ escaped inside),
// % doubled, and then written as a string value (\ → \\, a newline → \n,
// a tab → \t, a carriage return → \r).
std::string DesktopExecArgument(const std::string& argument);

// The whole entry: Type, Name, Comment, Exec (`program` --idle
// --session-start), X-GNOME-Autostart-enabled and NoDisplay. False when
// an entry cannot name `program` for every launcher: not UTF-8, or with an
// '=' or a '%' in it.
bool IdleWatcherEntryText(const std::string& program, std::string* text);

}  // namespace platform
