#pragma once
// A result file written safely: the bytes go to a new temporary file in the
// target's directory (created with O_EXCL and O_NOFOLLOW, so nothing planted
// under any name is followed or reused), which Close() flushes, fsyncs and
// renames over the target in one step. Until then the target keeps its old
// content; a file destroyed without Close(), or a failed Close(), removes
// its temporary file, so no truncated file ever stands under a result's name.
// A symbolic link at the target is replaced, never followed; anything else
// that is not a regular file (a FIFO, a device, a socket, a directory) is
// never replaced: "Not a regular file, so not replaced: "/dev/sda"".
//
// Every failure throws InputOutputError with the reason and the file name,
// e.g. Access denied: "/data/site.xyz". A protected target (an input of the
// run, see OverwriteProtection) is refused before anything is written,
// unless the writer was told that the user agreed to replace it.
//
// This is the program's one way of writing a file: the result tables, the
// exports, the solver script's input files and the survey files.

#include <string>
#include <string_view>
#include <vector>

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

// What a protected file is, for messages ("Would overwrite the <kind>: ...").
inline constexpr const char* kSurveyFileKind = "survey file";
inline constexpr const char* kKnownVelocityFileKind = "known-velocity file";
inline constexpr const char* kElevationFileKind = "elevation file";
inline constexpr const char* kKnownDepthFileKind = "known-depth file";
inline constexpr const char* kShotRecordKind = "shot record";

// Keeps an existing file (an input of the run: the survey, the known
// velocities, the elevations, ...) from being replaced or deleted by any
// writer while the object lives; kind says what it is. Every front end
// protects each input file it reads this way, e.g.
//   const OverwriteProtection known(path, kKnownVelocityFileKind);
// Files are told apart by device and inode, so other names of the same file
// (hard links) are protected too; a symbolic link to it is not, as writers
// replace links instead of following them. A path that names no file (or
// an empty path) protects nothing. Safe to use from any thread.
class OverwriteProtection {
 public:
  OverwriteProtection() = default;
  explicit OverwriteProtection(const std::string& path, std::string kind = kSurveyFileKind);
  ~OverwriteProtection();
  OverwriteProtection(OverwriteProtection&& other) noexcept;
  OverwriteProtection& operator=(OverwriteProtection&& other) noexcept;
  OverwriteProtection(const OverwriteProtection&) = delete;
  OverwriteProtection& operator=(const OverwriteProtection&) = delete;

 private:
  unsigned long long id_ = 0;  // 0: protects nothing
};

// Whether path names a protected file: the one answer to "is this an input
// of the run?" for every writer, every deletion and every question before a
// write.
bool IsProtectedFile(const std::string& path);

// The kind of the protected file path names (kSurveyFileKind, ...); empty
// when it names none.
std::string ProtectedFileKind(const std::string& path);

// The checks of a target before anything is written to it: throws
// InputOutputError("Would overwrite the survey file: \"<path>\"") (with the
// protection's kind) when path names a protected file, and
// InputOutputError("Not a regular file, so not replaced: \"<path>\"") when
// it names something other than a regular file or a symbolic link.
void RefuseProtectedTarget(const std::string& path);

// Removes the hidden temporary files that this writer made for targets
// ("<dir>/.<name>.<pid>-<n>.tmp") and that a process killed while writing
// left behind: only those of a process that no longer runs (never this
// one's). A caller holds the lock of the targets (RunLock) so that no other
// run is writing them. Returns the paths removed; failures to remove are
// ignored (the files are hidden and harmless).
std::vector<std::string> RemoveStaleTemporaries(const std::vector<std::string>& targets);

// Creates the directory (with its parents) when it is missing and checks
// that a file can be created in it. Throws InputOutputError naming it.
void PrepareOutputDirectory(const std::string& directory);

}  // namespace stratovel
