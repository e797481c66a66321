#include "engine/apparent_velocity.h"

#include <cstddef>
#include <map>

#include "engine/grid.h"

namespace stratovel {
namespace {

// Least-squares slope of time against offset with one intercept per shot:
// the layer's slope is common to all shots, while the intercepts (the delay
// times under each shot) differ, most of all over dipping layers.
struct ShotLines {
  struct Sums {
    int Count = 0;
    double X = 0, Y = 0, XX = 0, XY = 0;
  };
  std::map<int, Sums> perShot;

  void Add(int shot, double x, double y) {
    Sums& s = perShot[shot];
    ++s.Count;
    s.X += x;
    s.Y += y;
    s.XX += x * x;
    s.XY += x * y;
  }
  // The common slope, or 0 when it is not defined.
  double Slope() const {
    int count = 0;
    double sxx = 0, sxy = 0;
    for (const auto& [shot, s] : perShot) {
      count += s.Count;
      sxx += s.XX - s.X * s.X / s.Count;
      sxy += s.XY - s.X * s.Y / s.Count;
    }
    if (count < MinPicksForApparentVelocity || !(sxx > 0)) return 0.0;
    return sxy / sxx;
  }
};

}  // namespace

std::vector<double> ApparentLayerVelocities(const Survey& survey, const Settings& settings) {
  const int layers = survey.LayerCount > 0 ? survey.LayerCount : 0;
  std::vector<ShotLines> sums(static_cast<std::size_t>(layers));
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i) {
    const TTimeRecord& arrival = survey.TimeData[i];
    if (arrival.LayerAsRead != arrival.Layer || arrival.Layer < 1 || arrival.Layer > layers)
      continue;
    const TCoord& s = survey.SourceXY[static_cast<std::size_t>(arrival.Source)];
    const TCoord& r = survey.ReceiverXY[i];
    sums[static_cast<std::size_t>(arrival.Layer - 1)].Add(
        arrival.Source, PointDistance(s.X, s.Y, r.X, r.Y), survey.RawTime[i]);
  }
  std::vector<double> velocities(static_cast<std::size_t>(layers), settings.VelocityPrior);
  for (std::size_t p = 0; p < sums.size(); ++p) {
    const double slope = sums[p].Slope();
    if (!(slope > 0)) continue;
    const double velocity = 1.0 / slope;
    if (velocity >= settings.MinVelocity && velocity <= settings.MaxVelocity)
      velocities[p] = velocity;
  }
  return velocities;
}

}  // namespace stratovel
