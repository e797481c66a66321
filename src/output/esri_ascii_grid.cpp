/*
 * Streams one quantity as text: a header taken from the node lattice, then one line per lattice
 * row, built in a reused buffer. Each lattice position gets a number, the no-data value where
 * QuantityValue has none, so a line holds NX columns for cell and node quantities alike.
 */
#include "output/esri_ascii_grid.h"

#include <optional>

#include "common/format_real.h"
#include "common/output_file.h"

namespace stratovel {

void WriteEsriAsciiGrid(const std::string& path, const Model& model,
                        const ModelQuantity& quantity) {
  const NodeLattice nodes = ModelNodes(model);
  OutputFile file(path);
  file.Write("ncols " + std::to_string(nodes.NX) + "\n");
  file.Write("nrows " + std::to_string(nodes.NY) + "\n");
  // Both forms name node (0, 0): as the corner of the first cell, or as the
  // centre of the first node's pixel.
  const char* corner = quantity.Placement == QuantityPlacement::Cell ? "corner " : "center ";
  file.Write(std::string("xll") + corner + FormatReal(nodes.XMin) + "\n");
  file.Write(std::string("yll") + corner + FormatReal(nodes.YMin) + "\n");
  file.Write("cellsize " + FormatReal(nodes.Spacing) + "\n");
  file.Write("NODATA_value " + FormatReal(kEsriAsciiNoData) + "\n");
  std::string line;
  // With NY = 3 the lines hold iy 2, 1, 0, although the header's yll value belongs to iy 0.
  for (int iy = nodes.NY - 1; iy >= 0; --iy) {
    line.clear();
    for (int ix = 0; ix < nodes.NX; ++ix) {
      if (ix > 0) line += ' ';
      const std::optional<double> value = QuantityValue(model, quantity, ix, iy);
      line += FormatReal(value ? *value : kEsriAsciiNoData);
    }
    line += '\n';
    file.Write(line);
  }
  file.Close();
}

}  // namespace stratovel
