/*
 * Reads the numbers in one stretch of text and stops with a located error at the first thing that
 * does not fit the given columns. ReadNumberColumns goes through the stretch once, taking a run of
 * separators and then a token in turn. Its checks all end in FailAtField, which turns an offset
 * into line and column and throws.
 */
#include "survey/number_columns.h"

#include "common/errors.h"
#include "common/number_reader.h"

namespace stratovel {
namespace {

// Without the cast, bytes above 127 would be negative where char is signed and would pass as
// separators.
bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) <= 32 || c == ',';
}

// The token as a message shows it, without QuoteToken's quotes (the error
// adds its own).
std::string Shown(std::string_view token) {
  const std::string quoted = QuoteToken(token);
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string FieldName(const NumberColumns& columns, std::size_t k) {
  if (columns.Names == nullptr || k >= static_cast<std::size_t>(columns.Maximum)) return "";
  return std::string(", field \"") + columns.Names[k] + "\"";
}

// Never returns normally, so the callers need no else branch after it.
void FailAtField(const std::string& text, const std::string& path, std::size_t offset,
                 std::string_view token, const std::string& problem) {
  const TextLocation at = LocateInText(text, offset);
  throw FileFormatError(path, static_cast<long>(at.Line), static_cast<long>(at.Column),
                        Shown(token), problem);
}

// Offsets count from the start of text, not from begin. A stretch without any value gives an empty
// result, whatever Minimum is.
std::vector<NumberField> ReadNumberColumns(const std::string& text, const std::string& path,
                                           std::size_t begin, std::size_t end,
                                           const NumberColumns& columns) {
  const std::string layout = std::string("a line holds ") + columns.Layout;
  std::vector<NumberField> fields;
  std::size_t i = begin;
  while (true) {
    // One comma may stand between two values; one more, or one before the
    // first value, leaves a field empty, and the values after it would be
    // taken for the wrong columns.
    std::size_t extraComma = end;
    // In "1,,2" the second comma is the extra one; in ",5" the first already is.
    int commas = 0;
    for (; i < end && IsSeparator(text[i]); ++i)
      if (text[i] == ',' && ++commas > (fields.empty() ? 0 : 1) && extraComma == end)
        extraComma = i;
    if (i >= end) break;
    if (extraComma != end)
      FailAtField(text, path, extraComma, ",", "leaves a field empty: " + layout);
    const std::size_t start = i;
    while (i < end && !IsSeparator(text[i])) ++i;
    const std::string_view token(text.data() + start, i - start);
    // Comes before parsing, so a surplus word is reported as one value too many, not as a bad
    // number.
    if (static_cast<int>(fields.size()) == columns.Maximum)
      FailAtField(text, path, start, token, "is one value too many: " + layout);
    NumberField field;
    field.Offset = start;
    field.Token = token;
    if (!ParseDecimalToken(token, field.Value))
      FailAtField(text, path, start, token, "is not a number" + FieldName(columns, fields.size()));
    fields.push_back(field);
  }
  if (!fields.empty() && static_cast<int>(fields.size()) < columns.Minimum) {
    // Steps back over trailing separators so that the error points just behind the last value: for
    // "1 2  " that is offset 3.
    std::size_t last = end;
    while (last > begin && IsSeparator(text[last - 1])) --last;
    FailAtField(text, path, last, {},
                "the line ends after " + std::to_string(fields.size()) + " of the " +
                    std::to_string(columns.Minimum) + " numbers " + columns.Layout);
  }
  return fields;
}

}  // namespace stratovel
