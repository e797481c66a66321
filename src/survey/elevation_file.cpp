#include "survey/elevation_file.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/errors.h"
#include "common/number_reader.h"
#include "common/text_lines.h"

namespace stratovel {
namespace {

bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) <= 32 || c == ',';
}

// The token as a message shows it, without QuoteToken's quotes (the error
// adds its own).
std::string Shown(std::string_view token) {
  const std::string quoted = QuoteToken(token);
  return quoted.substr(1, quoted.size() - 2);
}

[[noreturn]] void Fail(const std::string& text, const std::string& path, std::size_t offset,
                       std::string_view token, const std::string& problem) {
  const TextLocation at = LocateInText(text, offset);
  throw FileFormatError(path, static_cast<long>(at.Line), static_cast<long>(at.Column),
                        Shown(token), problem);
}

// Reads the values of one line (its text before any "#") into points.
void ReadLine(const std::string& text, const std::string& path, std::size_t begin, std::size_t end,
              std::vector<SurfacePoint>& points) {
  double values[3] = {0.0, 0.0, 0.0};
  int count = 0;
  std::size_t i = begin;
  while (true) {
    // One comma may stand between two values; one more, or one before the
    // first value, leaves a field empty, and the values after it would be
    // taken for the wrong coordinates.
    std::size_t extraComma = end;
    int commas = 0;
    for (; i < end && IsSeparator(text[i]); ++i)
      if (text[i] == ',' && ++commas > (count == 0 ? 0 : 1) && extraComma == end) extraComma = i;
    if (i >= end) break;
    if (extraComma != end)
      Fail(text, path, extraComma, ",", "leaves a field empty: a line holds x y z");
    const std::size_t start = i;
    while (i < end && !IsSeparator(text[i])) ++i;
    const std::string_view token(text.data() + start, i - start);
    if (count == 3) Fail(text, path, start, token, "is one value too many: a line holds x y z");
    if (!ParseDecimalToken(token, values[count])) Fail(text, path, start, token, "is not a number");
    ++count;
  }
  if (count == 0) return;
  if (count < 3) {
    std::size_t last = end;
    while (last > begin && IsSeparator(text[last - 1])) --last;
    Fail(text, path, last, {},
         "the line ends after " + std::to_string(count) + " of the 3 numbers x y z");
  }
  points.push_back({values[0], values[1], values[2]});
}

}  // namespace

std::vector<SurfacePoint> ParseElevationText(const std::string& text, const std::string& path) {
  std::vector<SurfacePoint> points;
  TextLines lines(text);
  while (const std::optional<std::string_view> line = lines.Next()) {
    const auto begin = static_cast<std::size_t>(line->data() - text.data());
    ReadLine(text, path, begin, begin + std::min(line->find('#'), line->size()), points);
  }
  if (points.empty())
    throw InputOutputError(InvalidInputPrefix(path) + ": the file holds no point \"x y z\"");
  return points;
}

std::vector<SurfacePoint> ReadElevationFile(const std::string& path) {
  return ParseElevationText(ReadTextFile(path), path);
}

}  // namespace stratovel
