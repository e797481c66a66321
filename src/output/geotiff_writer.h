#pragma once
// GeoTIFF of model quantities, written through GDAL: one Float64 band per
// quantity in the given order, each band described by the quantity's name
// and with the no-data value kGeoTiffNoData. The first raster row is the
// northern edge (largest y). Pixels are centred on the grid nodes: the
// top-left corner is (XMin - s/2, YMin + (NY - 1) * s + s/2), the pixel size
// s by -s, with s the grid spacing (file units). No coordinate reference
// system is set: the coordinates are the survey's local ones.
// Throws InputOutputError naming the file when GDAL cannot write it.

#include <string>
#include <vector>

#include "output/model_quantities.h"
#include "survey/model.h"

namespace stratovel {

// Far outside every velocity, thickness and deviation that a run produces.
inline constexpr double kGeoTiffNoData = -9999.0;

void WriteGeoTiff(const std::string& path, const Model& model,
                  const std::vector<ModelQuantity>& quantities);

}  // namespace stratovel
