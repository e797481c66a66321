#include "engine/physics/apparent_velocity.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "engine/physics/grid.h"

namespace stratovel {
namespace {

// The conjugate gradients stop once the squared residual has fallen by this
// factor (the residual by 1e-14, near the rounding of the data).
constexpr double kResidualReduction = 1e-28;
// A fit whose offsets' squared sum is below this share of their spread
// about the mean has no slope to give.
constexpr double kNoSlopeSpread = 1e-9;

struct Pick {
  int Shot = 0;
  int Receiver = 0;
  double Offset = 0.0;
  double Time = 0.0;
};

// Least-squares slope of time against offset with one intercept per shot:
// the layer's slope is common to all shots, while the intercepts (the delay
// times under each shot) differ, most of all over dipping layers. 0 when the
// slope is not defined.
double PerShotSlope(const std::vector<Pick>& picks) {
  struct Sums {
    int Count = 0;
    double X = 0, Y = 0, XX = 0, XY = 0;
  };
  std::map<int, Sums> perShot;
  for (const Pick& p : picks) {
    Sums& s = perShot[p.Shot];
    ++s.Count;
    s.X += p.Offset;
    s.Y += p.Time;
    s.XX += p.Offset * p.Offset;
    s.XY += p.Offset * p.Time;
  }
  double sxx = 0, sxy = 0;
  for (const auto& [shot, s] : perShot) {
    sxx += s.XX - s.X * s.X / s.Count;
    sxy += s.XY - s.X * s.Y / s.Count;
  }
  if (!(sxx > 0)) return 0.0;
  return sxy / sxx;
}

// What is left of y (one value per pick) after the best fit
// y ≈ a(shot) + b(receiver): the time terms of the shots and receivers.
// The normal equations are solved by conjugate gradients with the pick
// counts as preconditioner; they are singular (a constant can move from the
// shots to the receivers) but consistent, which conjugate gradients handle.
std::vector<double> WithoutTimeTerms(const std::vector<Pick>& picks, int shots, int receivers,
                                     const std::vector<double>& y) {
  const auto n = static_cast<std::size_t>(shots + receivers);
  const auto receiverAt = [shots](const Pick& p) {
    return static_cast<std::size_t>(shots + p.Receiver);
  };
  // A·z per pick, then Aᵀ of a vector per pick.
  auto apply = [&](const std::vector<double>& z) {
    std::vector<double> perPick(picks.size());
    for (std::size_t i = 0; i < picks.size(); ++i)
      perPick[i] = z[static_cast<std::size_t>(picks[i].Shot)] + z[receiverAt(picks[i])];
    return perPick;
  };
  auto applyTransposed = [&](const std::vector<double>& perPick) {
    std::vector<double> z(n, 0.0);
    for (std::size_t i = 0; i < picks.size(); ++i) {
      z[static_cast<std::size_t>(picks[i].Shot)] += perPick[i];
      z[receiverAt(picks[i])] += perPick[i];
    }
    return z;
  };
  std::vector<double> count(n, 0.0);
  for (const Pick& p : picks) {
    count[static_cast<std::size_t>(p.Shot)] += 1;
    count[receiverAt(p)] += 1;
  }
  auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += a[k] * b[k];
    return sum;
  };

  std::vector<double> z(n, 0.0), r = applyTransposed(y), s(n), q(n);
  const double start = dot(r, r);
  auto precondition = [&](const std::vector<double>& v) {
    std::vector<double> w(n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
      if (count[k] > 0) w[k] = v[k] / count[k];
    return w;
  };
  std::vector<double> w = precondition(r), d = w;
  double rw = dot(r, w);
  // A start value needs no more: well-connected shots and receivers
  // converge in tens of steps.
  const int limit = static_cast<int>(std::min<std::size_t>(10 * n + 100, 1000));
  for (int it = 0; it < limit && dot(r, r) > kResidualReduction * start; ++it) {
    q = applyTransposed(apply(d));
    const double dq = dot(d, q);
    if (!(dq > 0)) break;
    const double alpha = rw / dq;
    for (std::size_t k = 0; k < n; ++k) {
      z[k] += alpha * d[k];
      r[k] -= alpha * q[k];
    }
    w = precondition(r);
    const double next = dot(r, w);
    for (std::size_t k = 0; k < n; ++k) d[k] = w[k] + (next / rw) * d[k];
    rw = next;
  }
  std::vector<double> rest = apply(z);
  for (std::size_t i = 0; i < picks.size(); ++i) rest[i] = y[i] - rest[i];
  return rest;
}

// The slope common to all picks with time terms at both ends: exact for
// head waves over refractors of one velocity whatever the layers above do.
// 0 when the picks do not define it (every receiver has one pick of the
// layer, say).
double TimeTermSlope(const std::vector<Pick>& picks, int shots, int receivers) {
  std::vector<double> offset, time;
  for (const Pick& p : picks) {
    offset.push_back(p.Offset);
    time.push_back(p.Time);
  }
  const std::vector<double> x = WithoutTimeTerms(picks, shots, receivers, offset);
  const std::vector<double> t = WithoutTimeTerms(picks, shots, receivers, time);
  double xx = 0, xt = 0, spread = 0, mean = 0;
  for (double value : offset) mean += value / static_cast<double>(offset.size());
  for (std::size_t i = 0; i < picks.size(); ++i) {
    xx += x[i] * x[i];
    xt += x[i] * t[i];
    spread += (offset[i] - mean) * (offset[i] - mean);
  }
  // Offsets the time terms explain all but rounding of leave no slope.
  if (!(xx > kNoSlopeSpread * spread)) return 0.0;
  return xt / xx;
}

}  // namespace

std::vector<double> ApparentLayerVelocities(const Survey& survey, const Settings& settings) {
  const int layers = survey.LayerCount > 0 ? survey.LayerCount : 0;
  std::vector<std::vector<Pick>> picks(static_cast<std::size_t>(layers));
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i) {
    const TTimeRecord& arrival = survey.TimeData[i];
    if (arrival.LayerAsRead != arrival.Layer || arrival.Layer < 1 || arrival.Layer > layers)
      continue;
    const TCoord& s = survey.SourceXY[static_cast<std::size_t>(arrival.Source)];
    const TCoord& r = survey.ReceiverXY[i];
    picks[static_cast<std::size_t>(arrival.Layer - 1)].push_back(
        {arrival.Source, arrival.Receiver, PointDistance(s.X, s.Y, r.X, r.Y), survey.RawTime[i]});
  }
  std::vector<double> velocities(static_cast<std::size_t>(layers), settings.VelocityPrior);
  for (std::size_t p = 0; p < picks.size(); ++p) {
    if (static_cast<int>(picks[p].size()) < MinPicksForApparentVelocity) continue;
    double slope = TimeTermSlope(picks[p], survey.SourceCount, survey.ReceiverCount);
    if (!(slope > 0)) slope = PerShotSlope(picks[p]);
    if (!(slope > 0)) continue;
    const double velocity = 1.0 / slope;
    if (velocity >= settings.MinVelocity && velocity <= settings.MaxVelocity)
      velocities[p] = velocity;
  }
  return velocities;
}

}  // namespace stratovel
