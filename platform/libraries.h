#pragma once
// Run-time loading of libraries: the program's optional parts (the GTK dialogs,
// the X11 window system) are loaded only when a mode needs them, so the saver
// starts without them.
#include <functional>
#include <string>

namespace platform {

using LibraryHandle = void*;

// Loads the shared library at `path`; nullptr when it cannot be loaded, with
// the loader's reason in `error` when given.
LibraryHandle LoadLibraryA(const char* path, std::string* error = nullptr);
void* GetProcAddress(LibraryHandle library, const char* name);
void FreeLibrary(LibraryHandle library);

// The folder that holds the running program, without a trailing slash.
std::string ProgramDirectory();

// Loads one of the program's own modules (`file`, like "harbor-lights-gtk.so")
// and hands its exported `entry` to `accept`, which says whether the module is
// this program's. False when no candidate was accepted, with the reason in
// `why`. A program running from the folder it was installed to loads only the
// installed module; one that runs elsewhere (the build tree, a copy) loads the
// module beside itself, then the installed one.
bool LoadProgramModule(const std::string& file, const char* entry, const std::function<bool(void* entry)>& accept,
                       std::string* why);

// The table of calls a module's `entry` offers for `host`, when its version
// is `version`; nullptr when no such module loads, with the reason in `why`.
template <typename Calls, typename Host>
const Calls* LoadModuleCalls(const std::string& file, const char* entry, const Host* host, int version,
                             std::string* why) {
  const Calls* calls = nullptr;
  LoadProgramModule(
      file, entry,
      [&](void* found) {
        using Entry = const Calls* (*)(const Host*);
        const Calls* offered = reinterpret_cast<Entry>(found)(host);
        if (!offered || offered->version != version) return false;
        calls = offered;
        return true;
      },
      why);
  return calls;
}

}  // namespace platform
