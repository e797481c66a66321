/*
 * Builds a model whose four grids each hold one constant value and whose counts match the grid
 * shapes.
 */
#include "support/filled_model.h"

namespace stratovel::testing {

Model FilledModel(int layers, int nx, int ny, const NodeValues& values) {
  Model model;
  model.LayerCount = layers;
  model.GridNX = nx;
  model.GridNY = ny;
  model.Velocity = Grid3(layers, nx, ny, values.Velocity);
  model.VelocityStd = Grid3(layers, nx, ny, values.VelocityStd);
  // One layer fewer than the velocity grids: 3 layers give 2.
  model.Depth = Grid3(layers - 1, nx, ny, values.Depth);
  model.DepthStd = Grid3(layers - 1, nx, ny, values.DepthStd);
  return model;
}

}  // namespace stratovel::testing
