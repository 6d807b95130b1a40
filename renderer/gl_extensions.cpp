// Which extensions the current context offers, and their entry points
// through the platform: the core names no system of its own.
#include "renderer/gl_extensions.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "platform/gl_procs.h"

namespace hl {
namespace {

bool ListedAsWord(const char* list, const std::string& name) {
  if (!list || name.empty()) return false;
  for (const char* p = std::strstr(list, name.c_str()); p; p = std::strstr(p + 1, name.c_str())) {
    const bool startsWord = p == list || p[-1] == ' ';
    const char after = p[name.size()];
    if (startsWord && (after == '\0' || after == ' ')) return true;
  }
  return false;
}

}  // namespace

bool ExtensionListed(const char* extensions, const std::string& name, const char* hidden) {
  return ListedAsWord(extensions, name) && !ListedAsWord(hidden, name);
}

bool HasGlExtension(const std::string& name) {
  return ExtensionListed(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name,
                         std::getenv("HARBOR_LIGHTS_HIDE_GL_EXTENSIONS"));
}

void* GlProcAddress(const char* name) { return platform::GlProcAddress(name); }

}  // namespace hl
