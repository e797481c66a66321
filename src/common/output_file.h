#pragma once
// A result file written safely: the bytes go to a new temporary file in the
// target's directory (created with O_EXCL and O_NOFOLLOW, so nothing planted
// under any name is followed or reused), which Close() flushes, fsyncs and
// renames over the target in one step. Until then the target keeps its old
// content; a file destroyed without Close(), or a failed Close(), removes
// its temporary file, so no truncated file ever stands under a result's name.
// A symbolic link at the target is replaced, never followed.
//
// Every failure throws InputOutputError with the reason and the file name,
// e.g. Access denied: "/data/site.xyz". A target protected by
// ProtectFromOverwrite (the loaded survey) is refused before anything is
// written.

#include <string>
#include <string_view>

namespace stratovel {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  // Writes what is buffered, syncs and moves the file into place.
  void Close();

  const std::string& Path() const { return path_; }

 private:
  void Flush();
  void Discard() noexcept;

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  std::string buffer_;
};

// For writers that must open the file themselves (GDAL): reserves a new,
// exclusively created temporary file beside the target; Commit() fsyncs it
// and renames it over the target; without Commit() it is removed. The same
// checks as OutputFile apply.
class TemporaryTarget {
 public:
  explicit TemporaryTarget(std::string path);
  ~TemporaryTarget();
  TemporaryTarget(const TemporaryTarget&) = delete;
  TemporaryTarget& operator=(const TemporaryTarget&) = delete;

  const std::string& TempPath() const { return tempPath_; }
  void Commit();

 private:
  std::string path_;
  std::string tempPath_;
};

// Marks an existing file (the input survey) that no OutputFile may replace.
// Files are told apart by device and inode, so other names of the same file
// are protected too. Safe to call from any thread.
void ProtectFromOverwrite(const std::string& path);

// Throws InputOutputError("Would overwrite the survey file: \"<path>\"")
// when path names a protected file.
void RefuseProtectedTarget(const std::string& path);

// Creates the directory (with its parents) when it is missing and checks
// that a file can be created in it. Throws InputOutputError naming it.
void PrepareOutputDirectory(const std::string& directory);

}  // namespace stratovel
