#include "common/file_error.h"

#include <cerrno>
#include <cstring>

#include "common/errors.h"

namespace stratovel {

std::string FileErrorReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Access denied";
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
