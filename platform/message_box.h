#pragma once
// Modal message boxes with an OK button, for the few failures that speak to
// the user. Where no box can be shown its text goes to standard error, so it
// is not lost (on Windows also to a console the program runs in).
#include <functional>
#include <string>

namespace platform {

void MessageBox(const std::string& text, const std::string& caption);

// Tests: replaces the box (and the standard-error line); an empty function
// restores them.
using MessageBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
