#pragma once
// The entry points of OpenGL functions beyond what the GL library links
// directly (extensions, and anything newer than OpenGL 1.1), looked up by
// name the way the system hands them out.
namespace platform {

// The function `name` of the current GL context's driver, or null.
void* GlProcAddress(const char* name);

}  // namespace platform
