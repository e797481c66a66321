/*
 * Files each pick under its shot and side in a first pass, then sorts the curves that received
 * points and drops the rest.
 */
#include "survey/travel_time_curves.h"

#include <algorithm>
#include <map>

namespace stratovel {

std::vector<TravelTimeCurve> TravelTimeCurves(const std::vector<CurvePick>& picks,
                                              const ProfileAxis& axis) {
  // Curves by (shot, side), in the order the shots first appear.
  std::map<int, std::size_t> firstOfShot;
  std::vector<TravelTimeCurve> curves;
  for (const CurvePick& pick : picks) {
    // The size before the push is the index of side -1, and side +1 follows it: the second new
    // shot gets 2 and 3. Indices stay valid when the vector grows.
    auto [found, added] = firstOfShot.try_emplace(pick.Shot, curves.size());
    // The curve keeps the position from its shot's first pick, but sides are chosen by each pick's
    // own, so a shot's picks must agree on it.
    const double shotAt = axis.Coordinate(pick.ShotAt);
    if (added)
      for (int side : {-1, 1}) curves.push_back({pick.Shot, side, shotAt, {}});
    const double position = axis.Coordinate(pick.ReceiverAt);
    const CurvePoint point{position, pick.Time, pick.Layer, pick.Record};
    if (position <= shotAt) curves[found->second].Points.push_back(point);
    if (position >= shotAt) curves[found->second + 1].Points.push_back(point);
  }
  std::vector<TravelTimeCurve> filled;
  for (TravelTimeCurve& curve : curves) {
    if (curve.Points.empty()) continue;
    std::stable_sort(
        curve.Points.begin(), curve.Points.end(),
        [](const CurvePoint& a, const CurvePoint& b) { return a.Position < b.Position; });
    filled.push_back(std::move(curve));
  }
  return filled;
}

}  // namespace stratovel
