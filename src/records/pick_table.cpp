/*
 * Collects picked traces into a survey and carries that survey, with each pick's origin, to and
 * from .sgt text. AppendPickedTraces fills a flat list gather by gather, SurveyFromPicks groups
 * that list by source, and PickColumns supplies the two extra columns when the text is made. Entry
 * i of Origin belongs to entry i of the survey's TimeData throughout, so code that reorders one
 * must reorder the other.
 */
#include "records/pick_table.h"

#include <algorithm>
#include <tuple>

#include "common/errors.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
void AppendPickedTraces(const ShotGather& gather, const GatherPicks& picks,
                        std::vector<PickedTrace>& out) {
  // The shorter of the two lists bounds the loop, so neither is read past its end.
  const std::size_t n = std::min(gather.Traces.size(), picks.PerTrace.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!picks.PerTrace[i]) continue;
    const RecordTrace& trace = gather.Traces[i];
    out.push_back({trace.Source, trace.Receiver, *picks.PerTrace[i], gather.Path, trace.Channel});
  }
}

PickSurvey SurveyFromPicks(const std::vector<PickedTrace>& picks, const std::string& path) {
  if (picks.empty()) throw InputOutputError("No pick for \"" + path + "\"");
  // Sources by first appearance; picks grouped by source, stable.
  std::vector<RecordPosition> sources;
  std::vector<std::size_t> sourceOf(picks.size());
  for (std::size_t i = 0; i < picks.size(); ++i) {
    const auto found = std::find_if(sources.begin(), sources.end(), [&](const RecordPosition& s) {
      return SamePosition(s, picks[i].Source);
    });
    // Must come before the push below: for a new source, found is the end, so the index equals the
    // present size, which is where push_back puts it. Sources A, B, A give 0, 1, 0.
    sourceOf[i] = static_cast<std::size_t>(found - sources.begin());
    if (found == sources.end()) sources.push_back(picks[i].Source);
  }
  std::vector<std::size_t> order(picks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices and leaves picks untouched; with sourceOf 0, 1, 0 the order becomes 0, 2, 1.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sourceOf[a] < sourceOf[b]; });
  // Decided once for the whole survey, so SourceZ and ReceiverZ are either empty or as long as
  // their XY lists.
  const bool elevations = std::any_of(picks.begin(), picks.end(), [](const PickedTrace& p) {
    return p.Source.Z != 0.0 || p.Receiver.Z != 0.0;
  });

  PickSurvey result;
  Survey& survey = result.Picks;
  for (const RecordPosition& s : sources) {
    survey.SourceXY.push_back({s.X, s.Y});
    if (elevations) survey.SourceZ.push_back(s.Z);
  }
  // Each pick adds its own receiver entry, even where two shots share a position.
  for (std::size_t i : order) {
    const PickedTrace& p = picks[i];
    survey.ReceiverXY.push_back({p.Receiver.X, p.Receiver.Y});
    if (elevations) survey.ReceiverZ.push_back(p.Receiver.Z);
    TTimeRecord record;
    record.Source = static_cast<std::int32_t>(sourceOf[i]);
    record.Time = p.Pick.TimeMs;
    record.LayerAsRead = 1.0;
    survey.TimeData.push_back(record);
    survey.RawTime.push_back(p.Pick.TimeMs);
    survey.TimeDeviation.push_back(p.Pick.UncertaintyMs);
    result.Origin.push_back(p.Pick.Origin);
  }
  DeriveSurveyGeometry(survey, path);
  return result;
}

std::vector<SgtColumn> PickColumns(const PickSurvey& picks) {
  SgtColumn err{"err", picks.Picks.TimeDeviation, true};
  SgtColumn origin{"origin", {}, false};
  for (PickOrigin o : picks.Origin) origin.Values.push_back(o == PickOrigin::Manual ? 1.0 : 0.0);
  return {err, origin};
}

std::string PickSgtText(const PickSurvey& picks, const SgtOptions& options) {
  return SgtText(picks.Picks, options, PickColumns(picks));
}

void WritePickFile(const std::string& path, const PickSurvey& picks, const SgtOptions& options,
                   ProtectedTarget protectedTarget) {
  WriteWholeFile(path, PickSgtText(picks, options), protectedTarget);
}

PickSurvey ReadPickFile(const std::string& path, const SgtOptions& options) {
  std::vector<SgtColumn> columns{{"origin", {}, false}};
  PickSurvey result;
  result.Picks = ReadSgtFile(path, options, nullptr, &columns);
  const std::vector<double>& origin = columns.front().Values;
  // Manual is the starting value, so records that the column does not reach keep it.
  result.Origin.assign(result.Picks.TimeData.size(), PickOrigin::Manual);
  for (std::size_t i = 0; i < origin.size() && i < result.Origin.size(); ++i)
    if (origin[i] == 0.0) result.Origin[i] = PickOrigin::Automatic;
  return result;
}

}  // namespace stratovel
