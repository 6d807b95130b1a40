// Why a change of the settings file failed, in the file's own terms: the
// registry here is a REGEDIT4 file in the user's home folder.
#include <string>

#include "platform/registry.h"

namespace platform {

std::string RegistryFailureCause(LONG status) {
  std::string cause;
  switch (status) {
    case ERROR_INVALID_DATA:
      cause = "the settings file cannot be read as a REGEDIT4 file; it was left as it is.";
      break;
    case ERROR_ACCESS_DENIED:
      cause = "permission denied: the settings file or its folder is read-only.";
      break;
    case ERROR_DISK_FULL:
      cause = "there is not enough space on the disk.";
      break;
    case ERROR_WRITE_PROTECT:
      cause = "the disk is read-only.";
      break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      cause = "there is no home folder to keep them in.";
      break;
    case ERROR_CANT_ACCESS_FILE:
      cause = "the settings file or its folder is a symbolic link, which a save does not follow.";
      break;
    default:
      cause = "the settings file could not be written (error " + std::to_string(status) + ").";
      break;
  }
  return cause;
}

}  // namespace platform
