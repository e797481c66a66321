#pragma once
// ESRI ASCII grid of one model quantity: the header ncols, nrows, the
// south-west corner, cellsize and NODATA_value, then nrows lines of ncols
// values, the first line the northern edge (largest y), each line west to
// east. Registered by the quantity's placement (model_quantities.h): a cell
// quantity gives xllcorner/yllcorner, the node (0, 0) being the corner of
// the first cell; a node quantity gives xllcenter/yllcenter, the node (0, 0)
// being the centre of the first pixel. cellsize is the grid spacing (file
// units). Numbers by FormatReal, separated by one space, lines ended by LF.
// Throws InputOutputError naming the file when it cannot be written.

#include <string>

#include "output/model_quantities.h"
#include "survey/model.h"

namespace stratovel {

// Far outside every velocity, thickness and deviation that a run produces.
inline constexpr double kEsriAsciiNoData = -9999.0;

void WriteEsriAsciiGrid(const std::string& path, const Model& model, const ModelQuantity& quantity);

}  // namespace stratovel
