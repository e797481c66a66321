#pragma once
// The numbers of one line of a small point file (elevations, known depths):
// separated by blanks, tabs or commas (so a CSV file is read too) and written
// as the travel-time file's numbers are (common/number_reader.h). At most one
// comma stands between two numbers and none before the first: an empty
// field, as in "10,,20,30", is refused; commas after the last number are
// ignored.
//
// Throws FileFormatError (file, line, column, offending text) for a token
// that is not a number, a line with fewer than Minimum or more than Maximum
// numbers, or an empty field; the messages describe the line's layout
// ("a line holds x y z").

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stratovel {

struct NumberColumns {
  int Minimum = 0;
  int Maximum = 0;
  const char* Layout = "";  // the columns as a message names them, e.g. "x y z"
  // When given, Maximum names: a message about a value names its field.
  const char* const* Names = nullptr;
};

// ", field \"depth\"" for field k of columns with names, else "".
std::string FieldName(const NumberColumns& columns, std::size_t k);

struct NumberField {
  double Value = 0.0;
  std::size_t Offset = 0;  // of its first character in the text
  std::string_view Token;
};

// The numbers of text[begin, end) (a line without its comment); empty for a
// line that holds none.
std::vector<NumberField> ReadNumberColumns(const std::string& text, const std::string& path,
                                           std::size_t begin, std::size_t end,
                                           const NumberColumns& columns);

// Throws FileFormatError for the field at its place in text.
[[noreturn]] void FailAtField(const std::string& text, const std::string& path, std::size_t offset,
                              std::string_view token, const std::string& problem);

}  // namespace stratovel
