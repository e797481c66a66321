/*
 * Turns errno values into the program's wording and throws them as InputOutputError with the
 * quoted path; a code without its own case gets the system's text.
 */
#include "common/file_error.h"

#include <cerrno>
#include <cstring>

#include "common/errors.h"

namespace stratovel {

std::string FileErrorReason(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Not a directory";
    case EACCES:
    case EPERM:
      return "Access denied";
    case EROFS:
      return "Read-only file system";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return std::strerror(error);
  }
}

void ThrowFileError(int error, const std::string& path) {
  throw InputOutputError(FileErrorReason(error) + ": \"" + path + "\"");
}

}  // namespace stratovel
