#pragma once
// The thicknesses the last iteration solved under each source and receiver
// of a model (its Solution and SolutionStd, placed by the unknown layout),
// for the station table (output/station_table.h).

#include <vector>

#include "output/station_table.h"
#include "survey/model.h"
#include "survey/survey.h"

namespace stratovel {

// The elevations of a run's stations, kept when the run starts so that the
// table can be written after another survey has been loaded: one per source
// and one per distinct receiver (by receiver number); empty without
// elevations.
struct StationElevations {
  std::vector<double> Sources;
  std::vector<double> Receivers;
};
StationElevations ElevationsOfStations(const Survey& survey);

// Sources first, then receivers; empty when the model holds no solution of
// its own layout (no completed iteration). A source tied to a receiver
// (StationTieDistance) has no line of its own: it shares the receiver's
// thicknesses, which the receiver's line holds.
std::vector<StationThickness> StationThicknesses(const Model& model,
                                                 const StationElevations& elevations);

}  // namespace stratovel
