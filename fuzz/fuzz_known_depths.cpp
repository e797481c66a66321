// Feeds arbitrary bytes to the parser of known-depth files
// (--known-depths). The program's own exceptions are expected outcomes;
// anything else (a crash, a sanitizer report, a hang, another exception) is
// a finding, and so is a row that breaks the reader's promises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "survey/known_depth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    for (const auto& row : stratovel::ParseKnownDepthText(text, "/fuzz/depths.csv"))
      if (!std::isfinite(row.X) || !std::isfinite(row.Y) || !(row.Depth >= 0) || row.Layer < 2 ||
          !(row.Deviation >= 0))
        __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
