/*
 * Assigns the picks of a survey to the recorded traces they belong to, by source and receiver
 * position. The smallest receiver distance in the gathers sets the tolerance; the traces are then
 * sorted by receiver x, so that each pick looks only at a narrow strip of them. Picks are handled
 * in survey order and each takes the nearest trace still free, so an earlier pick can claim a
 * trace ahead of a later one.
 */
#include "records/pick_matching.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stratovel {
namespace {

// A trace's sort key and its place in the gathers, so that sorting moves no samples.
struct TraceAt {
  double ReceiverX;
  std::size_t Gather;
  std::size_t Trace;
};

}  // namespace

double PositionTolerance(const std::vector<ShotGather>& gathers) {
  double closest = std::numeric_limits<double>::infinity();
  for (const ShotGather& gather : gathers) {
    std::vector<std::pair<double, double>> receivers;
    for (const RecordTrace& trace : gather.Traces)
      receivers.emplace_back(trace.Receiver.X, trace.Receiver.Y);
    std::sort(receivers.begin(), receivers.end());
    // Without this, two traces at one receiver position would make the closest distance 0, and the
    // tolerance with it.
    receivers.erase(std::unique(receivers.begin(), receivers.end()), receivers.end());
    // Neighbours in x order bound the smallest distance well enough for a
    // line; on a grid the distance along a row is found the same way.
    for (std::size_t i = 1; i < receivers.size(); ++i)
      closest = std::min(closest, PlanDistance({receivers[i - 1].first, receivers[i - 1].second},
                                               {receivers[i].first, receivers[i].second}));
  }
  // A tenth of the closest distance keeps neighbouring receivers apart: 2 m gives 0.2 m. The fixed
  // value serves when no gather has two distinct receivers.
  return std::isfinite(closest) ? 0.1 * closest : 1e-3;
}

MatchedPicks MatchPicks(const PickSurvey& picks, const std::vector<ShotGather>& gathers,
                        double defaultUncertaintyMs) {
  MatchedPicks result;
  result.Tolerance = PositionTolerance(gathers);
  const double tol = result.Tolerance;
  result.Picks.resize(gathers.size());
  std::vector<TraceAt> traces;
  for (std::size_t g = 0; g < gathers.size(); ++g) {
    result.Picks[g].PerTrace.resize(gathers[g].Traces.size());
    for (std::size_t t = 0; t < gathers[g].Traces.size(); ++t)
      traces.push_back({gathers[g].Traces[t].Receiver.X, g, t});
  }
  // Stable: of traces at one receiver, the earlier shot comes first.
  std::stable_sort(traces.begin(), traces.end(),
                   [](const TraceAt& a, const TraceAt& b) { return a.ReceiverX < b.ReceiverX; });

  const Survey& survey = picks.Picks;
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i) {
    const TCoord& source = survey.SourceXY[static_cast<std::size_t>(survey.TimeData[i].Source)];
    const TCoord& receiver = survey.ReceiverXY[i];
    auto it = std::lower_bound(traces.begin(), traces.end(), receiver.X - tol,
                               [](const TraceAt& a, double x) { return a.ReceiverX < x; });
    const TraceAt* best = nullptr;
    double bestDistance = 0.0;
    for (; it != traces.end() && it->ReceiverX <= receiver.X + tol; ++it) {
      // A trace holds one pick; a further pick at the same positions goes to another free trace
      // there or ends in Unmatched.
      if (result.Picks[it->Gather].PerTrace[it->Trace]) continue;
      const RecordTrace& trace = gathers[it->Gather].Traces[it->Trace];
      const double r = PlanDistance(trace.Receiver, {receiver.X, receiver.Y});
      const double s = PlanDistance(trace.Source, {source.X, source.Y});
      if (r > tol || s > tol) continue;
      // On a tie the trace first in sorted order stays, which is what gives the stable sort its
      // effect.
      if (!best || r + s < bestDistance) {
        best = &*it;
        bestDistance = r + s;
      }
    }
    if (!best) {
      result.Unmatched.push_back(i);
      continue;
    }
    TracePick pick;
    pick.TimeMs = survey.RawTime.size() > i ? survey.RawTime[i] : survey.TimeData[i].Time;
    const double deviation = i < survey.TimeDeviation.size() ? survey.TimeDeviation[i] : 0.0;
    // A deviation that is absent, zero or negative counts as not given, and the default takes its
    // place.
    pick.UncertaintyMs = deviation > 0.0 ? deviation : defaultUncertaintyMs;
    pick.Origin = i < picks.Origin.size() ? picks.Origin[i] : PickOrigin::Manual;
    result.Picks[best->Gather].PerTrace[best->Trace] = pick;
    ++result.Matched;
  }
  return result;
}

}  // namespace stratovel
