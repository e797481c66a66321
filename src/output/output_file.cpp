/*
 * Gathers bytes in memory and passes them to the C file once about a megabyte has built up. Close
 * has to come last, as it writes the remainder.
 */
#include "output/output_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/file_error.h"

namespace stratovel {
namespace {

constexpr std::size_t kFlushSize = 1u << 20;

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  file_.reset(std::fopen(path_.c_str(), "wb"));
  if (!file_) Fail(errno);
}

void OutputFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) Flush();
}

void OutputFile::Close() {
  Flush();
  if (std::fflush(file_.get()) != 0) Fail(errno);
  // Ownership is released before fclose, so the destructor cannot close the handle again when Fail
  // throws.
  if (std::fclose(file_.release()) != 0) Fail(errno);
}

void OutputFile::Flush() {
  if (!file_) Fail(EBADF);
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) Fail(errno);
  buffer_.clear();
}

void OutputFile::Fail(int error) const {
  ThrowFileError(error, path_);
}

}  // namespace stratovel
