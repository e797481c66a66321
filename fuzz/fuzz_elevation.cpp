// Feeds arbitrary bytes to the elevation file parser. The program's own
// exceptions are expected outcomes; anything else (a crash, a sanitizer
// report, a hang, another exception) is a finding, and so is a point that
// is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "survey/elevation_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    for (const auto& point : stratovel::ParseElevationText(text, "/fuzz/ground.csv"))
      if (!std::isfinite(point.X) || !std::isfinite(point.Y) || !std::isfinite(point.Z))
        __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
