#pragma once
// How the map pages show the result table's quantities (the list and the
// values come from output/model_quantities.h): names, display units, titles,
// and values with NaN where the model has no value, as QCustomPlot draws
// NaN blank.
//
// Velocities are in the file's distance/time unit (km/s when the file is in
// metres and milliseconds); thicknesses and their deviations in the file's
// distance unit. std_v is what the run stores beside a solved velocity: the
// solver's standard deviation of the cell's slowness 1/v (time/distance
// unit), or 100 where the solved velocity was rejected. Thicknesses exist
// only in cells holding a source or a receiver.

#include <QString>

#include "output/model_quantities.h"
#include "survey/model.h"

namespace stratovel {

QString QuantityName(const ModelQuantity& quantity);         // "std_v1"
QString DisplayUnit(const ModelQuantity& quantity);          // "km/s", "ms/m", "m"
QString QuantityDescription(const ModelQuantity& quantity);  // one line for a title

// True for the node quantities that matter only at sources and receivers
// (thicknesses, refractor elevations, their deviations, the delay equation
// counts); the ground elevation is known at every node.
bool AtSurveyPointsOnly(const ModelQuantity& quantity);

// Value at node (ix, iy) in file units, NaN where the model has none.
double MapValue(const Model& model, const ModelQuantity& quantity, int ix, int iy);

// Why the value at node (ix, iy) is not one the data determine
// (survey/value_flags.h), e.g. "no ray crosses the cell in layer 2": for
// v<k>, std_v<k>, d<k>, std_d<k> their own flag, for z<k>, std_z<k> the first
// flagged of d0..d<k>. Empty where the data determine it, or it has no value
// or no flag.
QString FlagReasonAt(const Model& model, const ModelQuantity& quantity, int ix, int iy);

struct NodeIndex {
  int IX = 0;
  int IY = 0;
};

// The grid cell that holds a point in file units, found as the run finds
// it (scaled, then truncated), clamped to the grid.
NodeIndex CellOfPoint(const Model& model, const TCoord& point);

}  // namespace stratovel
