#pragma once
// A file written from the start, in binary mode (bytes as given, LF line
// ends), with buffered writes. Every failure throws InputOutputError with the
// system's reason and the file name, e.g. Access denied: "/data/site.xyz".
// A file that is destroyed without Close() is closed without a check.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace stratovel {

class OutputFile {
 public:
  // Creates the file or empties an existing one.
  explicit OutputFile(std::string path);

  void Write(std::string_view bytes);
  // Writes what is buffered and closes the file.
  void Close();

  const std::string& Path() const { return path_; }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void Flush();
  [[noreturn]] void Fail(int error) const;

  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
  std::string buffer_;
};

}  // namespace stratovel
