#pragma once
// Depths known at points of the site (boreholes): the depth below the ground
// of the top of a layer, with its standard deviation. A run turns each into
// a-priori equations on the thicknesses of the stations near it
// (engine/physics/linear_system.h).
//
// A known-depth file holds one row per line, "x y depth layer [deviation]",
// in the survey's units, the numbers separated by blanks, tabs or commas as
// in an elevation file (survey/number_columns.h); "#" starts a comment and
// blank lines are ignored; it may begin with a UTF-8 byte-order mark and end
// its lines with LF, CR or CR LF.
//
//   # boreholes of the 2024 campaign: x y depth to bedrock (layer 2), m
//   12.5  0  4.2  2  0.3
//   40,0,3.8,2
//
// The rules of the fields, for the file and the window's table alike: x and
// y numbers, the depth 0 or more, the layer a whole number of 2 or more
// (layer 1 starts at the ground), the deviation above 0 (without one, the
// setting KnownDepthUncertainty applies).

#include <optional>
#include <string>
#include <vector>

namespace stratovel {

struct KnownDepth {
  double X = 0.0, Y = 0.0;  // file distance units
  double Depth = 0.0;       // of the top of Layer below the ground, file distance units
  int Layer = 2;            // 2..LayerCount
  double Deviation = 0.0;   // file distance units; 0: none given

  bool operator==(const KnownDepth&) const = default;
};

// One row of the window's "Known Depths" table, as typed; Deviation may be
// empty.
struct KnownDepthRow {
  std::string X, Y, Depth, Layer, Deviation;
};

// The names of the fields, in their order.
inline constexpr const char* kKnownDepthFields[5] = {"x", "y", "depth", "layer", "deviation"};

// What is wrong with the value of field k (0..4, kKnownDepthFields), or an
// empty text.
std::string KnownDepthFieldProblem(int field, double value);

// Throws FileFormatError naming the file, line, column, field and text of a
// bad field, InputOutputError when the file cannot be read or holds no row.
std::vector<KnownDepth> ReadKnownDepthFile(const std::string& path);
std::vector<KnownDepth> ParseKnownDepthText(const std::string& text, const std::string& path);

// The filled rows of the table (those up to the first with an empty x).
// Throws ConversionError ("Known depth row 2, column \"depth\": \"x\" is not
// a number").
std::vector<KnownDepth> KnownDepthsFromRows(const std::vector<KnownDepthRow>& rows);

}  // namespace stratovel
