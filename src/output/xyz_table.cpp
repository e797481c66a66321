/*
 * Writes one line per node, with coordinates followed by the requested quantities. All columns
 * share one x and y, so they must have the same placement, taken from the first quantity.
 */
#include "output/xyz_table.h"

#include <optional>
#include <stdexcept>

#include "common/format_real.h"
#include "common/output_file.h"

namespace stratovel {

void WriteXyzTable(const std::string& path, const Model& model,
                   const std::vector<ModelQuantity>& quantities) {
  const NodeLattice nodes = ModelNodes(model);
  const QuantityPlacement placement =
      quantities.empty() ? QuantityPlacement::Cell : quantities.front().Placement;
  // Checked before the file is opened, so a refused mix leaves an existing file untouched.
  for (const ModelQuantity& quantity : quantities)
    if (quantity.Placement != placement)
      throw std::invalid_argument("Cell and node quantities cannot share an XYZ table");
  OutputFile file(path);
  std::string line = "x y";
  for (const ModelQuantity& quantity : quantities) line += ' ' + quantity.Name;
  line += '\n';
  file.Write(line);
  for (int ix = 0; ix < nodes.NX; ++ix) {
    for (int iy = 0; iy < nodes.NY; ++iy) {
      // Cell values get the cell's centre: with XMin 0 and spacing 10, column 2 is written at 25,
      // or at 20 for node values.
      line = FormatReal(nodes.ValueX(placement, ix));
      line += ' ';
      line += FormatReal(nodes.ValueY(placement, iy));
      for (const ModelQuantity& quantity : quantities) {
        const std::optional<double> value = QuantityValue(model, quantity, ix, iy);
        line += ' ';
        line += FormatReal(value ? *value : kXyzBlank);
      }
      line += '\n';
      file.Write(line);
    }
  }
  file.Close();
}

}  // namespace stratovel
