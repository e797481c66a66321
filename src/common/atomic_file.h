#pragma once
// Writing a whole file so that its name never shows a partial file: the
// content goes to a new temporary file in the same directory (created
// exclusively, never through a symbolic link), which is then renamed over
// the target. On any failure the temporary file is removed and
// InputOutputError names the target and the system's reason.

#include <string>
#include <string_view>

namespace stratovel {

void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace stratovel
