#include "output/model_export.h"

#include <algorithm>
#include <stdexcept>

#include "common/errors.h"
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
                                     const std::vector<std::string>& quantityNames) {
  const std::vector<ModelQuantity> quantities = ChosenQuantities(model, quantityNames);
  if (quantities.empty() || ModelNodes(model).Empty())
    throw InputOutputError("The model is empty, nothing to export: \"" + basePath + "\"");

  std::vector<std::string> written;
  switch (format) {
    case ExportFormat::EsriAsciiGrid:
      for (const ModelQuantity& quantity : quantities) {
        written.push_back(basePath + "_" + quantity.Name + ".asc");
        WriteEsriAsciiGrid(written.back(), model, quantity);
      }
      break;
    case ExportFormat::GeoTiff:
      written.push_back(basePath + ".tif");
      WriteGeoTiff(written.back(), model, quantities);
      break;
    case ExportFormat::XyzTable:
      written.push_back(basePath + ".xyz");
      WriteXyzTable(written.back(), model, quantities);
      break;
    case ExportFormat::Vtk:
      written.push_back(basePath + ".vtk");
      WriteVtkStructuredPoints(written.back(), model, quantities);
      break;
  }
  return written;
}

}  // namespace stratovel
