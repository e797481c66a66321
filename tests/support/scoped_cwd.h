#pragma once
// Changes the working directory for the lifetime of the object.

#include <filesystem>

namespace stratovel::testing {

class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& directory)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~ScopedCwd() { std::filesystem::current_path(previous_); }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace stratovel::testing
