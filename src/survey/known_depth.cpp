/*
 * Reads known depths from a file's text or from table rows into KnownDepth records. Both routes
 * collect the numbers of a row in an array of five, pass each through KnownDepthFieldProblem and
 * only then build the record with FromValues. The first bad field ends the reading with an
 * exception, so no partial list is returned.
 */
#include "survey/known_depth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "common/errors.h"
#include "common/number_reader.h"
#include "common/text_lines.h"
#include "common/text_to_number.h"
#include "survey/number_columns.h"

namespace stratovel {
namespace {

// The positions in a row; they must keep the order of kKnownDepthFields and of the texts array in
// KnownDepthsFromRows.
enum Field { kX, kY, kDepth, kLayer, kDeviation };

KnownDepth FromValues(const double (&values)[5]) {
  KnownDepth row;
  row.X = values[kX];
  row.Y = values[kY];
  row.Depth = values[kDepth];
  // The cast is exact only because the field check has already limited the layer to whole numbers
  // up to 1e6.
  row.Layer = static_cast<int>(values[kLayer]);
  row.Deviation = values[kDeviation];
  return row;
}

}  // namespace

std::string KnownDepthFieldProblem(int field, double value) {
  // Comes first because an infinite depth or deviation would pass the range tests below.
  if (!std::isfinite(value)) return "is not a number";
  switch (field) {
    case kDepth:
      return value >= 0 ? "" : "is not a depth of 0 or more";
    case kLayer:
      return value == std::trunc(value) && value >= 2 && value <= 1e6
                 ? ""
                 : "is not a layer number of 2 or more";
    case kDeviation:
      // Zero is refused because a Deviation of 0 in KnownDepth means that none was given.
      return value > 0 ? "" : "is not a deviation above 0";
    default:
      return "";
  }
}

std::vector<KnownDepth> ParseKnownDepthText(const std::string& text, const std::string& path) {
  static const NumberColumns kColumns{4, 5, "x y depth layer [deviation]", kKnownDepthFields};
  std::vector<KnownDepth> rows;
  TextLines lines(text);
  while (const std::optional<std::string_view> line = lines.Next()) {
    const auto begin = static_cast<std::size_t>(line->data() - text.data());
    // Without a "#", find returns npos and the minimum is the line's length; in "12.5 0 4.2 2 # a"
    // the numbers end at 13.
    const std::size_t end = begin + std::min(line->find('#'), line->size());
    const std::vector<NumberField> fields = ReadNumberColumns(text, path, begin, end, kColumns);
    if (fields.empty()) continue;
    // A row of four numbers leaves the deviation at 0.
    double values[5] = {0, 0, 0, 0, 0};
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const std::string problem = KnownDepthFieldProblem(static_cast<int>(k), fields[k].Value);
      if (!problem.empty())
        FailAtField(text, path, fields[k].Offset, fields[k].Token,
                    problem + FieldName(kColumns, k));
      values[k] = fields[k].Value;
    }
    rows.push_back(FromValues(values));
  }
  if (rows.empty())
    throw InputOutputError(InvalidInputPrefix(path) +
                           ": the file holds no known depth \"x y depth layer [deviation]\"");
  return rows;
}

std::vector<KnownDepth> ReadKnownDepthFile(const std::string& path) {
  return ParseKnownDepthText(ReadTextFile(path), path);
}

std::vector<KnownDepth> KnownDepthsFromRows(const std::vector<KnownDepthRow>& rows) {
  std::vector<KnownDepth> depths;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const KnownDepthRow& row = rows[r];
    if (row.X.empty()) break;
    const std::string* texts[5] = {&row.X, &row.Y, &row.Depth, &row.Layer, &row.Deviation};
    double values[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < 5; ++k) {
      // Only the deviation may be empty; an empty y, depth or layer goes on to the conversion.
      if (k == kDeviation && texts[k]->empty()) continue;
      const std::optional<double> value = TryTextToDouble(*texts[k]);
      const std::string problem =
          value ? KnownDepthFieldProblem(k, *value) : std::string("is not a number");
      if (!problem.empty())
        throw ConversionError("Known depth row " + std::to_string(r + 1) + ", column \"" +
                              kKnownDepthFields[k] + "\": \"" + *texts[k] + "\" " + problem);
      values[k] = *value;
    }
    depths.push_back(FromValues(values));
  }
  return depths;
}

}  // namespace stratovel
