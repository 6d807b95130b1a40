// Which extensions the current context offers, and their entry points, both
// through the platform: the core names no system of its own.
#include "renderer/gl_extensions.h"

#include <GL/gl.h>

#include <cstdlib>

#include "platform/extension_list.h"
#include "platform/gl_procs.h"

namespace hl {

bool ExtensionListed(const char* extensions, const std::string& name, const char* hidden) {
  return platform::InExtensionList(extensions, name) && !platform::InExtensionList(hidden, name);
}

bool HasGlExtension(const std::string& name) {
  return ExtensionListed(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name,
                         std::getenv("HARBOR_LIGHTS_HIDE_GL_EXTENSIONS"));
}

void* GlProcAddress(const char* name) { return platform::GlProcAddress(name); }

}  // namespace hl
