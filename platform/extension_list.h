#pragma once
// Whether a name is one whole word of an extension list, the space-separated
// form that GL_EXTENSIONS and EGL_EXTENSIONS share. Both the renderer (GL)
// and the headless backend (EGL) ask it; it lives at the seam, which the core
// may include, so that the platform never reaches up into the renderer.
#include <string_view>

namespace platform {

// `name` is one of the words of `list` (not a part of a longer one). A null
// list, like an empty name, lists nothing.
inline bool InExtensionList(const char* list, std::string_view name) {
  if (!list || name.empty()) return false;
  const std::string_view words(list);
  for (size_t at = words.find(name); at != std::string_view::npos; at = words.find(name, at + 1)) {
    const size_t end = at + name.size();
    const bool startsWord = at == 0 || words[at - 1] == ' ';
    if (startsWord && (end == words.size() || words[end] == ' ')) return true;
  }
  return false;
}

}  // namespace platform
