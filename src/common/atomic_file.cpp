/*
 * Replaces a file's content by writing, syncing and closing a temporary sibling before renaming it
 * over the target. A guard object owns the descriptor and the temporary name, so an exception at
 * any step before the rename closes and removes the file.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "common/file_error.h"

namespace stratovel {
namespace {

std::string TemporaryName(const std::string& path, unsigned attempt) {
  static thread_local std::mt19937 generator(std::random_device{}());
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp%u-%08x", attempt, static_cast<unsigned>(generator()));
  return path + suffix;
}

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      name_ = TemporaryName(target, attempt);
      // O_EXCL makes an existing name fail with EEXIST, which draws another suffix, up to 100
      // times; other errors end the loop at once.
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) ThrowFileError(errno, target);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Descriptor() const { return fd_; }
  // Closes the file; returns false with errno set on failure.
  bool Close() {
    const int fd = fd_;
    // Cleared before closing, even if close fails, so the destructor cannot close a descriptor
    // number that may have been reused.
    fd_ = -1;
    return ::close(fd) == 0;
  }
  bool RenameTo(const std::string& target) {
    renamed_ = std::rename(name_.c_str(), target.c_str()) == 0;
    return renamed_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
  TemporaryFile file(path);
  while (!content.empty()) {
    const ssize_t written = ::write(file.Descriptor(), content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, path);
    }
    // write may accept only part: after 4096 of 10000 bytes, the loop continues with the remaining
    // 5904.
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  // Syncing before the rename keeps the new name from reaching disk ahead of its data. EINVAL is
  // tolerated because some files do not support fsync.
  if (::fsync(file.Descriptor()) != 0 && errno != EINVAL) ThrowFileError(errno, path);
  if (!file.Close()) ThrowFileError(errno, path);
  if (!file.RenameTo(path)) ThrowFileError(errno, path);
}

}  // namespace stratovel
