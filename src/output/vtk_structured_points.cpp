/*
 * Writes the text header, then a cell section and a point section through one shared lambda, each
 * value fetched by QuantityValue. Sizes come from ModelNodes, so header, counts and loops agree.
 */
#include "output/vtk_structured_points.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "common/format_real.h"
#include "common/output_file.h"

namespace stratovel {
namespace {

// Shifting from the top byte down gives big-endian order on any host: 1.0 becomes 3F F0 followed
// by six zero bytes.
void AppendBigEndian(std::string& bytes, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
}

}  // namespace

void WriteVtkStructuredPoints(const std::string& path, const Model& model,
                              const std::vector<ModelQuantity>& quantities) {
  const NodeLattice nodes = ModelNodes(model);
  OutputFile file(path);
  file.Write("# vtk DataFile Version 3.0\n");
  file.Write("Stratovel model\n");
  file.Write("BINARY\n");
  file.Write("DATASET STRUCTURED_POINTS\n");
  // Points outnumber cells by one along each axis: 3 x 2 nodes give DIMENSIONS 4 3 1, with 6 cells
  // and 12 points.
  file.Write("DIMENSIONS " + std::to_string(nodes.NX + 1) + " " + std::to_string(nodes.NY + 1) +
             " 1\n");
  file.Write("ORIGIN " + FormatReal(nodes.XMin) + " " + FormatReal(nodes.YMin) + " 0\n");
  file.Write("SPACING " + FormatReal(nodes.Spacing) + " " + FormatReal(nodes.Spacing) + " 1\n");

  // One section: the quantities of a placement over a lattice of nx x ny
  // places, of which the first nodes.NX x nodes.NY are the table's rows.
  auto writeSection = [&](const char* keyword, QuantityPlacement placement, int nx, int ny) {
    std::vector<const ModelQuantity*> chosen;
    for (const ModelQuantity& quantity : quantities)
      if (quantity.Placement == placement) chosen.push_back(&quantity);
    if (chosen.empty()) return;
    // Widened before multiplying, so a large lattice does not overflow int.
    const long long count = static_cast<long long>(nx) * ny;
    file.Write(std::string(keyword) + " " + std::to_string(count) + "\n");
    file.Write("FIELD FieldData " + std::to_string(chosen.size()) + "\n");
    std::string bytes;
    for (const ModelQuantity* quantity : chosen) {
      file.Write(quantity->Name + " 1 " + std::to_string(count) + " double\n");
      for (int iy = 0; iy < ny; ++iy) {
        bytes.clear();
        // The format wants x varying fastest, so ix is the inner loop, the reverse of the result
        // table.
        for (int ix = 0; ix < nx; ++ix) {
          // The added last column and row are not asked for at all; they become NaN below, which
          // keeps the array at its declared count.
          const std::optional<double> value = ix < nodes.NX && iy < nodes.NY
                                                  ? QuantityValue(model, *quantity, ix, iy)
                                                  : std::nullopt;
          AppendBigEndian(bytes, value ? *value : std::numeric_limits<double>::quiet_NaN());
        }
        file.Write(bytes);
      }
      file.Write("\n");
    }
  };
  writeSection("CELL_DATA", QuantityPlacement::Cell, nodes.NX, nodes.NY);
  writeSection("POINT_DATA", QuantityPlacement::Node, nodes.NX + 1, nodes.NY + 1);
  file.Close();
}

}  // namespace stratovel
