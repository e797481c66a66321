/*
 * Finds the nearest receiver in reach of each source without comparing every pair: receiver
 * numbers are sorted once by one coordinate, then each source binary-searches that order and scans
 * its window.
 */
#include "engine/physics/station_ties.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "engine/physics/grid.h"

namespace stratovel {

std::vector<int> TieSourcesToReceivers(const std::vector<TCoord>& sources,
                                       const std::vector<TCoord>& receivers, double tieDistance) {
  // Written negated so that a NaN distance also gives the empty list, which UnknownLayout takes as
  // no ties.
  if (!(tieDistance > 0.0)) return {};
  std::vector<int> tie(sources.size(), -1);
  if (receivers.empty()) return tie;

  // Receivers sorted along the axis of the larger spread; a source looks only
  // at those within the tie distance along it.
  auto [minX, maxX] =
      std::minmax_element(receivers.begin(), receivers.end(),
                          [](const TCoord& a, const TCoord& b) { return a.X < b.X; });
  auto [minY, maxY] =
      std::minmax_element(receivers.begin(), receivers.end(),
                          [](const TCoord& a, const TCoord& b) { return a.Y < b.Y; });
  // The wider axis tends to leave fewer receivers per window.
  const bool alongX = maxX->X - minX->X >= maxY->Y - minY->Y;
  auto key = [alongX](const TCoord& p) { return alongX ? p.X : p.Y; };
  std::vector<int> order(receivers.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return key(receivers[static_cast<std::size_t>(a)]) <
           key(receivers[static_cast<std::size_t>(b)]);
  });

  for (std::size_t s = 0; s < sources.size(); ++s) {
    const TCoord& source = sources[s];
    // A source at x = 1 with tie distance 1.5 scans keys -0.5 to 2.5.
    const double low = key(source) - tieDistance, high = key(source) + tieDistance;
    auto first = std::lower_bound(order.begin(), order.end(), low, [&](int r, double value) {
      return key(receivers[static_cast<std::size_t>(r)]) < value;
    });
    double best = 0.0;
    for (auto it = first; it != order.end(); ++it) {
      const TCoord& receiver = receivers[static_cast<std::size_t>(*it)];
      if (key(receiver) > high) break;
      const double distance = PointDistance(source.X, source.Y, receiver.X, receiver.Y);
      // The window bounds one coordinate only, so the plane distance still decides.
      if (!(distance <= tieDistance)) continue;
      // The first candidate is taken unconditionally, so the initial best is never compared.
      // Candidates come in coordinate order, hence the explicit number test for equal distances.
      if (tie[s] < 0 || distance < best || (distance == best && *it < tie[s])) {
        tie[s] = *it;
        best = distance;
      }
    }
  }
  return tie;
}

}  // namespace stratovel
