/*
 * Collects what the station table needs from a survey and a solved model. ElevationsOfStations
 * copies the elevations out of the survey, so its result stays usable after the survey changes.
 * StationThicknesses takes that result with the model, checks that the solution fits the model's
 * layout, and turns the unknowns of each station into thicknesses, deviations and flags, one entry
 * per plane.
 */
#include "ui/station_thicknesses.h"

#include <cstddef>
#include <optional>

#include "engine/physics/unknown_layout.h"
#include "survey/value_flags.h"

namespace stratovel {

StationElevations ElevationsOfStations(const Survey& survey) {
  StationElevations elevations;
  if (!survey.HasElevations()) return elevations;
  elevations.Sources = survey.SourceZ;
  // A receiver's elevation from its first record, as the run takes its
  // position.
  std::vector<char> seen;
  // Both lists are indexed by record, so the shorter one ends the loop.
  for (std::size_t i = 0; i < survey.TimeData.size() && i < survey.ReceiverZ.size(); ++i) {
    const auto receiver = static_cast<std::size_t>(survey.TimeData[i].Receiver);
    // Receiver numbers may come in any order and with gaps. If the first record has receiver 3,
    // both lists grow to 4 entries, and 0 to 2 stay at 0.0 unless a later record names them.
    if (receiver >= seen.size()) {
      seen.resize(receiver + 1, 0);
      elevations.Receivers.resize(receiver + 1, 0.0);
    }
    if (seen[receiver]) continue;
    seen[receiver] = 1;
    elevations.Receivers[receiver] = survey.ReceiverZ[i];
  }
  return elevations;
}

std::vector<StationThickness> StationThicknesses(const Model& model,
                                                 const StationElevations& elevations) {
  const int sources = static_cast<int>(model.Sources.size());
  const int receivers = static_cast<int>(model.Receivers.size());
  std::vector<StationThickness> stations;
  if (!model.SourceTies.empty() && model.SourceTies.size() != static_cast<std::size_t>(sources))
    return stations;
  const UnknownLayout layout(model.LayerCount, sources, receivers, model.GridNX * model.GridNY,
                             model.SourceTies);
  // The indices taken from the layout below are not checked again, so both vectors must have
  // exactly its length.
  if (!model.HasResult() ||
      model.Solution.size() != static_cast<std::size_t>(layout.UnknownCount()) ||
      model.SolutionStd.size() != model.Solution.size())
    return stations;
  auto add = [&](StationKind kind, int index, const TCoord& position,
                 const std::vector<double>& z) {
    StationThickness station;
    station.Kind = kind;
    station.Number = index + 1;
    station.Position = position;
    if (static_cast<std::size_t>(index) < z.size()) station.Z = z[static_cast<std::size_t>(index)];
    for (int plane = 0; plane < layout.Planes(); ++plane) {
      const auto unknown = static_cast<std::size_t>(kind == StationKind::Source
                                                        ? layout.SourceThickness(plane, index)
                                                        : layout.ReceiverThickness(plane, index));
      // The solution is in units of the grid spacing: 0.4 at a spacing of 25 is a thickness of 10.
      // The deviation scales alike.
      station.Thickness.push_back(model.GridSpacing * model.Solution[unknown]);
      station.ThicknessStd.push_back(model.GridSpacing * model.SolutionStd[unknown]);
      const std::optional<ValueFlag> flag = StationThicknessFlag(model, static_cast<int>(unknown));
      // -1 stands for no flag, and such a value counts as constrained, as does one flagged Data.
      station.Flag.push_back(flag ? FlagCode(*flag) : -1);
      station.Constrained.push_back(!flag || *flag == ValueFlag::Data);
    }
    stations.push_back(std::move(station));
  };
  // A tied source and its receiver are one station: the receiver's line
  // holds their thickness.
  for (int s = 0; s < sources; ++s)
    if (layout.TiedReceiver(s) < 0)
      add(StationKind::Source, s, model.Sources[static_cast<std::size_t>(s)], elevations.Sources);
  for (int r = 0; r < receivers; ++r)
    add(StationKind::Receiver, r, model.Receivers[static_cast<std::size_t>(r)],
        elevations.Receivers);
  return stations;
}

}  // namespace stratovel
