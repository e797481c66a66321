#pragma once
// XYZ table of the model for Surfer and spreadsheets: a header line
// "x y v0 v1 std_v1 ... d0 std_d0 ..." with the given quantities, then one
// line per grid node (ix outer, iy inner, as in the result table) holding the
// node's x and y and every quantity, separated by one space, ended by LF.
// Coordinates, velocities and thicknesses in file units; numbers by
// FormatReal. A node without a value of a quantity carries Surfer's blanking
// value kXyzBlank, written "1.70141E38".
// Throws InputOutputError naming the file when it cannot be written.

#include <string>
#include <vector>

#include "output/model_quantities.h"
#include "survey/model.h"

namespace stratovel {

inline constexpr double kXyzBlank = 1.70141e38;

void WriteXyzTable(const std::string& path, const Model& model,
                   const std::vector<ModelQuantity>& quantities);

}  // namespace stratovel
