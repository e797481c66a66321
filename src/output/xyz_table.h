#pragma once
// XYZ table of model quantities of one placement (model_quantities.h) for
// Surfer and spreadsheets: a header line "x y v0 v1 std_v1 ..." with the
// given quantities, then one line per grid node (ix outer, iy inner, as in
// the result table) holding the point where the values lie and every
// quantity, separated by one space, ended by LF. That point is the cell's
// centre for cell quantities and the node for node quantities, so that
// gridding the table at the grid spacing reproduces the GeoTIFF's pixels.
// Coordinates, velocities and thicknesses in file units; numbers by
// FormatReal. A node without a value of a quantity carries Surfer's blanking
// value kXyzBlank, written "1.70141E38".
// Throws InputOutputError naming the file when it cannot be written, and
// std::invalid_argument when the quantities' placements differ.

#include <string>
#include <vector>

#include "output/model_quantities.h"
#include "survey/model.h"

namespace stratovel {

inline constexpr double kXyzBlank = 1.70141e38;

void WriteXyzTable(const std::string& path, const Model& model,
                   const std::vector<ModelQuantity>& quantities);

}  // namespace stratovel
