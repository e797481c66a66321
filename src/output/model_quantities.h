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
//
// After the table's quantities come the coverage of the last iteration
// (Model::RaysPerCell and its companions), for k = 1..L-1: rays<k> (arrival
// equations whose ray crosses the cell in layer k), ray_length<k> (their
// total path length in the cell, file distance units), constrained_v<k>,
// flag_v<k>; then for k = 0..L-2: delay_eq<k> (equations with a non-zero
// delay coefficient on the thickness of layer k under the sources and
// receivers of the node's cell), constrained_d<k>, flag_d<k>. The counts
// have a value at every node of a model that holds them; constrained_v<k>
// and constrained_d<k> are 1 where v<k> / d<k> has a constrained value
// (QuantityConstrained), else 0; flag_v<k> and flag_d<k> say why
// (survey/value_flags.h: FlagCode, 0 = data .. 4 = no coverage). The three
// have no value where v<k> / d<k> has none.
//
// When the model holds a ground surface (Model::SurfaceElevation, from a
// survey with elevations) come last: elevation (the ground at the node), and
// for k = 0..L-2: z<k> (the elevation of the refractor below boundary k, the
// ground minus the thicknesses d0..d<k> at the node), std_z<k> (its
// deviation: the square root of the sum of the variances of d0..d<k>, the
// thicknesses taken as independent and the ground as exact), all in file
// distance units with the elevation's sense (up is positive). z<k> and
// std_z<k> have a value where every thickness d0..d<k> has one, and are
// constrained where every one of them is. Without a ground surface the list
// and every value are those of a model without elevations.
//
// Where a value lies on the ground. Row (ix, iy) of the result table has
// x = XMin + ix * s, y = YMin + iy * s (s = GridSpacing): node (ix, iy), the
// lower-left corner of cell (ix, iy), the square from (x, y) to (x + s, y + s)
// into which the run puts every ray segment and every point whose position
// truncates to (ix, iy).
//  - Cell quantities, v<k> and std_v<k>: the velocity of that whole cell.
//    The top layer's direct-wave estimate of a cell comes from midpoints
//    rounded to the nearest node, but the run uses it as the cell's velocity
//    like every other layer's.
//  - Node quantities, d<k> and std_d<k>: the thickness under the source or
//    receiver that the run places in the cell, that is at the node itself
//    when sources and receivers stand on nodes (the usual layout).
// Every map and export registers them so: a cell quantity's pixel is the
// cell, from the node to the next node; a node quantity's pixel is centred
// on the node, half a cell to the south-west of the cell's pixel. Both
// rasters have NX x NY pixels and the same spacing.

#include <optional>
#include <string>
#include <vector>

#include "survey/model.h"

namespace stratovel {

enum class QuantityKind {
  Velocity,
  VelocityStd,
  Thickness,
  ThicknessStd,
  RayCount,
  RayLength,
  VelocityConstrained,
  DelayEquationCount,
  ThicknessConstrained,
  VelocityFlag,
  ThicknessFlag,
  SurfaceElevation,
  RefractorElevation,
  RefractorElevationStd
};

enum class QuantityUnit { FileVelocity, FileDistance, Count, Flag, FlagCode };

enum class QuantityPlacement { Cell, Node };

struct ModelQuantity {
  QuantityKind Kind = QuantityKind::Velocity;
  QuantityPlacement Placement = QuantityPlacement::Cell;
  int Layer = 0;     // layer k of v<k>/std_v<k>, boundary k of d<k>/std_d<k>
  std::string Name;  // as in the result table's header
  QuantityUnit Unit = QuantityUnit::FileVelocity;
};

// "file velocity unit", "file distance unit", "count", "flag" or "flag code".
const char* UnitName(QuantityUnit unit);

// The model's quantities: the result table's in its order, then the
// coverage, then the elevations when the model has them; empty when
// LayerCount < 1.
std::vector<ModelQuantity> ModelQuantities(const Model& model);

// The quantity at node (ix, iy) in file units, or no value (see above).
std::optional<double> QuantityValue(const Model& model, const ModelQuantity& quantity, int ix,
                                    int iy);

// Whether the data determine the value at node (ix, iy): a velocity v<k>, a
// thickness d<k> and their deviations are constrained where their flag
// (survey/value_flags.h) is Data, unconstrained for any other reason (no
// coverage, outside the velocity bounds, not faster than the layer above,
// prior only). A refractor elevation z<k> is constrained where d0..d<k> all
// are. The top layer's velocity (from direct waves), the coverage
// quantities and the flags themselves are always constrained.
bool QuantityConstrained(const Model& model, const ModelQuantity& quantity, int ix, int iy);

// The lattice of grid nodes: node (ix, iy), 0 <= ix < NX, 0 <= iy < NY, lies
// at x = XMin + ix * Spacing, y = YMin + iy * Spacing (file units). NX and NY
// are limited to the part of the grids the model holds.
struct NodeLattice {
  int NX = 0, NY = 0;
  double XMin = 0.0, YMin = 0.0, Spacing = 1.0;

  double X(int ix) const { return XMin + ix * Spacing; }
  double Y(int iy) const { return YMin + iy * Spacing; }
  bool Empty() const { return NX <= 0 || NY <= 0; }

  // Where the value of row (ix, iy) lies: the centre of its pixel.
  double ValueX(QuantityPlacement placement, int ix) const {
    return placement == QuantityPlacement::Cell ? X(ix) + Spacing / 2 : X(ix);
  }
  double ValueY(QuantityPlacement placement, int iy) const {
    return placement == QuantityPlacement::Cell ? Y(iy) + Spacing / 2 : Y(iy);
  }
  // The outer corners of the NX x NY pixels of a placement.
  double RasterWest(QuantityPlacement placement) const {
    return ValueX(placement, 0) - Spacing / 2;
  }
  double RasterSouth(QuantityPlacement placement) const {
    return ValueY(placement, 0) - Spacing / 2;
  }
  double RasterNorth(QuantityPlacement placement) const {
    return ValueY(placement, NY - 1) + Spacing / 2;
  }
};

NodeLattice ModelNodes(const Model& model);

}  // namespace stratovel
