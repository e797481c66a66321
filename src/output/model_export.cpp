/*
 * Exports a model in one of four formats by first planning the files and then handing each one to
 * the writer of its format. ChosenQuantities resolves the names, PlanExport turns quantities and
 * format into an ordered list of parts, and ExportModel writes them in that order. ExportPaths
 * returns the paths of the same plan without writing, so a new file or suffix belongs in
 * PlanExport, where both see it. The projection text must be ready before planning, because
 * whether it is empty decides if .prj files are planned.
 */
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
// Read in both directions, by name and by format, so a new format needs its entry here as well as
// a case in both switches below.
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
    // Copies instead of moving, so a name given twice finds its quantity again and is exported
    // twice, in the caller's order.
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
  // Reached only for a value without an entry in the table.
  return "";
}

namespace {

// One file of an export: its path and the quantities it holds (none for a
// .prj file, which holds prjText).
struct ExportPart {
  std::string Path;
  std::vector<ModelQuantity> Quantities;
  bool Projection = false;
};

// The files an export writes, in the order it writes them: the one place
// that names them, for ExportModel and ExportPaths alike.
std::vector<ExportPart> PlanExport(const std::vector<ModelQuantity>& quantities,
                                   ExportFormat format, const std::string& basePath,
                                   const std::string& prjText) {
  std::vector<ExportPart> parts;
  // The rasters of one placement each, cells first.
  auto byPlacement = [&](const char* extension) {
    // The order of the pairs is the order of the files: with base "/data/site", one cell and one
    // node quantity, ".tif" gives site_cells.tif and then site_nodes.tif.
    for (const auto& [placement, suffix] : {std::pair{QuantityPlacement::Cell, "_cells"},
                                            std::pair{QuantityPlacement::Node, "_nodes"}}) {
      std::vector<ModelQuantity> part;
      for (const ModelQuantity& quantity : quantities)
        if (quantity.Placement == placement) part.push_back(quantity);
      // A placement without chosen quantities gets no part, so WriteGeoTiff, which throws on an
      // empty list, is not called for it. Splitting by placement also meets its rule against mixed
      // ones.
      if (part.empty()) continue;
      parts.push_back({basePath + suffix + extension, std::move(part)});
    }
  };
  switch (format) {
    case ExportFormat::EsriAsciiGrid:
      for (const ModelQuantity& quantity : quantities) {
        const std::string base = basePath + "_" + quantity.Name;
        parts.push_back({base + ".asc", {quantity}});
        // Shares the grid's base name, so "/data/site_v1.asc" is followed by "/data/site_v1.prj".
        // The part carries no quantities, only the flag that makes ExportModel write the text.
        if (!prjText.empty()) parts.push_back({base + ".prj", {}, true});
      }
      break;
    case ExportFormat::GeoTiff:
      byPlacement(".tif");
      break;
    case ExportFormat::XyzTable:
      byPlacement(".xyz");
      break;
    case ExportFormat::Vtk:
      // Cell and node quantities stay together here, in the order chosen, since this format takes
      // both in one file.
      parts.push_back({basePath + ".vtk", quantities});
      break;
  }
  return parts;
}

std::string ProjectionText(ExportFormat format, const std::string& coordinateSystem) {
  return format == ExportFormat::EsriAsciiGrid ? CoordinateSystemEsriWkt(coordinateSystem) : "";
}

}  // namespace

std::vector<std::string> ExportPaths(const Model& model, ExportFormat format,
                                     const std::string& basePath,
                                     const std::vector<std::string>& quantityNames,
                                     const std::string& coordinateSystem) {
  std::vector<std::string> paths;
  // Unlike ExportModel, this does not test for an empty grid, so the paths can be asked for before
  // the model is filled.
  for (const ExportPart& part : PlanExport(ChosenQuantities(model, quantityNames), format, basePath,
                                           ProjectionText(format, coordinateSystem)))
    paths.push_back(part.Path);
  return paths;
}

std::vector<std::string> ExportModel(const Model& model, ExportFormat format,
                                     const std::string& basePath,
                                     const std::vector<std::string>& quantityNames,
                                     const std::string& coordinateSystem) {
  const std::vector<ModelQuantity> quantities = ChosenQuantities(model, quantityNames);
  if (quantities.empty() || ModelNodes(model).Empty())
    throw InputOutputError("The model is empty, nothing to export: \"" + basePath + "\"");
  // Both conversions run ahead of the loop, so a reference system that one of them rejects stops
  // the export before a file is touched.
  const std::string prj = ProjectionText(format, coordinateSystem);
  const std::string wkt =
      format == ExportFormat::GeoTiff ? CoordinateSystemWkt(coordinateSystem) : "";

  std::vector<std::string> written;
  for (const ExportPart& part : PlanExport(quantities, format, basePath, prj)) {
    // A writer that throws ends the export at this part; the files of earlier parts stay on disk
    // and the list of paths is not returned.
    written.push_back(part.Path);
    if (part.Projection) {
      WriteWholeFile(part.Path, prj);
      continue;
    }
    switch (format) {
      case ExportFormat::EsriAsciiGrid:
        // front() relies on the plan: a grid part holds exactly one quantity, and a .prj part,
        // which holds none, has already left through the continue above.
        WriteEsriAsciiGrid(part.Path, model, part.Quantities.front());
        break;
      case ExportFormat::GeoTiff:
        WriteGeoTiff(part.Path, model, part.Quantities, wkt);
        break;
      case ExportFormat::XyzTable:
        WriteXyzTable(part.Path, model, part.Quantities);
        break;
      case ExportFormat::Vtk:
        WriteVtkStructuredPoints(part.Path, model, part.Quantities);
        break;
    }
  }
  return written;
}

}  // namespace stratovel
