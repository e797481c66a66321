// Feeds arbitrary bytes to the reader of result tables (--forward TABLE).
// The first byte chooses the spacing a single-node table takes; the rest is
// the table's text. InputOutputError is an expected outcome; anything else
// (a crash, a sanitizer report, a hang, another exception) is a finding, and
// so is a model that breaks the reader's promises: grids of the model's
// shape, a finite spacing above 0 and finite values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "output/result_table_reader.h"

namespace {

bool Finite(const stratovel::Grid3& grid) {
  for (int k = 0; k < grid.Layers(); ++k)
    for (int ix = 0; ix < grid.NX(); ++ix)
      for (int iy = 0; iy < grid.NY(); ++iy)
        if (!std::isfinite(grid.At(k, ix, iy))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const double spacing = 0.25 * (1 + data[0]);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const stratovel::Model model = stratovel::ParseResultTable(text, "t.csv", spacing);
    if (model.LayerCount < 1 || model.GridNX < 1 || model.GridNY < 1) __builtin_trap();
    if (!(model.GridSpacing > 0) || !std::isfinite(model.GridSpacing)) __builtin_trap();
    if (!std::isfinite(model.GridXMin) || !std::isfinite(model.GridYMin)) __builtin_trap();
    if (model.Velocity.Layers() != model.LayerCount || model.Velocity.NX() != model.GridNX ||
        model.Velocity.NY() != model.GridNY || model.Depth.Layers() != model.LayerCount - 1)
      __builtin_trap();
    if (!Finite(model.Velocity) || !Finite(model.VelocityStd) || !Finite(model.Depth) ||
        !Finite(model.DepthStd))
      __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
