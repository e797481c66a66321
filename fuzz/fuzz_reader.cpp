// Feeds arbitrary bytes to the travel-time parser, the elevation file parser
// and the known-depth file parser. The program's own
// exceptions are expected outcomes; anything else (a crash, a sanitizer
// report, a hang, another exception) is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "survey/elevation_file.h"
#include "survey/known_depth.h"
#include "survey/travel_time_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const stratovel::Survey survey = stratovel::ParseTravelTimeText(text, "/fuzz/input.csv");
    // Every record must point at a valid source and receiver.
    for (const auto& record : survey.TimeData) {
      if (record.Source < 0 || record.Source >= survey.SourceCount) __builtin_trap();
      if (record.Receiver < 0 || record.Receiver >= survey.ReceiverCount) __builtin_trap();
    }
  } catch (const stratovel::InputOutputError&) {
  }
  try {
    for (const auto& point : stratovel::ParseElevationText(text, "/fuzz/ground.csv"))
      if (!std::isfinite(point.X) || !std::isfinite(point.Y) || !std::isfinite(point.Z))
        __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  try {
    for (const auto& row : stratovel::ParseKnownDepthText(text, "/fuzz/depths.csv"))
      if (!std::isfinite(row.X) || !std::isfinite(row.Y) || !(row.Depth >= 0) || row.Layer < 2 ||
          !(row.Deviation >= 0))
        __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
