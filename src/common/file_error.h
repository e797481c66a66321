#pragma once
// The text of a failed file operation: the system's reason in the words the
// program uses ("File not found", "Not a directory" (the path or a part of
// it is a file), "Access denied", "Read-only file system", "Disk full", else
// the system's own text) followed by the quoted file name.

#include <string>

namespace stratovel {

std::string FileErrorReason(int error);

// Throws InputOutputError("<reason>: \"<path>\"").
[[noreturn]] void ThrowFileError(int error, const std::string& path);

}  // namespace stratovel
