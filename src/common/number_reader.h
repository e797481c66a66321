#pragma once
// Reading numbers from the program's text input files (the travel-time file,
// the external solver's result files).
//
// Before a number every character with a code 0..32 is skipped, line breaks
// included. The number is the following run of characters with codes above
// 32 and must be a complete decimal number: optional sign, digits with an
// optional "." and fraction (at least one digit in all), optional "E"/"e"
// with optional sign and at least one digit. Values are rounded to the
// nearest double as a correct decimal-to-double conversion does. A UTF-8
// byte-order mark at the very start of the text is skipped.
//
// A token that is not a number, or the end of the text where a number is
// expected, throws InputOutputError whose text starts with "Invalid input"
// and names the source, the line and column (1-based; columns count
// characters) and the offending text, e.g.
//   Invalid input in "site.csv", line 12, column 9: "1.5,2" is not a number

#include <cstddef>
#include <string>
#include <string_view>

namespace stratovel {

// Whole content of a regular file. Anything else (a directory, a FIFO, a
// device such as /dev/zero) is refused at once without reading from it.
// Throws InputOutputError naming the file and the reason ("File not found",
// "Access denied", "Not a regular file", "Not enough memory ...").
std::string ReadTextFile(const std::string& path);

// 1-based line and column of a byte offset in a text. Lines end at LF, CR or
// CR LF; columns count UTF-8 characters, a leading byte-order mark excluded.
struct TextLocation {
  long long Line = 1;
  long long Column = 1;
};
TextLocation LocateInText(std::string_view text, std::size_t offset);

// The token as it is shown in a message: in double quotes, at most 40
// characters, bytes that are not valid UTF-8 written as \xNN.
std::string QuoteToken(std::string_view token);

// "Invalid input in \"<source>\"" (just "Invalid input" without a source).
std::string InvalidInputPrefix(const std::string& source);

class NumberReader {
 public:
  // The text must outlive the reader. source names the text in messages.
  explicit NumberReader(std::string_view text, std::string source = {});

  // Skips characters 0..32, then reads one number. Throws InputOutputError
  // ("Invalid input ...") when the token is not a number or only blanks remain.
  double ReadNumber();

  // Consumes everything up to and including the next LF, CR or CR LF.
  void SkipLine();

  // True when no character at all remains.
  bool AtEnd() const { return pos_ >= text_.size(); }

  // True when only characters 0..32 remain (or none).
  bool OnlyBlanksRemain() const;

  std::size_t Position() const { return pos_; }
  // Offset of the first character of the last token read.
  std::size_t TokenStart() const { return tokenStart_; }
  // Line and column of an offset of this text.
  TextLocation Locate(std::size_t offset) const { return LocateInText(text_, offset); }
  std::string_view Text() const { return text_; }
  const std::string& Source() const { return source_; }

 private:
  std::string_view text_;
  std::string source_;
  std::size_t pos_ = 0;
  std::size_t tokenStart_ = 0;
};

// True when the whole token is a complete decimal number as defined above;
// on success stores its value.
bool ParseDecimalToken(std::string_view token, double& value);

}  // namespace stratovel
