// GL entry points on Linux: the GL library exports its extension functions
// like any other symbol, whichever context (GLX, EGL) is current.
#include "platform/gl_procs.h"

#include <dlfcn.h>

namespace platform {

void* GlProcAddress(const char* name) { return dlsym(RTLD_DEFAULT, name); }

}  // namespace platform
