/*
 * Reshapes a grid by copying the overlap of both shapes into a zero-filled array that replaces the
 * old one.
 */
#include "survey/model.h"

#include <algorithm>

namespace stratovel {

void Grid3::Resize(int layers, int nx, int ny) {
  if (layers == layers_ && nx == nx_ && ny == ny_) return;
  std::vector<double> resized(Size(layers, nx, ny), 0.0);
  const int keepLayers = std::min(layers, layers_);
  const int keepX = std::min(nx, nx_);
  const int keepY = std::min(ny, ny_);
  for (int k = 0; k < keepLayers; ++k)
    for (int ix = 0; ix < keepX; ++ix)
      for (int iy = 0; iy < keepY; ++iy) resized[Index(k, ix, iy, nx, ny)] = At(k, ix, iy);
  // Set only after the copy, because At() indexes the old data by these.
  layers_ = layers;
  nx_ = nx;
  ny_ = ny;
  data_ = std::move(resized);
}

}  // namespace stratovel
