#include "output/vtk_structured_points.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/format_real.h"
#include "output/output_file.h"

namespace stratovel {
namespace {

void AppendBigEndian(std::string& bytes, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
}

}  // namespace

void WriteVtkStructuredPoints(const std::string& path, const Model& model,
                              const std::vector<ModelQuantity>& quantities) {
  const NodeLattice nodes = ModelNodes(model);
  const long long points = static_cast<long long>(nodes.NX) * nodes.NY;
  OutputFile file(path);
  file.Write("# vtk DataFile Version 3.0\n");
  file.Write("Stratovel model\n");
  file.Write("BINARY\n");
  file.Write("DATASET STRUCTURED_POINTS\n");
  file.Write("DIMENSIONS " + std::to_string(nodes.NX) + " " + std::to_string(nodes.NY) + " 1\n");
  file.Write("ORIGIN " + FormatReal(nodes.XMin) + " " + FormatReal(nodes.YMin) + " 0\n");
  file.Write("SPACING " + FormatReal(nodes.Spacing) + " " + FormatReal(nodes.Spacing) + " 1\n");
  file.Write("POINT_DATA " + std::to_string(points) + "\n");
  file.Write("FIELD FieldData " + std::to_string(quantities.size()) + "\n");
  std::string bytes;
  for (const ModelQuantity& quantity : quantities) {
    file.Write(quantity.Name + " 1 " + std::to_string(points) + " double\n");
    for (int iy = 0; iy < nodes.NY; ++iy) {
      bytes.clear();
      for (int ix = 0; ix < nodes.NX; ++ix) {
        const std::optional<double> value = QuantityValue(model, quantity, ix, iy);
        AppendBigEndian(bytes, value ? *value : std::numeric_limits<double>::quiet_NaN());
      }
      file.Write(bytes);
    }
    file.Write("\n");
  }
  file.Close();
}

}  // namespace stratovel
