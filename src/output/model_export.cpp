#include "output/model_export.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/errors.h"
#include "common/output_file.h"
#include "output/coordinate_system.h"
#include "output/esri_ascii_grid.h"
#include "output/geotiff_writer.h"
#include "output/model_quantities.h"
#include "output/vtk_structured_points.h"
#include "output/xyz_table.h"

namespace stratovel {
namespace {

struct FormatName {
  ExportFormat format;
  const char* name;
};
constexpr FormatName kFormatNames[] = {
    {ExportFormat::EsriAsciiGrid, "asc"},
    {ExportFormat::GeoTiff, "tif"},
    {ExportFormat::XyzTable, "xyz"},
    {ExportFormat::Vtk, "vtk"},
};

std::vector<ModelQuantity> ChosenQuantities(const Model& model,
                                            const std::vector<std::string>& names) {
  std::vector<ModelQuantity> all = ModelQuantities(model);
  if (names.empty()) return all;
  std::vector<ModelQuantity> chosen;
  for (const std::string& name : names) {
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const ModelQuantity& q) { return q.Name == name; });
    if (found == all.end())
      throw std::invalid_argument("The model has no quantity \"" + name + "\"");
    chosen.push_back(*found);
  }
  return chosen;
}

}  // namespace

std::optional<ExportFormat> ExportFormatFromName(std::string_view name) {
  for (const FormatName& entry : kFormatNames)
    if (name == entry.name) return entry.format;
  return std::nullopt;
}

const char* ExportFormatName(ExportFormat format) {
  for (const FormatName& entry : kFormatNames)
    if (format == entry.format) return entry.name;
  return "";
}

std::vector<std::string> ExportModel(const Model& model, ExportFormat format,
                                     const std::string& basePath,
                                     const std::vector<std::string>& quantityNames,
                                     const std::string& coordinateSystem) {
  const std::vector<ModelQuantity> quantities = ChosenQuantities(model, quantityNames);
  if (quantities.empty() || ModelNodes(model).Empty())
    throw InputOutputError("The model is empty, nothing to export: \"" + basePath + "\"");

  std::vector<std::string> written;
  // The rasters of one placement each, cells first.
  auto byPlacement = [&](const char* extension, auto write) {
    for (const auto& [placement, suffix] : {std::pair{QuantityPlacement::Cell, "_cells"},
                                            std::pair{QuantityPlacement::Node, "_nodes"}}) {
      std::vector<ModelQuantity> part;
      for (const ModelQuantity& quantity : quantities)
        if (quantity.Placement == placement) part.push_back(quantity);
      if (part.empty()) continue;
      written.push_back(basePath + suffix + extension);
      write(written.back(), part);
    }
  };
  switch (format) {
    case ExportFormat::EsriAsciiGrid: {
      const std::string prj = CoordinateSystemEsriWkt(coordinateSystem);
      for (const ModelQuantity& quantity : quantities) {
        const std::string base = basePath + "_" + quantity.Name;
        written.push_back(base + ".asc");
        WriteEsriAsciiGrid(written.back(), model, quantity);
        if (prj.empty()) continue;
        written.push_back(base + ".prj");
        OutputFile file(written.back());
        file.Write(prj);
        file.Close();
      }
      break;
    }
    case ExportFormat::GeoTiff: {
      const std::string wkt = CoordinateSystemWkt(coordinateSystem);
      byPlacement(".tif", [&](const std::string& path, const std::vector<ModelQuantity>& part) {
        WriteGeoTiff(path, model, part, wkt);
      });
      break;
    }
    case ExportFormat::XyzTable:
      byPlacement(".xyz", [&](const std::string& path, const std::vector<ModelQuantity>& part) {
        WriteXyzTable(path, model, part);
      });
      break;
    case ExportFormat::Vtk:
      written.push_back(basePath + ".vtk");
      WriteVtkStructuredPoints(written.back(), model, quantities);
      break;
  }
  return written;
}

}  // namespace stratovel
