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
// e.g. Access denied: "/data/site.xyz". A protected target (the loaded
// survey, see OverwriteProtection) is refused before anything is written,
// unless the writer was told that the user agreed to replace it.
//
// This is the program's one way of writing a file: the result tables, the
// exports, the solver script's input files and the survey files.

#include <string>
#include <string_view>

namespace stratovel {

// What a writer does when its target is a protected file.
enum class ProtectedTarget {
  Refuse,  // throw InputOutputError("Would overwrite the survey file: ...")
  // Replace it: only after the user agreed (saving edited picks over the
  // file they were opened from). The new file stays protected.
  Replace,
};

class OutputFile {
 public:
  explicit OutputFile(std::string path, ProtectedTarget protectedTarget = ProtectedTarget::Refuse);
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
  ProtectedTarget protectedTarget_;
};

// Writes content as the whole file at path through an OutputFile.
void WriteWholeFile(const std::string& path, std::string_view content,
                    ProtectedTarget protectedTarget = ProtectedTarget::Refuse);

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

// Keeps an existing file (a loaded survey) from being replaced by any
// writer while the object lives. Files are told apart by device and inode,
// so other names of the same file (hard links) are protected too; a
// symbolic link to it is not, as writers replace links instead of following
// them. A path that names no file protects nothing. Safe to use from any
// thread.
class OverwriteProtection {
 public:
  OverwriteProtection() = default;
  explicit OverwriteProtection(const std::string& path);
  ~OverwriteProtection();
  OverwriteProtection(OverwriteProtection&& other) noexcept;
  OverwriteProtection& operator=(OverwriteProtection&& other) noexcept;
  OverwriteProtection(const OverwriteProtection&) = delete;
  OverwriteProtection& operator=(const OverwriteProtection&) = delete;

 private:
  unsigned long long id_ = 0;  // 0: protects nothing
};

// Whether path names a protected file: the one answer to "is this the
// survey?" for every writer and every question before a write.
bool IsProtectedFile(const std::string& path);

// Throws InputOutputError("Would overwrite the survey file: \"<path>\"")
// when path names a protected file.
void RefuseProtectedTarget(const std::string& path);

// Creates the directory (with its parents) when it is missing and checks
// that a file can be created in it. Throws InputOutputError naming it.
void PrepareOutputDirectory(const std::string& directory);

}  // namespace stratovel
