// Feeds arbitrary travel-time texts to the automatic layer assignment; the
// first byte chooses the options (layer count, rule, picks per segment,
// sectors, the neighbour and reciprocal passes). Every layer must be one of
// the assignment's, every number of the report finite, and the side table
// free of NaN and infinities; anything else (a crash, a sanitizer report, a
// hang) is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/errors.h"
#include "survey/assignment_report.h"
#include "survey/layer_assignment.h"
#include "survey/travel_time_reader.h"

namespace {

bool Finite(const std::vector<double>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  stratovel::Survey survey;
  try {
    survey = stratovel::ParseTravelTimeText(text, "/fuzz/input.csv");
  } catch (const stratovel::InputOutputError&) {
    return 0;
  }
  stratovel::LayerAssignmentOptions options;
  options.Layers = 2 + (choice & 1);
  options.Rule = (choice & 2) ? stratovel::BreakRule::BestFit : stratovel::BreakRule::FirstBreak;
  options.MinPicksPerSegment = 2 + ((choice >> 2) & 1);
  options.Sectors = (choice & 8) ? 2 : 8;
  options.NeighbourRatio = (choice & 16) ? 0 : 2;
  options.ReciprocalPairs = (choice & 32) == 0;
  if (choice & 64) options.MaxDirectOffset = 10;
  stratovel::LayerAssignmentReport report;
  const std::vector<int> layers = stratovel::AssignLayers(survey, options, &report);
  if (layers.size() != survey.TimeData.size()) {
    std::fprintf(stderr, "trap at %d\n", __LINE__);
    __builtin_trap();
  };
  const bool assigned = !report.MedianCrossovers.empty();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const bool known = assigned ? layers[i] >= 1 && layers[i] <= options.Layers
                                : layers[i] == survey.TimeData[i].Layer;
    if (!known) {
      std::fprintf(stderr, "trap at %d\n", __LINE__);
      __builtin_trap();
    };
  }
  if (!Finite(report.MedianCrossovers)) {
    std::fprintf(stderr, "trap at %d\n", __LINE__);
    __builtin_trap();
  };
  for (const stratovel::SideReport& side : report.Sides)
    if (!Finite(side.Crossovers) || !Finite(side.Velocities) || !Finite(side.Intercepts) ||
        !std::isfinite(side.Misfit) || !std::isfinite(side.OwnCrossover)) {
      for (double v : side.Crossovers) std::fprintf(stderr, "c %g\n", v);
      for (double v : side.Velocities) std::fprintf(stderr, "v %g\n", v);
      for (double v : side.Intercepts) std::fprintf(stderr, "i %g\n", v);
      std::fprintf(stderr, "m %g o %g src %d sec %d\n", side.Misfit, side.OwnCrossover, side.Source,
                   side.Sector);
      std::fprintf(stderr, "trap at %d\n", __LINE__);
      __builtin_trap();
    };
  if (assigned) {
    const std::string table = stratovel::SideTable(survey, report);
    for (const char* bad : {"nan", "inf", "NaN", "Inf"})
      if (table.find(bad) != std::string::npos) {
        std::fprintf(stderr, "trap at %d\n", __LINE__);
        __builtin_trap();
      };
  }
  return 0;
}
