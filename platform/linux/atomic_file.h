#pragma once
// Files written whole or not at all, in folders made on the way: what the
// settings store (registry.reg) and the offscreen render's frames share.
// Everything works on open folder descriptors, and no step follows a symbolic
// link that someone could plant under a name it writes.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Writes all `size` bytes, through short writes and interrupted calls. False
// with the cause in errno; a write that takes nothing counts as a full disk.
bool WriteAll(int fd, const void* data, size_t size);

// Whose the folders are that MakeFolders makes.
enum class MadeFolderOwner {
  Process,  // the process's user, whoever that is
  // When root makes them inside another user's folder (a save run with sudo,
  // in the user's home): that user, so that their own saves go on working.
  Parent,
};

// mkdir -p: makes `folder` and each missing folder above it with `mode`. A
// name already there counts as made, whatever it is: opening it says what it
// is. False with the cause in errno and `failed` (if given) naming the folder
// that could not be made.
bool MakeFolders(const std::string& folder, mode_t mode, MadeFolderOwner owner, std::string* failed = nullptr);

// The names in the open folder `folder` that `wanted` accepts, in no
// particular order; none when it cannot be read.
std::vector<std::string> FolderNames(int folder, const std::function<bool(const std::string& name)>& wanted);

// The step of ReplaceFile that failed.
enum class ReplaceStep { Create, Write, Rename };

// Replaces the file `name` in the open folder `folder` whole: `fill` writes a
// new file (`mode`, less the umask) made under a hidden name beside it (never
// through a link, never one already there), which is then renamed over
// `name`. A reader sees the old file or the new one, never a part of one, and
// a link planted under either name is replaced, never followed. With
// `durable` the file and its rename reach the disk before the call returns.
// `fill` returns false with the cause in errno. On failure the new file is
// gone, errno holds the cause and `failed` the step.
bool ReplaceFile(int folder, const std::string& name, mode_t mode, bool durable,
                 const std::function<bool(int fd)>& fill, ReplaceStep* failed);

// Whether `entry` is the hidden name of a new file ReplaceFile made for
// `name`: one that is still there was left by a process that ended while it
// wrote, or by one writing now.
bool IsReplacementOf(const std::string& entry, const std::string& name);

}  // namespace platform
