#pragma once
// The three kinds of failure the program reports. Each carries the text that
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

}  // namespace stratovel
