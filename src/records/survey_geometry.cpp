/*
 * Places shot records by pairing them with the sources of a survey. GeometryFromSurvey works on
 * outlines alone, so the matching needs no samples in memory; ApplyGeometry later writes one
 * result into its gather. The two share the trace's position as index, so a gather's traces must
 * keep their order between the calls.
 */
#include "records/survey_geometry.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "common/errors.h"

namespace stratovel {

GatherOutline OutlineOf(const ShotGather& gather) {
  return {gather.Path, gather.ShotNumber, gather.Traces.size()};
}

std::vector<GatherGeometry> GeometryFromSurvey(const Survey& survey,
                                               const std::vector<GatherOutline>& gathers) {
  const std::string name = "\"" + survey.InputPath + "\"";
  const auto sources = survey.SourceXY.size();
  if (sources != gathers.size())
    throw InputOutputError("The survey " + name + " has " + std::to_string(sources) +
                           (sources == 1 ? " shot" : " shots") + ", but " +
                           std::to_string(gathers.size()) +
                           (gathers.size() == 1 ? " shot record is" : " shot records are") +
                           " open: its positions need one shot per record");
  // The picks of each source in file order.
  std::vector<std::vector<std::size_t>> picksOf(sources);
  // The index i is kept, not the pick, because it also addresses ReceiverXY and ReceiverZ. Picks
  // whose source lies outside the survey's sources are left out.
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i) {
    const auto s = static_cast<std::size_t>(survey.TimeData[i].Source);
    if (s < sources) picksOf[s].push_back(i);
  }
  // Indices are sorted, not the records, so order[k] names the record that takes source k. Shots
  // 10, 1, 3 give order 1, 2, 0.
  std::vector<std::size_t> order(gathers.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return gathers[a].ShotNumber < gathers[b].ShotNumber;
  });

  // Receiver elevations are looked up by pick, so they count only if there is one for each pick.
  const bool elevations =
      survey.HasElevations() && survey.ReceiverZ.size() == survey.TimeData.size();
  std::vector<GatherGeometry> result(gathers.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const GatherOutline& gather = gathers[order[k]];
    const std::vector<std::size_t>& picks = picksOf[k];
    if (picks.size() != gather.TraceCount)
      throw InputOutputError("Shot " + std::to_string(gather.ShotNumber) + " (\"" +
                             std::filesystem::path(gather.Path).filename().string() + "\", " +
                             std::to_string(gather.TraceCount) + " traces) would take source " +
                             std::to_string(k + 1) + " of the survey " + name + ", which has " +
                             std::to_string(picks.size()) +
                             " picks: its positions need a pick on every trace");
    // Stored at the record's own index, which returns the results in the caller's order.
    GatherGeometry& g = result[order[k]];
    g.HasElevations = elevations;
    g.Source = {survey.SourceXY[k].X, survey.SourceXY[k].Y, elevations ? survey.SourceZ[k] : 0.0};
    for (std::size_t i : picks)
      g.Receivers.push_back(
          {survey.ReceiverXY[i].X, survey.ReceiverXY[i].Y, elevations ? survey.ReceiverZ[i] : 0.0});
  }
  return result;
}

void ApplyGeometry(const GatherGeometry& geometry, ShotGather& gather) {
  // The shorter length bounds the loop; traces beyond it keep their positions.
  const std::size_t n = std::min(geometry.Receivers.size(), gather.Traces.size());
  for (std::size_t t = 0; t < n; ++t) {
    RecordTrace& trace = gather.Traces[t];
    const RecordPosition& r = geometry.Receivers[t];
    trace.Source.X = geometry.Source.X;
    trace.Source.Y = geometry.Source.Y;
    trace.Receiver.X = r.X;
    trace.Receiver.Y = r.Y;
    // Without elevations the geometry's Z is a mere 0.0, which must not overwrite the record's
    // own.
    if (!geometry.HasElevations) continue;
    trace.Source.Z = geometry.Source.Z;
    trace.Receiver.Z = r.Z;
  }
}

}  // namespace stratovel
