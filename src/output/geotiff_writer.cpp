/*
 * Writes the chosen quantities as bands of one raster, which appears under its final name only
 * after GDAL has closed it without a failure. WriteGeoTiff checks its input, creates the dataset
 * on a temporary path, sets georeferencing, fills the bands through one shared pixel buffer,
 * closes and commits. The error collector is built first and the dataset last, so when an
 * exception unwinds, the dataset closes while its messages are still kept quiet and before the
 * temporary target goes away.
 */
#include "output/geotiff_writer.h"

#include <cpl_error.h>
#include <gdal.h>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/output_file.h"

namespace stratovel {
namespace {

// GDAL reports through a per-thread error handler; while one is pushed here
// its messages are collected instead of printed, and the last one becomes
// the text of the InputOutputError.
class QuietGdalErrors {
 public:
  QuietGdalErrors() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // Clears what an earlier GDAL call on this thread left behind; otherwise Failed would report
    // that old error as one of this export.
    CPLErrorReset();
  }
  ~QuietGdalErrors() { CPLPopErrorHandler(); }
  QuietGdalErrors(const QuietGdalErrors&) = delete;
  QuietGdalErrors& operator=(const QuietGdalErrors&) = delete;

  // Warnings rank below CE_Failure, so they do not stop the export.
  bool Failed() const { return CPLGetLastErrorType() >= CE_Failure; }
  [[noreturn]] void Throw(const std::string& path) const {
    const char* message = CPLGetLastErrorMsg();
    std::string reason = message && *message ? message : "Cannot write the file";
    throw InputOutputError(reason + ": \"" + path + "\"");
  }
};

struct DatasetCloser {
  void operator()(void* dataset) const { GDALClose(static_cast<GDALDatasetH>(dataset)); }
};
using DatasetHandle = std::unique_ptr<void, DatasetCloser>;

GDALDriverH GeoTiffDriver() {
  static std::once_flag registered;
  // Registers the drivers once per process, also when several threads export at the same time.
  std::call_once(registered, [] { GDALAllRegister(); });
  return GDALGetDriverByName("GTiff");
}

// Returns false when GDAL reports a failure.
bool WriteBand(GDALDatasetH dataset, int bandNumber, const Model& model,
               const ModelQuantity& quantity, const NodeLattice& nodes,
               std::vector<double>& pixels) {
  for (int row = 0; row < nodes.NY; ++row) {
    // Raster rows run from the north, lattice rows from the south: with NY = 3, row 0 takes iy 2
    // and row 2 takes iy 0.
    const int iy = nodes.NY - 1 - row;
    for (int ix = 0; ix < nodes.NX; ++ix) {
      const std::optional<double> value = QuantityValue(model, quantity, ix, iy);
      // The cast comes before the product so that the index is computed in std::size_t and a large
      // grid does not overflow int.
      pixels[static_cast<std::size_t>(row) * nodes.NX + ix] = value ? *value : kGeoTiffNoData;
    }
  }
  GDALRasterBandH band = GDALGetRasterBand(dataset, bandNumber);
  GDALSetDescription(band, quantity.Name.c_str());
  if (GDALSetRasterNoDataValue(band, kGeoTiffNoData) != CE_None) return false;
  return GDALRasterIO(band, GF_Write, 0, 0, nodes.NX, nodes.NY, pixels.data(), nodes.NX, nodes.NY,
                      GDT_Float64, 0, 0) == CE_None;
}

}  // namespace

void WriteGeoTiff(const std::string& path, const Model& model,
                  const std::vector<ModelQuantity>& quantities, const std::string& wkt) {
  const NodeLattice nodes = ModelNodes(model);
  const int bands = static_cast<int>(quantities.size());
  QuietGdalErrors errors;
  if (nodes.Empty() || bands == 0)
    throw InputOutputError("No model values to write: \"" + path + "\"");
  const QuantityPlacement placement = quantities.front().Placement;
  for (const ModelQuantity& quantity : quantities)
    if (quantity.Placement != placement)
      throw std::invalid_argument("Cell and node quantities cannot share a GeoTIFF");
  GDALDriverH driver = GeoTiffDriver();
  if (!driver) throw InputOutputError("GDAL has no GeoTIFF driver: \"" + path + "\"");

  // GDAL writes a reserved temporary file that replaces the target only
  // when it is complete.
  TemporaryTarget target(path);
  const char* options[] = {"INTERLEAVE=BAND", nullptr};
  DatasetHandle dataset(GDALCreate(driver, target.TempPath().c_str(), nodes.NX, nodes.NY, bands,
                                   GDT_Float64, const_cast<char**>(options)));
  if (!dataset || errors.Failed()) errors.Throw(path);
  GDALDatasetH handle = static_cast<GDALDatasetH>(dataset.get());

  const double s = nodes.Spacing;
  // GDAL's order: x = t0 + column * t1 + row * t2 and y = t3 + column * t4 + row * t5. The
  // negative last term makes y fall with the row: with s = 10 and a northern edge at 500, row 2
  // starts at y = 480.
  double transform[6] = {nodes.RasterWest(placement),  s,   0.0,
                         nodes.RasterNorth(placement), 0.0, -s};
  if (GDALSetGeoTransform(handle, transform) != CE_None) errors.Throw(path);
  if (!wkt.empty() && GDALSetProjection(handle, wkt.c_str()) != CE_None) errors.Throw(path);

  // One buffer serves all bands, since WriteBand overwrites each of its NX * NY values before
  // handing it to GDAL.
  std::vector<double> pixels(static_cast<std::size_t>(nodes.NX) * nodes.NY);
  for (int b = 0; b < bands; ++b)
    if (!WriteBand(handle, b + 1, model, quantities[b], nodes, pixels) || errors.Failed())
      errors.Throw(path);
  // Closing writes the rest of the file; GDAL reports a failure there only
  // through its error state.
  dataset.reset();
  if (errors.Failed()) errors.Throw(path);
  // Must follow the close and its error test: a commit before them could put an incomplete file in
  // the target's place.
  target.Commit();
}

}  // namespace stratovel
