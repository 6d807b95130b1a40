#include "platform/libraries.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {

LibraryHandle LoadLibraryA(const char* path, std::string* error) {
  // NOTE: GTK cannot be unloaded safely once it has run, so nothing loaded
  // here ever is.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library && error) {
    const char* why = dlerror();
    *error = why ? why : "cannot load";
  }
  return library;
}

void* GetProcAddress(LibraryHandle library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void FreeLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

namespace {

// No path into the build tree is compiled in: a file planted there must never
// run in an installed saver.
std::vector<std::string> ModuleCandidates(const std::string& programDirectory, const std::string& file) {
  const std::string installed = std::string(HL_MODULE_INSTALL_DIR) + "/" + file;
  if (programDirectory == HL_PROGRAM_INSTALL_DIR) return {installed};
  return {programDirectory + "/" + file, installed};
}

}  // namespace

std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string program(path, static_cast<size_t>(n));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

bool LoadProgramModule(const std::string& file, const char* entry, const std::function<bool(void* entry)>& accept,
                       std::string* why) {
  std::string reason = "not found";
  for (const std::string& path : ModuleCandidates(ProgramDirectory(), file)) {
    std::string error;
    LibraryHandle library = LoadLibraryA(path.c_str(), &error);
    if (!library) {
      if (error.find("No such file") == std::string::npos) reason = error;
      continue;
    }
    void* found = GetProcAddress(library, entry);
    if (found && accept(found)) return true;
    reason = path + " is not this program's module";
  }
  if (why) *why = reason;
  return false;
}

}  // namespace platform
