#pragma once
// Export of a model for other programs, the one entry for the window and the
// batch tool. basePath is the path of the files without extension, e.g.
// "/data/site" writes
//   asc: /data/site_<quantity>.asc, one ESRI ASCII grid per quantity
//        (site_v0.asc, site_v1.asc, site_std_v1.asc, ...), for GIS, and with
//        a coordinate reference system a site_<quantity>.prj beside each;
//   tif: /data/site_cells.tif with one band per cell quantity (velocities,
//        ray counts and lengths) and /data/site_nodes.tif with one band per
//        node quantity (thicknesses, delay equation counts), GeoTIFFs for
//        GIS;
//   xyz: /data/site_cells.xyz and /data/site_nodes.xyz, the points where
//        the values lie and the quantities, for Surfer;
//   vtk: /data/site.vtk, legacy VTK structured points with cell and point
//        data, for ParaView.
// A file of cell or node quantities is written only when some are chosen.
// Quantities, names, units and where their values lie are those of
// model_quantities.h; every file is registered so that all of them overlay
// exactly. quantityNames chooses some quantities in the given order, empty
// means all. coordinateSystem (coordinate_system.h; empty: none) goes into
// the GeoTIFFs and the .prj files. Existing files are replaced.
//
// Returns the paths written. Throws ConversionError for an unknown
// coordinate reference system (before anything is written);
// InputOutputError naming the file that cannot be written, or when the
// model holds no grid nodes or layers; std::invalid_argument for a name that
// is not one of the model's quantities.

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
                                     const std::vector<std::string>& quantityNames = {},
                                     const std::string& coordinateSystem = "");

// The paths ExportModel writes for these arguments, in its order, without
// writing anything: the quantities and the ground surface are those of the
// model, its grid need not be filled. Throws as ExportModel does for an
// unknown coordinate reference system or quantity name.
std::vector<std::string> ExportPaths(const Model& model, ExportFormat format,
                                     const std::string& basePath,
                                     const std::vector<std::string>& quantityNames = {},
                                     const std::string& coordinateSystem = "");

}  // namespace stratovel
