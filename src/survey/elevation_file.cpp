/*
 * Collects surface points from text, one line at a time, keeping their order in the file.
 * ReadElevationFile only loads the text; ParseElevationText finds each line's bounds and ReadLine
 * converts them to a point.
 */
#include "survey/elevation_file.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/errors.h"
#include "common/number_reader.h"
#include "common/text_lines.h"
#include "survey/number_columns.h"

namespace stratovel {
namespace {

// Reads the values of one line (its text before any "#") into points.
void ReadLine(const std::string& text, const std::string& path, std::size_t begin, std::size_t end,
              std::vector<SurfacePoint>& points) {
  const std::vector<NumberField> fields =
      ReadNumberColumns(text, path, begin, end, NumberColumns{3, 3, "x y z"});
  // A blank or comment-only line yields no fields and adds no point.
  if (fields.empty()) return;
  points.push_back({fields[0].Value, fields[1].Value, fields[2].Value});
}

}  // namespace

std::vector<SurfacePoint> ParseElevationText(const std::string& text, const std::string& path) {
  std::vector<SurfacePoint> points;
  TextLines lines(text);
  while (const std::optional<std::string_view> line = lines.Next()) {
    // The line is a view into text, so subtracting the pointers gives its offset there.
    const auto begin = static_cast<std::size_t>(line->data() - text.data());
    // Without a "#", find returns npos and min picks the line's full length; "10 0 101.5 # peg" is
    // read up to offset 11.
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
