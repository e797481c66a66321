/*
 * Rebuilds a model from the text of a result table in stages, each relying on the one before. The
 * header is matched first, which fixes the layer count and the name of each column. The lines then
 * become rows of finite numbers, and the grid's shape and spacing are inferred from the rows' x
 * and y. Only then are the grids filled, with each row checked against the node it should stand
 * for. Any failure throws, so a caller gets a complete model or none.
 */
#include "output/result_table_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/number_reader.h"
#include "common/text_lines.h"
#include "common/text_to_number.h"
#include "output/result_table.h"

namespace stratovel {
namespace {

// A node off its place by more than this share of the spacing is not on
// the grid.
constexpr double kNodeTolerance = 1e-6;

// The returned views point into the line's own text, which must outlive them. An empty line gives
// one empty field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // The test is <= so that a tab at the very end still yields a last, empty field: "a<TAB>b<TAB>"
  // splits into a, b and an empty one, which is dropped below. Only one is dropped, so a doubled
  // tab at the end still counts as a field.
  while (start <= line.size()) {
    const std::size_t tab = line.find('\t', start);
    const std::size_t end = tab == std::string_view::npos ? line.size() : tab;
    fields.push_back(line.substr(start, end - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  // The writer ends every field with a tab.
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return fields;
}

// One digit before the point and eleven after it make 12 significant digits: 9.9999999999998 comes
// back as 10.
double RoundedSpacing(double spacing) {
  char text[40];
  std::snprintf(text, sizeof text, "%.11e", spacing);
  return std::strtod(text, nullptr);
}

[[noreturn]] void Fail(const std::string& path, long long line, const std::string& what) {
  throw InputOutputError("Invalid result table \"" + path + "\", line " + std::to_string(line) +
                         ": " + what);
}

}  // namespace

Model ReadResultTable(const std::string& path, double spacingOfSingleNode) {
  return ParseResultTable(ReadTextFile(path), path, spacingOfSingleNode);
}

Model ParseResultTable(const std::string& text, const std::string& path,
                       double spacingOfSingleNode) {
  TextLines lines(text);
  const std::optional<std::string_view> header = lines.Next();
  if (!header) throw InputOutputError("Invalid result table \"" + path + "\": the file is empty");
  const std::vector<std::string_view> names = Fields(*header);
  // 3 + 4·(layers - 1) columns, and with flag columns 2·(layers - 1) more.
  int layers = 0;
  bool flagColumns = false;
  // The column count alone can't settle the layout: 15 names fit 4 layers without flags (3 + 4 *
  // 3) and 3 layers with them (3 + 6 * 2). So the names of each candidate are compared in full. A
  // single layer has the same three columns either way and is taken as having no flags.
  for (const bool flags : {false, true}) {
    const std::size_t perLayer = flags ? 6 : 4;
    if (names.size() < 3 || (names.size() - 3) % perLayer != 0) continue;
    const int candidate = static_cast<int>((names.size() - 3) / perLayer) + 1;
    const std::vector<std::string> columns = ResultTableColumns(candidate, flags);
    if (std::equal(names.begin(), names.end(), columns.begin(), columns.end())) {
      layers = candidate;
      flagColumns = flags;
      break;
    }
  }
  // For an unmatched header this is a guess from the number of names, used just to point at the
  // first wrong column. For a matched one it supplies the column names in the number errors below.
  const std::vector<std::string> expected = ResultTableColumns(
      layers > 0 ? layers : std::max<int>(1, static_cast<int>((names.size() + 1) / 4)),
      flagColumns);
  if (layers == 0) {
    for (std::size_t k = 0; k < names.size() && k < expected.size(); ++k)
      if (names[k] != expected[k])
        Fail(path, 1,
             "column " + std::to_string(k + 1) + " is " + QuoteToken(names[k]) + ", not \"" +
                 expected[k] + "\"");
    // Reached when the names agree as far as both lists go but their number is wrong, as in x y v0
    // v1, which is compared with the three columns of one layer.
    Fail(path, 1, "the header is not that of a result table (x y v0 v1 std_v1 ... d0 std_d0 ...)");
  }

  std::vector<std::vector<double>> rows;
  std::vector<long long> lineOf;
  long long lineNumber = 1;
  while (const std::optional<std::string_view> line = lines.Next()) {
    ++lineNumber;
    // Blank lines are skipped but still counted, so lineOf keeps each row's line number in the
    // file.
    if (line->find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::vector<std::string_view> fields = Fields(*line);
    if (fields.size() != names.size())
      Fail(path, lineNumber,
           "holds " + std::to_string(fields.size()) + " fields, not " +
               std::to_string(names.size()));
    std::vector<double> row;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const std::optional<double> value = TryTextToDouble(fields[k]);
      if (!value || !std::isfinite(*value)) {
        // The field is a view into text, so the difference of the two pointers is its offset
        // there.
        const TextLocation at =
            LocateInText(text, static_cast<std::size_t>(fields[k].data() - text.data()));
        throw InputOutputError("Invalid input in \"" + path + "\", line " +
                               std::to_string(at.Line) + ", column " + std::to_string(at.Column) +
                               " (" + expected[k] + "): " + QuoteToken(fields[k]) +
                               " is not a number");
      }
      row.push_back(*value);
    }
    rows.push_back(std::move(row));
    lineOf.push_back(lineNumber);
  }
  if (rows.empty()) Fail(path, lineNumber, "the table holds no node");

  // Nodes: y runs fastest, so the first column of x holds ny lines.
  std::size_t ny = 1;
  while (ny < rows.size() && rows[ny][0] == rows[0][0]) ++ny;
  // Six rows with x = 0 0 0 10 10 10 give ny = 3 and nx = 2; a seventh row would leave a remainder
  // and fail here.
  if (rows.size() % ny != 0)
    Fail(path, lineOf.back(), "the nodes do not fill a grid of " + std::to_string(ny) + " rows");
  const std::size_t nx = rows.size() / ny;
  double spacing = spacingOfSingleNode;
  // Dividing the whole extent by the number of steps spreads the rounding of the written
  // coordinates over all of them. A single column of nodes has no step in x, so y is used.
  if (nx > 1)
    spacing = RoundedSpacing((rows.back()[0] - rows[0][0]) / static_cast<double>(nx - 1));
  else if (ny > 1)
    spacing = RoundedSpacing((rows.back()[1] - rows[0][1]) / static_cast<double>(ny - 1));
  // Written as a negated comparison so that NaN fails too. The caller's spacing for a single node
  // passes through the same test.
  if (!(spacing > 0.0) || !std::isfinite(spacing))
    Fail(path, 2, "the nodes do not rise in x and y");
  // Thicknesses and the grid's origin are held in grid units.
  auto inGridUnits = [&](double value, long long line) {
    // The rows hold finite numbers only, so an infinite result means the division overflowed.
    const double scaled = value / spacing;
    if (!std::isfinite(scaled))
      Fail(path, line,
           FormatReal(value) + " is too large for the grid spacing " + FormatReal(spacing));
    return scaled;
  };

  Model model;
  model.LayerCount = layers;
  model.GridSpacing = spacing;
  model.XMin = rows[0][0];
  model.YMin = rows[0][1];
  model.GridXMin = inGridUnits(model.XMin, lineOf[0]);
  model.GridYMin = inGridUnits(model.YMin, lineOf[0]);
  model.GridNX = static_cast<int>(nx);
  model.GridNY = static_cast<int>(ny);
  // In grid units neighbouring nodes are 1 apart, so the last node lies nx - 1 beyond the first.
  model.GridXMax = model.GridXMin + static_cast<double>(nx - 1);
  model.GridYMax = model.GridYMin + static_cast<double>(ny - 1);
  model.Velocity = Grid3(layers, model.GridNX, model.GridNY, -1.0);
  // The top layer's deviations keep this 0, since the table has no column for them.
  model.VelocityStd = Grid3(layers, model.GridNX, model.GridNY, 0.0);
  model.Depth = Grid3(layers - 1, model.GridNX, model.GridNY, -1.0);
  model.DepthStd = Grid3(layers - 1, model.GridNX, model.GridNY, 0.0);
  for (int ix = 0; ix < model.GridNX; ++ix) {
    for (int iy = 0; iy < model.GridNY; ++iy) {
      const std::size_t n = Grid3::PlanIndex(ix, iy, model.GridNY);
      const std::vector<double>& row = rows[n];
      // Each position is computed from the origin, not from the previous node, so errors don't add
      // up. With a spacing of 10 a node may be off by 0.00001. This is also what catches a gap, a
      // repeated node or a wrong order that the row count let through.
      const double x = model.XMin + ix * spacing, y = model.YMin + iy * spacing;
      if (std::fabs(row[0] - x) > kNodeTolerance * spacing ||
          std::fabs(row[1] - y) > kNodeTolerance * spacing)
        Fail(path, lineOf[n],
             "the node (" + FormatReal(row[0]) + ", " + FormatReal(row[1]) +
                 ") is not on the grid of spacing " + FormatReal(spacing) +
                 " from the first line's node");
      // k walks the row in the order of ResultTableColumns, starting after x and y, and both loops
      // must keep to that order. With 3 layers the velocities take columns 2 to 6 and the
      // thicknesses 7 to 10; flag columns from 11 on are not stored.
      std::size_t k = 2;
      for (int layer = 0; layer < layers; ++layer) {
        model.Velocity.At(layer, ix, iy) = row[k++];
        if (layer >= 1) model.VelocityStd.At(layer, ix, iy) = row[k++];
      }
      for (int b = 0; b + 1 < layers; ++b) {
        // The two initialisers run in order, so the thickness is read before its deviation.
        const double d = row[k++], std = row[k++];
        // -1 is the table's "no thickness", its deviation written unscaled.
        model.Depth.At(b, ix, iy) = d == -1.0 ? -1.0 : inGridUnits(d, lineOf[n]);
        model.DepthStd.At(b, ix, iy) = d == -1.0 ? std : inGridUnits(std, lineOf[n]);
      }
    }
  }
  return model;
}

}  // namespace stratovel
