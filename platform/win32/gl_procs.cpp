// GL entry points on Windows: opengl32.dll exports only OpenGL 1.1; the rest
// comes from the current WGL context's driver.
#include "platform/win32/system.h"

namespace platform {

void* GlProcAddress(const char* name) { return reinterpret_cast<void*>(::wglGetProcAddress(name)); }

}  // namespace platform
