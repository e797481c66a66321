#pragma once
// Reading numbers from the program's text input files (the travel-time file,
// the external solver's result files).
//
// Before a number every character with a code 0..32 is skipped, line breaks
// included. The number is the following run of characters with codes above
// 32 and must be a complete decimal number: optional sign, digits with an
// optional "." and fraction (at least one digit in all), optional "E"/"e"
// with optional sign and at least one digit. Anything else throws
// InputOutputError("Invalid input"). Values are rounded to the nearest
// double as a correct decimal-to-double conversion does.

#include <cstddef>
#include <string>
#include <string_view>

namespace stratovel {

// Whole content of a file; throws InputOutputError naming the file and the
// system's reason ("File not found", "Access denied", ...).
std::string ReadTextFile(const std::string& path);

class NumberReader {
 public:
  // The text must outlive the reader.
  explicit NumberReader(std::string_view text) : text_(text) {}

  // Skips characters 0..32, then reads one number. Throws "Invalid input"
  // when the token is not a number or only blanks remain.
  double ReadNumber();

  // Consumes everything up to and including the next LF, CR or CR LF.
  void SkipLine();

  // True when no character at all remains.
  bool AtEnd() const { return pos_ >= text_.size(); }

  // True when only characters 0..32 remain (or none).
  bool OnlyBlanksRemain() const;

  std::size_t Position() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// True when the whole token is a complete decimal number as defined above;
// on success stores its value.
bool ParseDecimalToken(std::string_view token, double& value);

}  // namespace stratovel
