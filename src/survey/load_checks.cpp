/*
 * Gathers suspicious findings while a reader hands over its records, then words them as warnings
 * once the survey exists. Each finding only raises a count and keeps its lowest position, so
 * nothing is stored per record. Positions stay raw until Report, which has lineOf_ turn the lowest
 * one of each kind found into a line number. Missing layers are the exception: Report works them
 * out from the survey's own arrivals, so they carry no line.
 */
#include "survey/load_checks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace stratovel {
namespace {

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool LayerNumberSupported(double layer) {
  const double whole = std::trunc(layer);
  // NaN fails the comparison and is refused. 100.9 passes as 100, while 101 does not; negative
  // numbers pass as long as they fit an int.
  return whole <= kMaxLayerNumber && whole >= static_cast<double>(INT_MIN);
}

RecordChecks::RecordChecks(std::function<long long(std::size_t)> lineOf)
    : lineOf_(std::move(lineOf)) {}

void RecordChecks::Tally::Add(std::size_t at) {
  // The count is tested first because First starts at 0, which no position could undercut:
  // positions 40 and then 12 leave Count 2 and First 12.
  if (Count++ == 0 || at < First) First = at;
}

void RecordChecks::RecordOverLineBreak(std::size_t at) {
  overLineBreak_.Add(at);
}

void RecordChecks::JoinedRecords(std::size_t at) {
  joined_.Add(at);
}

void RecordChecks::SourceWithoutArrival(std::size_t at) {
  sourceAlone_.Add(at);
}

void RecordChecks::Arrival(std::size_t at, const TCoord& source, const TCoord& receiver,
                           double time, double layer) {
  const double whole = std::trunc(layer);
  if (layer != whole) fractional_.Add(at);
  if (layer < 1.0) belowOne_.Add(at);
  if (whole >= 2.0 && time <= 0.0) timeNotPositive_.Add(at);
  if (layer == 1.0) {
    // Tested before the time, so a direct wave received exactly on its source is counted once,
    // here, even when its time is 0.
    if (receiver.X == source.X && receiver.Y == source.Y)
      directAtSource_.Add(at);
    else if (time <= 0.0)
      directTimeNotPositive_.Add(at);
  }
}

LoadReport RecordChecks::Report(const Survey& survey) const {
  using Kind = LoadWarning::Kind;
  LoadReport report;
  // Appends straight away, so the order of the calls below is the order of the warnings and has to
  // follow Kind.
  auto add = [&](Kind kind, const Tally& tally, const std::string& what) {
    // An empty tally holds no real position, so it must leave before lineOf_ is asked.
    if (tally.Count == 0) return;
    const long long line = lineOf_(tally.First);
    report.Warnings.push_back(
        {kind, tally.Count, line, what + " (first on line " + std::to_string(line) + ")."});
  };
  add(Kind::RecordOverLineBreak, overLineBreak_,
      Plural(overLineBreak_.Count, "record runs", "records run") +
          " over a line break: a line may lack a number, so that the next line was read as part "
          "of its record");
  add(Kind::JoinedRecords, joined_,
      Plural(joined_.Count, "line holds", "lines hold") +
          " eight or more numbers: two records may be joined on one line, and only the first "
          "four numbers of a line are read");

  // Indexed by layer number, with slot 0 unused; the max keeps the size valid for a negative
  // LayerCount.
  std::vector<bool> used(static_cast<std::size_t>(std::max(survey.LayerCount, 0)) + 1, false);
  for (const TTimeRecord& record : survey.TimeData)
    if (record.Layer >= 1 && record.Layer <= survey.LayerCount)
      used[static_cast<std::size_t>(record.Layer)] = true;
  // With LayerCount 4 and arrivals in layers 1 and 4 only, this becomes "2, 3" and the warning
  // reads "Layers 2, 3 have no arrival."
  std::string missing;
  int missingCount = 0;
  for (int layer = 1; layer <= survey.LayerCount; ++layer) {
    if (used[static_cast<std::size_t>(layer)]) continue;
    missing += (missingCount++ == 0 ? "" : ", ") + std::to_string(layer);
  }
  if (missingCount > 0)
    report.Warnings.push_back({Kind::LayerWithoutArrival, missingCount, 0,
                               (missingCount == 1 ? "Layer " : "Layers ") + missing +
                                   (missingCount == 1 ? " has" : " have") + " no arrival."});

  add(Kind::FractionalLayer, fractional_,
      Plural(fractional_.Count, "arrival has", "arrivals have") +
          " a layer number that is not a whole number");
  add(Kind::LayerBelowOne, belowOne_,
      Plural(belowOne_.Count, "arrival has", "arrivals have") + " a layer number below 1");
  add(Kind::RefractedTimeNotPositive, timeNotPositive_,
      Plural(timeNotPositive_.Count, "refracted arrival has", "refracted arrivals have") +
          " a time of zero or less");
  add(Kind::DirectWaveTimeNotPositive, directTimeNotPositive_,
      Plural(directTimeNotPositive_.Count,
             "direct-wave arrival has a time of zero or less and gives",
             "direct-wave arrivals have a time of zero or less and give") +
          " no velocity; skipped");
  add(Kind::DirectWaveAtSource, directAtSource_,
      Plural(directAtSource_.Count, "direct-wave arrival has its receiver on the source and gives",
             "direct-wave arrivals have their receiver on the source and give") +
          " no velocity; skipped");
  add(Kind::SourceWithoutArrival, sourceAlone_,
      Plural(sourceAlone_.Count, "source has no arrival line after it",
             "sources have no arrival line after them"));
  return report;
}

}  // namespace stratovel
