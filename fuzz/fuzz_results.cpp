// Feeds arbitrary bytes to the reader of the solver script's result files
// ("VectX.csv", "VectX_std.csv"). The first byte chooses the file kind and
// the number of values asked for; the rest is the file's text. The
// program's own exceptions are expected outcomes; anything else (a crash, a
// sanitizer report, a hang, another exception) is a finding, and so is a
// result that breaks the reader's promises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "engine/solver/script_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool deviations = (data[0] & 0x80) != 0;
  const int count = data[0] & 0x1F;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const std::vector<double> values =
        stratovel::ParseResultValues(text, "VectX.csv", count, deviations);
    if (values.size() != static_cast<std::size_t>(count)) __builtin_trap();
    for (double value : values) {
      if (!std::isfinite(value)) __builtin_trap();
      if (deviations && value < 0) __builtin_trap();
    }
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
