// Files written whole or not at all, over POSIX descriptors: all bytes
// written, folders made (and handed to their owner when root makes them for
// a user), new files made under a hidden name and renamed into place.
#include "platform/linux/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform {
namespace {

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A folder root makes in another user's folder is that user's. Reached
// without following a link, so that nothing else can be handed over.
void GiveToOwnerOfParent(const std::string& made) {
  if (geteuid() != 0) return;
  struct stat owner {};
  if (stat(ParentOf(made).c_str(), &owner) != 0 || owner.st_uid == 0) return;
  const int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (fchown(fd, owner.st_uid, owner.st_gid) != 0) {
    // Left as root's: what the caller writes in it still works.
  }
  close(fd);
}

std::string TemporaryPrefix(const std::string& name) { return "." + name + "."; }

// A new file beside `name` under a name nobody else uses: the process id, a
// count and the clock's nanoseconds after the hidden prefix.
int CreateTemporary(int folder, const std::string& name, mode_t mode, std::string* temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    *temporary = TemporaryPrefix(name) + std::to_string(getpid()) + "." + std::to_string(++counter) + "." +
                 std::to_string(now.tv_nsec);
    const int fd = openat(folder, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool MakeFolders(const std::string& folder, mode_t mode, MadeFolderOwner owner, std::string* failed) {
  for (size_t slash = 1; slash <= folder.size(); ++slash) {
    if (slash != folder.size() && folder[slash] != '/') continue;
    const std::string prefix = folder.substr(0, slash);
    if (mkdir(prefix.c_str(), mode) == 0) {
      if (owner == MadeFolderOwner::Parent) GiveToOwnerOfParent(prefix);
    } else if (errno != EEXIST) {
      if (failed) *failed = prefix;
      return false;
    }
  }
  return true;
}

std::vector<std::string> FolderNames(int folder, const std::function<bool(const std::string& name)>& wanted) {
  std::vector<std::string> names;
  const int listing = dup(folder);  // closedir closes it, not the caller's
  if (listing < 0) return names;
  DIR* entries = fdopendir(listing);
  if (!entries) {
    close(listing);
    return names;
  }
  while (const dirent* entry = readdir(entries)) {
    if (wanted(entry->d_name)) names.push_back(entry->d_name);
  }
  closedir(entries);
  return names;
}

bool ReplaceFile(int folder, const std::string& name, mode_t mode, bool durable,
                 const std::function<bool(int fd)>& fill, ReplaceStep* failed) {
  std::string temporary;
  const int fd = CreateTemporary(folder, name, mode, &temporary);
  if (fd < 0) {
    *failed = ReplaceStep::Create;
    return false;
  }
  bool written = fill(fd) && (!durable || fsync(fd) == 0);
  int cause = written ? 0 : errno;
  if (close(fd) != 0 && written) {
    written = false;
    cause = errno;
  }
  *failed = ReplaceStep::Write;
  if (written && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    written = false;
    cause = errno;
    *failed = ReplaceStep::Rename;
  }
  if (!written) {
    unlinkat(folder, temporary.c_str(), 0);
    errno = cause;
    return false;
  }
  if (durable) fsync(folder);  // the rename itself reaches the disk
  return true;
}

bool IsReplacementOf(const std::string& entry, const std::string& name) {
  return entry.rfind(TemporaryPrefix(name), 0) == 0;
}

}  // namespace platform
