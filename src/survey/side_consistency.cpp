#include "survey/side_consistency.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "common/median.h"

namespace stratovel {
namespace {

double Squared(double v) {
  return v * v;
}

constexpr std::size_t kMostShotsInACell = 64;

}  // namespace

std::vector<Neighbourhood> NeighbourCrossovers(const std::vector<SideCrossovers>& sides,
                                               int neighbours) {
  std::vector<Neighbourhood> result(sides.size());
  const auto wanted = static_cast<std::size_t>(std::max(1, neighbours));
  // The sides of each sector that give crossovers, sorted by shot x: the
  // nearest shots are found by scanning outward in x until the x distance
  // alone exceeds the farthest of those found so far.
  std::unordered_map<int, std::vector<std::size_t>> bySector, giving;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    bySector[sides[i].Sector].push_back(i);
    if (!sides[i].Crossovers.empty()) giving[sides[i].Sector].push_back(i);
  }
  std::vector<std::pair<double, std::size_t>> found;
  auto byX = [&](std::size_t a, std::size_t b) { return sides[a].Shot.X < sides[b].Shot.X; };
  for (auto& [sector, members] : giving) std::stable_sort(members.begin(), members.end(), byX);
  for (const auto& [sector, all] : bySector) {
    const std::vector<std::size_t>& members = giving[sector];
    for (const std::size_t index : all) {
      const SideCrossovers& side = sides[index];
      // Where the side would stand among the sorted ones.
      const std::size_t at = static_cast<std::size_t>(
          std::lower_bound(members.begin(), members.end(), index, byX) - members.begin());
      found.clear();
      auto farthest = [&] {
        return found.size() < wanted ? std::numeric_limits<double>::infinity() : found.back().first;
      };
      auto consider = [&](std::size_t other) {
        if (members[other] == index) return;
        const SideCrossovers& o = sides[members[other]];
        const double d = Squared(o.Shot.X - side.Shot.X) + Squared(o.Shot.Y - side.Shot.Y);
        const std::pair<double, std::size_t> entry{d, members[other]};
        if (found.size() == wanted && !(entry < found.back())) return;
        found.insert(std::upper_bound(found.begin(), found.end(), entry), entry);
        if (found.size() > wanted) found.pop_back();
      };
      for (std::size_t left = std::min(at + 1, members.size()); left-- > 0;) {
        if (Squared(side.Shot.X - sides[members[left]].Shot.X) > farthest()) break;
        consider(left);
      }
      for (std::size_t right = at + 1; right < members.size(); ++right) {
        if (Squared(sides[members[right]].Shot.X - side.Shot.X) > farthest()) break;
        consider(right);
      }
      if (found.size() < 2) continue;
      Neighbourhood& near = result[index];
      for (const auto& entry : found) near.Others.push_back(sides[entry.second].Crossovers);
      const std::size_t count = near.Others.front().size();
      for (std::size_t k = 0; k < count; ++k) {
        std::vector<double> values;
        for (const std::vector<double>& other : near.Others) values.push_back(other[k]);
        near.Medians.push_back(Median(values));
      }
    }
  }
  return result;
}

bool DiffersMarkedly(const SideCrossovers& side, const std::vector<std::vector<double>>& others,
                     double ratio) {
  if (!(ratio > 1) || others.size() < 2) return false;
  for (std::size_t k = 0; k < side.Crossovers.size(); ++k) {
    const double c = side.Crossovers[k];
    if (!(c > 0)) continue;
    bool fromAll = true;
    for (const std::vector<double>& other : others) {
      const double n = k < other.size() ? other[k] : 0;
      const bool factor = !(n > 0) || c > ratio * n || n > ratio * c;
      fromAll = fromAll && factor && std::abs(c - n) > 2 * side.Spacing;
    }
    if (fromAll) return true;
  }
  return false;
}

std::vector<std::pair<std::size_t, std::size_t>> ReciprocalRecordPairs(const Survey& survey,
                                                                       double tolerance) {
  const std::size_t shots = survey.SourceXY.size();
  // The shots in cells of side `cell`; a receiver looks into its own cell
  // and the eight around it.
  // Cell numbers stay far inside the range of int64 (2^62), so that a
  // neighbour's number cannot overflow, whatever the coordinates.
  const double cell = tolerance > 0 ? tolerance : 1.0;
  auto cellOf = [&](double v) {
    return static_cast<std::int64_t>(std::clamp(std::floor(v / cell), -4.6e18, 4.6e18));
  };
  auto key = [](std::int64_t cx, std::int64_t cy) {
    return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(cy);
  };
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> grid;
  grid.reserve(shots);
  for (std::size_t s = 0; s < shots; ++s)
    grid[key(cellOf(survey.SourceXY[s].X), cellOf(survey.SourceXY[s].Y))].push_back(s);
  // The nearest record of shot A to shot B, keyed A * shots + B.
  struct Nearest {
    double distance;
    std::size_t record;
  };
  std::unordered_map<std::uint64_t, Nearest> nearest;
  const double limit = tolerance * tolerance;
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i) {
    const auto a = static_cast<std::size_t>(survey.TimeData[i].Source);
    const TCoord r = survey.ReceiverXY[i];
    const std::int64_t cx = cellOf(r.X), cy = cellOf(r.Y);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = grid.find(key(cx + dx, cy + dy));
        // Many shots in one place (a pile of repeated shots, or positions
        // lost to rounding) pair with nothing: no pick is reciprocal to a
        // single one of them.
        if (found == grid.end() || found->second.size() > kMostShotsInACell) continue;
        for (const std::size_t b : found->second) {
          if (b == a) continue;
          const TCoord at = survey.SourceXY[b];
          const double d = Squared(at.X - r.X) + Squared(at.Y - r.Y);
          if (d > limit) continue;
          const std::uint64_t pair = static_cast<std::uint64_t>(a) * shots + b;
          const auto [entry, added] = nearest.try_emplace(pair, Nearest{d, i});
          if (!added && (d < entry->second.distance ||
                         (d == entry->second.distance && i < entry->second.record)))
            entry->second = {d, i};
        }
      }
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (const auto& [pair, ab] : nearest) {
    const std::uint64_t a = pair / shots, b = pair % shots;
    if (a >= b) continue;
    const auto ba = nearest.find(b * shots + a);
    if (ba == nearest.end()) continue;
    pairs.emplace_back(std::min(ab.record, ba->second.record),
                       std::max(ab.record, ba->second.record));
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace stratovel
