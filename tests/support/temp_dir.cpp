/*
 * Creates a directory under the system's temporary path, and writes and reads files in binary mode
 * so that line endings stay as given.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace stratovel::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "stratovel-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer.
  char* made = ::mkdtemp(pattern.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, as a destructor must not throw.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  const std::string path = File(name);
  std::ofstream file(path, std::ios::binary);
  file << text;
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace stratovel::testing
