/*
 * Writes output files so that the target holds either its old content or the complete new one.
 * Data goes to a temporary file beside the target, is flushed to disk and then renamed over it;
 * abandoning the writer before that removes the temporary file. A process-wide registry, guarded
 * by a mutex, lists files that must not be overwritten, and targets are checked against it both
 * before writing and just before the rename. Temporary names carry the process id, which lets a
 * later run recognize and delete what a dead process left behind.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/file_error.h"

namespace stratovel {
namespace {

constexpr std::size_t kFlushSize = 1u << 20;

// Device and inode identify the file whatever path leads to it; Path serves to check that the
// entry is still current. Kind must not be empty, because an empty kind means "not protected" to
// the callers.
struct ProtectedFile {
  unsigned long long Id;
  std::string Path;
  std::string Kind;
  dev_t Device;
  ino_t Inode;
};

// Guards the list and the id counter below. The functions that take it do not call one another
// while holding it, since it is not recursive.
std::mutex protectedMutex;
std::vector<ProtectedFile> protectedFiles;
unsigned long long lastProtectionId = 0;

bool SameFile(const struct stat& a, dev_t device, ino_t inode) {
  return a.st_dev == device && a.st_ino == inode;
}

// The kind of the protected file info describes, empty for none. A
// protected file counts only while its path still names it: once it is
// deleted, its inode may be reused by an unrelated new file.
std::string KindOfProtected(const struct stat& info) {
  const std::lock_guard<std::mutex> lock(protectedMutex);
  for (const ProtectedFile& file : protectedFiles) {
    if (!SameFile(info, file.Device, file.Inode)) continue;
    struct stat current {};
    if (::stat(file.Path.c_str(), &current) == 0 && SameFile(current, file.Device, file.Inode))
      return file.Kind;
  }
  return {};
}

bool IsProtected(const struct stat& info) {
  return !KindOfProtected(info).empty();
}

// After a protected file was replaced with the user's consent, the
// protection of every path that now names the new file moves to it.
void FollowReplacement(const struct stat& old) {
  const std::lock_guard<std::mutex> lock(protectedMutex);
  for (ProtectedFile& file : protectedFiles) {
    // old must have been read before the rename, as the path names the new file afterwards. A hard
    // link under another path still leads to the old inode, so its entry stays the same.
    if (!SameFile(old, file.Device, file.Inode)) continue;
    struct stat current {};
    if (::stat(file.Path.c_str(), &current) != 0) continue;
    file.Device = current.st_dev;
    file.Inode = current.st_ino;
  }
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The temporary file names of a target "<dir>/<name>":
// "<dir>/.<name>.<pid>-<n>.tmp", hidden, unique within the process.
std::string TemporaryName(const std::string& name, long long pid, unsigned number) {
  return "." + name + "." + std::to_string(pid) + "-" + std::to_string(number) + ".tmp";
}

// The pid in a file name that TemporaryName made for name; 0 for any other.
long long PidOfTemporary(std::string_view file, const std::string& name) {
  const std::string_view prefix = ".", suffix = ".tmp";
  // The length test comes first so that the fixed positions read after it exist.
  if (file.size() <= prefix.size() + name.size() + 1 + suffix.size() || file[0] != '.' ||
      file.substr(1, name.size()) != name || file[1 + name.size()] != '.' ||
      file.substr(file.size() - suffix.size()) != suffix)
    return 0;
  // For name "out.csv" and file ".out.csv.1234-7.tmp" the middle is "1234-7": the dash is at 4 and
  // the pid is 1234.
  const std::string_view middle =
      file.substr(name.size() + 2, file.size() - name.size() - 2 - suffix.size());
  const std::size_t dash = middle.find('-');
  // Both numbers must be present, and at most nine digits of pid keep the value within a 32-bit
  // pid_t.
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == middle.size())
    return 0;
  long long pid = 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) continue;
    if (middle[i] < '0' || middle[i] > '9') return 0;
    if (i < dash) pid = pid * 10 + (middle[i] - '0');
  }
  return pid;
}

// Whether process pid may still run: only "no such process" counts as gone.
bool ProcessMayRun(long long pid) {
  // Signal 0 sends nothing and only tests for the process. A refusal for lack of permission still
  // proves that it exists.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Refuses a target that is neither missing, a regular file nor a symbolic
// link: renaming over a FIFO or a device node would replace the node.
void RefuseNonRegularTarget(const std::string& path) {
  struct stat info {};
  // Uses lstat because rename replaces a link itself, not the file it points to. A target that
  // cannot be examined passes here, and a real problem shows up when the file is created or
  // renamed.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
    throw InputOutputError("Not a regular file, so not replaced: \"" + path + "\"");
}

// Created exclusively, so a name taken by another process is skipped.
int CreateTemporary(const std::string& path, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = path.rfind('/');
  // The temporary file has to be in the target's directory, since rename works only within one
  // file system.
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = directory + TemporaryName(name, ::getpid(), counter++);
    const int fd =
        ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Only a taken name is worth another attempt; other errors would come back, and they are
    // reported under the name the user knows.
    if (errno != EEXIST) ThrowFileError(errno, path);
  }
  ThrowFileError(EEXIST, tempPath);
}

// The rename itself survives a crash only once the directory is on disk. Failures are ignored
// because the new file is already in place.
void SyncDirectoryOf(const std::string& path) {
  const int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
}

// Moves the finished temporary file over the target; the target is checked
// again because it may have become a protected file since.
void MoveIntoPlace(const std::string& tempPath, const std::string& path,
                   ProtectedTarget protectedTarget) {
  struct stat old {};
  // Recorded before the rename, while the path still leads to the old file.
  const bool replacesProtected = protectedTarget == ProtectedTarget::Replace &&
                                 ::lstat(path.c_str(), &old) == 0 && IsProtected(old);
  if (protectedTarget == ProtectedTarget::Refuse)
    RefuseProtectedTarget(path);
  else
    RefuseNonRegularTarget(path);
  if (::rename(tempPath.c_str(), path.c_str()) != 0) ThrowFileError(errno, path);
  SyncDirectoryOf(path);
  if (replacesProtected) FollowReplacement(old);
}

}  // namespace

// Reserves a temporary file and closes it at once, for a writer that fills it by name. The early
// check refuses a protected target before any work is done.
TemporaryTarget::TemporaryTarget(std::string path) : path_(std::move(path)) {
  RefuseProtectedTarget(path_);
  ::close(CreateTemporary(path_, tempPath_));
}

TemporaryTarget::~TemporaryTarget() {
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

// Until the last line tempPath_ stays set, so if a step throws, the destructor still deletes the
// temporary file.
void TemporaryTarget::Commit() {
  // The content was written through other descriptors, but fsync flushes the file's data whichever
  // descriptor it is given.
  const int fd = ::open(tempPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) ThrowFileError(errno, path_);
  const int synced = ::fsync(fd);
  // Saved because close may change errno.
  const int error = errno;
  ::close(fd);
  if (synced != 0) ThrowFileError(error, path_);
  MoveIntoPlace(tempPath_, path_, ProtectedTarget::Refuse);
  tempPath_.clear();
}

// A path that does not exist registers nothing. stat follows links, so the file behind a link is
// the one protected.
OverwriteProtection::OverwriteProtection(const std::string& path, std::string kind) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return;
  std::error_code error;
  // Stored as an absolute path so that a later change of the working directory does not make the
  // entry look outdated.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::lock_guard<std::mutex> lock(protectedMutex);
  id_ = ++lastProtectionId;
  protectedFiles.push_back(
      {id_, error ? path : absolute.string(), std::move(kind), info.st_dev, info.st_ino});
}

OverwriteProtection::~OverwriteProtection() {
  if (id_ == 0) return;
  const std::lock_guard<std::mutex> lock(protectedMutex);
  // Erasing by id removes just this object's entry, so a second protection of the same file stays
  // in force.
  std::erase_if(protectedFiles, [this](const ProtectedFile& file) { return file.Id == id_; });
}

// The source is left with id 0, so only one object removes the entry.
OverwriteProtection::OverwriteProtection(OverwriteProtection&& other) noexcept
    : id_(std::exchange(other.id_, 0)) {}

OverwriteProtection& OverwriteProtection::operator=(OverwriteProtection&& other) noexcept {
  if (this != &other) {
    // Takes over the current entry and releases it at the end of this block; the mutex is taken
    // there, in its destructor.
    OverwriteProtection released(std::move(*this));
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

bool IsProtectedFile(const std::string& path) {
  return !ProtectedFileKind(path).empty();
}

std::string ProtectedFileKind(const std::string& path) {
  struct stat info {};
  // lstat fits the rename: overwriting a link that leads to a protected file replaces the link and
  // leaves that file alone.
  if (::lstat(path.c_str(), &info) != 0) return {};
  return KindOfProtected(info);
}

void RefuseProtectedTarget(const std::string& path) {
  const std::string kind = ProtectedFileKind(path);
  if (!kind.empty()) throw InputOutputError("Would overwrite the " + kind + ": \"" + path + "\"");
  RefuseNonRegularTarget(path);
}

std::vector<std::string> RemoveStaleTemporaries(const std::vector<std::string>& targets) {
  namespace fs = std::filesystem;
  // The target names of each directory, so that each is listed once.
  std::vector<std::pair<std::string, std::vector<std::string>>> directories;
  for (const std::string& target : targets) {
    const std::size_t slash = target.rfind('/');
    // The directory keeps its trailing slash so that a file name can be appended directly.
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    auto found = std::find_if(directories.begin(), directories.end(),
                              [&](const auto& entry) { return entry.first == directory; });
    if (found == directories.end())
      directories.push_back({directory, {name}});
    else
      found->second.push_back(name);
  }
  std::vector<std::string> removed;
  for (const auto& [directory, names] : directories) {
    std::error_code error;
    fs::directory_iterator entries(directory.empty() ? fs::path(".") : fs::path(directory), error);
    // A directory that cannot be listed is skipped, as cleaning up is optional.
    if (error) continue;
    for (const fs::directory_entry& entry : entries) {
      const std::string file = entry.path().filename().string();
      if (file.empty() || file[0] != '.') continue;
      for (const std::string& name : names) {
        const long long pid = PidOfTemporary(file, name);
        // Files of this process may be in use by another writer, and those of a running process
        // are still being written, so both stay.
        if (pid <= 0 || pid == ::getpid() || ProcessMayRun(pid)) continue;
        // is_regular_file follows links, hence the separate test for a link.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) break;
        const std::string path = directory + file;
        if (::unlink(path.c_str()) == 0) removed.push_back(path);
        break;
      }
    }
  }
  return removed;
}

// The trial file makes a missing permission or a read-only file system show up here instead of at
// the first real output.
void PrepareOutputDirectory(const std::string& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) ThrowFileError(error.value(), directory);
  if (!std::filesystem::is_directory(directory, error))
    throw InputOutputError("Not a directory: \"" + directory + "\"");
  const std::string probe = (std::filesystem::path(directory) / ".write-test").string();
  OutputFile file(probe);  // never closed: the temporary file is removed again
}

OutputFile::OutputFile(std::string path, ProtectedTarget protectedTarget)
    : path_(std::move(path)), protectedTarget_(protectedTarget) {
  // Replace waives only the protection; a device or FIFO is refused either way.
  if (protectedTarget_ == ProtectedTarget::Refuse)
    RefuseProtectedTarget(path_);
  else
    RefuseNonRegularTarget(path_);
  fd_ = CreateTemporary(path_, tempPath_);
}

OutputFile::~OutputFile() {
  Discard();
}

// Can be called repeatedly: -1 and the empty name mark what is already released. After a
// successful Close both are set, so the destructor does nothing.
void OutputFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

void OutputFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) Flush();
}

void OutputFile::Flush() {
  // Also stops a second Close, or one after a failed write, since Discard and Close leave fd_ at
  // -1.
  if (fd_ < 0) ThrowFileError(EBADF, path_);
  std::size_t done = 0;
  // write may accept only part of the data, so the loop continues from the first unwritten byte.
  while (done < buffer_.size()) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      // Kept before Discard, whose close and unlink may change errno.
      const int error = errno;
      Discard();
      ThrowFileError(error, path_);
    }
    done += static_cast<std::size_t>(written);
  }
  buffer_.clear();
}

void OutputFile::Close() {
  Flush();
  auto fail = [this](int error) {
    Discard();
    ThrowFileError(error, path_);
  };
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (::fsync(fd_) != 0) fail(errno);
  const int fd = fd_;
  // Cleared before closing so that Discard does not close the same descriptor number again if
  // close reports an error.
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  try {
    MoveIntoPlace(tempPath_, path_, protectedTarget_);
  } catch (...) {
    Discard();
    throw;
  }
  tempPath_.clear();
}

// If a step throws, the destructor of file removes the temporary file.
void WriteWholeFile(const std::string& path, std::string_view content,
                    ProtectedTarget protectedTarget) {
  OutputFile file(path, protectedTarget);
  file.Write(content);
  file.Close();
}

}  // namespace stratovel
