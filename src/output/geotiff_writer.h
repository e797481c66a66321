#pragma once
// GeoTIFF of model quantities of one placement (model_quantities.h),
// written through GDAL: one Float64 band per quantity in the given order,
// each band described by the quantity's name and with the no-data value
// kGeoTiffNoData. The first raster row is the northern edge (largest y);
// the pixel size is s by -s, s the grid spacing (file units). Cell
// quantities: each pixel is a cell, the top-left corner is
// (XMin, YMin + NY * s). Node quantities: pixels centred on the nodes, the
// top-left corner is (XMin - s/2, YMin + (NY - 1) * s + s/2).
// wkt is the coordinate reference system (coordinate_system.h); empty: none,
// the coordinates are the survey's local ones.
// Throws InputOutputError naming the file when GDAL cannot write it, and
// std::invalid_argument when the quantities' placements differ.

#include <string>
#include <vector>

#include "output/model_quantities.h"
#include "survey/model.h"

namespace stratovel {

// Far outside every velocity, thickness and deviation that a run produces.
inline constexpr double kGeoTiffNoData = -9999.0;

void WriteGeoTiff(const std::string& path, const Model& model,
                  const std::vector<ModelQuantity>& quantities, const std::string& wkt = "");

}  // namespace stratovel
