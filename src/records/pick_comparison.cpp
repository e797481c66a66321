/*
 * Pairs the picks of two surveys by position and summarises their time differences. Each survey
 * becomes a map from rounded source and receiver coordinates to time; a pass over the reference
 * finds paired and missing picks, a pass over the candidate the extra ones.
 */
#include "records/pick_comparison.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "common/median.h"

namespace stratovel {
namespace {

using PairKey = std::tuple<long long, long long, long long, long long>;

long long Micro(double v) {
  return std::llround(v * 1e6);
}

std::map<PairKey, double> PicksByPair(const Survey& s) {
  std::map<PairKey, double> picks;
  for (std::size_t i = 0; i < s.TimeData.size(); ++i) {
    const TCoord& src = s.SourceXY[static_cast<std::size_t>(s.TimeData[i].Source)];
    const TCoord& rec = s.ReceiverXY[i];
    // A repeated source and receiver pair keeps its last time and counts as one pick.
    picks[{Micro(src.X), Micro(src.Y), Micro(rec.X), Micro(rec.Y)}] = s.RawTime[i];
  }
  return picks;
}

}  // namespace

PickComparison ComparePicks(const Survey& candidate, const Survey& reference) {
  const auto mine = PicksByPair(candidate);
  const auto theirs = PicksByPair(reference);
  PickComparison c;
  c.ReferencePicks = theirs.size();
  std::vector<double> absolute, signedDiff;
  for (const auto& [key, time] : theirs) {
    const auto found = mine.find(key);
    if (found == mine.end()) {
      ++c.Missing;
      continue;
    }
    const double d = found->second - time;
    ++c.Paired;
    if (std::abs(d) <= 1.0 + 1e-9) ++c.Within1Ms;
    if (std::abs(d) <= 2.0 + 1e-9) ++c.Within2Ms;
    absolute.push_back(std::abs(d));
    signedDiff.push_back(d);
  }
  for (const auto& entry : mine)
    if (!theirs.count(entry.first)) ++c.Extra;
  if (c.Paired > 0) {
    c.MedianAbsoluteMs = Median(absolute);
    c.MedianSignedMs = Median(signedDiff);
  }
  return c;
}

}  // namespace stratovel
