// Exports a three-layer model of 1000 x 1000 nodes (nine quantities, a tenth
// of the thicknesses missing) in every format and prints the time and the
// size of the files of each.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "output/model_export.h"
#include "support/temp_dir.h"

// Fills the model's grids in memory once, then exports that same model in each format in turn, so
// the times compare like with like. The clock stops before the file sizes are read from the
// returned paths.
int main() {
  constexpr int kSide = 1000;
  constexpr int kLayers = 3;

  stratovel::Model model;
  model.LayerCount = kLayers;
  model.XMin = 500000.5;
  model.YMin = 5400000.25;
  model.GridSpacing = 2.5;
  model.GridNX = model.GridNY = kSide;
  model.Velocity = stratovel::Grid3(kLayers, kSide, kSide, 0.0);
  model.VelocityStd = stratovel::Grid3(kLayers, kSide, kSide, 0.0);
  // Thickness grids have one layer fewer than the velocity grids, which is why the fill loop below
  // checks k + 1 < kLayers before writing to them.
  model.Depth = stratovel::Grid3(kLayers - 1, kSide, kSide, 0.0);
  model.DepthStd = stratovel::Grid3(kLayers - 1, kSide, kSide, 0.0);
  for (int k = 0; k < kLayers; ++k) {
    for (int ix = 0; ix < kSide; ++ix) {
      for (int iy = 0; iy < kSide; ++iy) {
        model.Velocity.At(k, ix, iy) = 0.5 + k + ix / 3000.0 + iy / 7000.0;
        model.VelocityStd.At(k, ix, iy) = 0.01 + ix / 1e6;
        if (k + 1 < kLayers) {
          // Marks exactly one node in ten along each row, e.g. (3, 7) but not (3, 8): 100 per row,
          // 100,000 per layer.
          const bool missing = (ix + iy) % 10 == 0;
          model.Depth.At(k, ix, iy) = missing ? -1.0 : 1.0 + k + iy / 9000.0;
          model.DepthStd.At(k, ix, iy) = 0.1 + ix / 1e5;
        }
      }
    }
  }

  stratovel::testing::TempDir dir;
  for (const char* name : {"asc", "tif", "xyz", "vtk"}) {
    const auto start = std::chrono::steady_clock::now();
    // The looked-up format is dereferenced unchecked, so every name in the list must be one that
    // ExportFormatFromName knows.
    const std::vector<std::string> files =
        stratovel::ExportModel(model, *stratovel::ExportFormatFromName(name), dir.File("bench"));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uintmax_t bytes = 0;
    for (const std::string& file : files) bytes += std::filesystem::file_size(file);
    std::printf("ExportModel %s: %d x %d nodes, %zu file(s), %.1f MB: %.3f s\n", name, kSide, kSide,
                files.size(), bytes / 1e6, seconds);
  }
  return 0;
}
