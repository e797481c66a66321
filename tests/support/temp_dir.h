#pragma once
// A fresh temporary directory for a test, removed with its content at the end.

#include <filesystem>
#include <string>

namespace stratovel::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Path of a file inside the directory.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Writes text to a file inside the directory and returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// Whole content of a file, or "" when it cannot be read.
std::string ReadAll(const std::string& path);

}  // namespace stratovel::testing
