#pragma once
// Hand-built models for tests: the four grids take their shapes from the
// layer count and the node counts, so a test states only the values that
// matter to it (spacing, origin and single nodes it sets itself).

#include "survey/model.h"

namespace stratovel::testing {

// The value of every node of each grid: velocities in file units,
// thicknesses and their deviations in grid units; -1 marks "none".
struct NodeValues {
  double Velocity = -1.0;
  double VelocityStd = 0.0;
  double Depth = -1.0;
  double DepthStd = 0.0;
};

// `layers` layers on nx × ny nodes, every grid filled from `values`.
Model FilledModel(int layers, int nx, int ny, const NodeValues& values);

}  // namespace stratovel::testing
