#pragma once
// The quantities a model holds at every grid node, in the order, with the
// names and in the units of the result table: v0, v1, std_v1, ..., v<L-1>,
// std_v<L-1>, then d0, std_d0, ..., d<L-2>, std_d<L-2> (L = LayerCount).
// Velocities are in file velocity units; thicknesses and their deviations are
// held in grid units and returned multiplied by GridSpacing (file distance
// units).
//
// A node has no value of a quantity where the model marks it missing:
//  - v<k>: the velocity is exactly -1;
//  - std_v<k>: the velocity at the node is missing;
//  - d<k> and std_d<k>: the thickness is exactly -1 (a missing thickness has
//    no deviation either);
//  - any quantity: the stored number is not finite, or the node lies outside
//    the grids the model holds.
// The top layer has no std_v0. Nothing here throws.

#include <optional>
#include <string>
#include <vector>

#include "survey/model.h"

namespace stratovel {

enum class QuantityKind { Velocity, VelocityStd, Thickness, ThicknessStd };

enum class QuantityUnit { FileVelocity, FileDistance };

struct ModelQuantity {
  QuantityKind Kind = QuantityKind::Velocity;
  int Layer = 0;     // layer k of v<k>/std_v<k>, boundary k of d<k>/std_d<k>
  std::string Name;  // as in the result table's header
  QuantityUnit Unit = QuantityUnit::FileVelocity;
};

// "file velocity unit" or "file distance unit".
const char* UnitName(QuantityUnit unit);

// The model's quantities in result-table order; empty when LayerCount < 1.
std::vector<ModelQuantity> ModelQuantities(const Model& model);

// The quantity at node (ix, iy) in file units, or no value (see above).
std::optional<double> QuantityValue(const Model& model, const ModelQuantity& quantity, int ix,
                                    int iy);

// The lattice of grid nodes: node (ix, iy), 0 <= ix < NX, 0 <= iy < NY, lies
// at x = XMin + ix * Spacing, y = YMin + iy * Spacing (file units). NX and NY
// are limited to the part of the grids the model holds.
struct NodeLattice {
  int NX = 0, NY = 0;
  double XMin = 0.0, YMin = 0.0, Spacing = 1.0;

  double X(int ix) const { return XMin + ix * Spacing; }
  double Y(int iy) const { return YMin + iy * Spacing; }
  bool Empty() const { return NX <= 0 || NY <= 0; }
};

NodeLattice ModelNodes(const Model& model);

}  // namespace stratovel
