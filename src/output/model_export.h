#pragma once
// Export of a model for other programs, the one entry for the window and the
// batch tool. basePath is the path of the files without extension, e.g.
// "/data/site" writes
//   asc: /data/site_<quantity>.asc, one ESRI ASCII grid per quantity
//        (site_v0.asc, site_v1.asc, site_std_v1.asc, ...), for GIS;
//   tif: /data/site.tif, a GeoTIFF with one band per quantity, for GIS;
//   xyz: /data/site.xyz, node coordinates and all quantities, for Surfer;
//   vtk: /data/site.vtk, legacy VTK structured points, for ParaView.
// Quantities, names and units are those of the result table
// (model_quantities.h); quantityNames chooses some of them in the given
// order, empty means all. Existing files are replaced.
//
// Returns the paths written. Throws InputOutputError naming the file that
// cannot be written, or when the model holds no grid nodes or layers;
// std::invalid_argument for a name that is not one of the model's
// quantities.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "survey/model.h"

namespace stratovel {

enum class ExportFormat { EsriAsciiGrid, GeoTiff, XyzTable, Vtk };

// "asc", "tif", "xyz", "vtk"; no value for any other text.
std::optional<ExportFormat> ExportFormatFromName(std::string_view name);
const char* ExportFormatName(ExportFormat format);

std::vector<std::string> ExportModel(const Model& model, ExportFormat format,
                                     const std::string& basePath,
                                     const std::vector<std::string>& quantityNames = {});

}  // namespace stratovel
