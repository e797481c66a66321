#pragma once
// The kinds of failure the program reports. Each carries the text that
// is shown to the user; they are caught at the edge of a command (a window
// handler, the batch tool's main) and never inside the engine.

#include <stdexcept>
#include <string>

namespace stratovel {

// A file could not be opened, read or written, or its content is not what
// the format requires ("Invalid input", "File not found", ...).
class InputOutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file whose content breaks its format, found at a known place: the
// message names the file, the line and column (both 1-based) and the
// offending text, e.g.
//   Invalid input in "site.sgt", line 12, column 9: "1.5,2" is not a number
// An empty text means that something is missing there.
class FileFormatError : public InputOutputError {
 public:
  FileFormatError(const std::string& path, long line, long column, const std::string& text,
                  const std::string& problem)
      : InputOutputError("Invalid input in \"" + path + "\", line " + std::to_string(line) +
                         ", column " + std::to_string(column) + ": " +
                         (text.empty() ? problem : "\"" + text + "\" " + problem)),
        line_(line),
        column_(column) {}

  long Line() const { return line_; }
  long Column() const { return column_; }

 private:
  long line_;
  long column_;
};

// A text typed by the user is not a number.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Floating-point division by zero, invalid operation or overflow.
class ArithmeticError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user asked a run to stop (Host::CancelRequested).
class RunCancelled : public std::runtime_error {
 public:
  RunCancelled() : std::runtime_error("Run cancelled.") {}
};

// A run, or one solver step of it, that does not fit in the memory
// available; the message names the figures and the setting to change.
class RunSizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace stratovel
