#pragma once
// The quantities of a model that can be drawn as a plan-view map: the
// columns of the result table, in the table's order and file units.
//
// Velocities are in the file's distance/time unit (km/s when the file is in
// metres and milliseconds); thicknesses and their deviations in the file's
// distance unit. std_v is what the run stores beside a solved velocity: the
// solver's standard deviation of the cell's slowness 1/v (time/distance
// unit), or 100 where the solved velocity was rejected.
//
// A value the table writes as -1 (no value) is NaN here; so is the deviation
// of such a value. Thicknesses exist only in cells holding a source or a
// receiver.

#include <QString>
#include <cmath>
#include <vector>

#include "survey/model.h"

namespace stratovel {

enum class QuantityKind { Velocity, VelocityStd, Thickness, ThicknessStd };

struct MapQuantity {
  QuantityKind Kind = QuantityKind::Velocity;
  int Plane = 0;  // model grid plane: layer number in the file minus 1
};

// v0, v1, std_v1, ..., v(L-1), std_v(L-1), d0, std_d0, ..., for L layers.
std::vector<MapQuantity> MapQuantities(int layerCount);

QString QuantityName(const MapQuantity& quantity);         // "std_v1"
QString QuantityUnit(const MapQuantity& quantity);         // "km/s", "ms/m", "m"
QString QuantityDescription(const MapQuantity& quantity);  // one line for a title

// True for thicknesses and their deviations, which exist only at sources
// and receivers.
bool AtSurveyPointsOnly(const MapQuantity& quantity);

// Value at node (ix, iy) in file units, NaN where the table has -1 or the
// node lies outside the model's grids.
double QuantityValue(const Model& model, const MapQuantity& quantity, int ix, int iy);

struct NodeIndex {
  int IX = 0;
  int IY = 0;
};

// The grid cell that holds a point in file units, found as the run finds
// it (scaled, then truncated), clamped to the grid.
NodeIndex CellOfPoint(const Model& model, const TCoord& point);

}  // namespace stratovel
