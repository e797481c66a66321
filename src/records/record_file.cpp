/*
 * Reads a whole record file into memory, and takes from a file name the number that can stand in
 * for a shot number.
 */
#include "records/record_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "common/errors.h"
#include "common/file_error.h"

namespace stratovel {

std::vector<std::byte> ReadRecordFile(const std::string& path) {
  std::error_code ec;
  // A missing path passes this test on purpose, so that fopen fails and errno gives the reason.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    throw InputOutputError("Not a regular file: \"" + path + "\"");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) ThrowFileError(errno, path);
  std::vector<std::byte> bytes;
  std::byte buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.insert(bytes.end(), buffer, buffer + n);
    // A short read means end of file or an error; ferror below tells them apart.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) ThrowFileError(errno, path);
  return bytes;
}

int NumberInFileName(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  std::size_t end = stem.size();
  while (end > 0 && !(stem[end - 1] >= '0' && stem[end - 1] <= '9')) --end;
  std::size_t begin = end;
  while (begin > 0 && stem[begin - 1] >= '0' && stem[begin - 1] <= '9') --begin;
  // Nine digits at most keep stoi within int; a longer run counts as no number.
  if (begin == end || end - begin > 9) return 0;
  return std::stoi(stem.substr(begin, end - begin));
}

}  // namespace stratovel
