#include "survey/best_fit_breaks.h"

#include <algorithm>
#include <limits>

namespace stratovel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The best admissible breaks so far; among fits of equal misfit the one
// with the nearest breaks wins.
struct Breaks {
  double misfit = kInfinity;
  std::size_t first = 0, second = 0;  // second only with three segments

  bool Found() const { return misfit < kInfinity; }
  void Offer(double candidate, std::size_t i, std::size_t j) {
    if (candidate < misfit || (candidate == misfit && (i < first || (i == first && j < second)))) {
      misfit = candidate;
      first = i;
      second = j;
    }
  }
};

Breaks BestTwoSegments(const PickSeries& s, std::size_t minPicks, double maxFirstOffset) {
  Breaks best;
  const std::size_t m = s.Size();
  for (std::size_t k = minPicks; k + minPicks <= m; ++k) {
    if (s.Offset(k - 1) > maxFirstOffset) break;
    if (!s.Breakable(k)) continue;
    const FittedLine near = s.Shape(0, k), far = s.Shape(k, m);
    if (!near.Valid || !far.Valid || !(far.Slope > 0) || !(near.Slope > far.Slope)) continue;
    best.Offer(near.Misfit + far.Misfit, k, 0);
  }
  return best;
}

// Every admissible pair (i, j) of breakpoints is a candidate; the search
// skips only pairs that provably fit worse than the best one found. Least
// squares misfits only grow as a segment takes more points (the first
// segment with i, the middle one with j for a fixed i), up to rounding far
// below `slack`; and no segment's misfit is negative. A first guess from
// splitting each part of the best two-segment fit again makes the bounds
// bite early.
Breaks BestThreeSegments(const PickSeries& s, std::size_t minPicks, double maxFirstOffset,
                         BestFitWork& w) {
  Breaks best;
  const std::size_t m = s.Size();
  w.head.assign(m + 1, FittedLine{});
  w.tail.assign(m + 1, FittedLine{});
  for (std::size_t k = minPicks; k + minPicks <= m; ++k) {
    if (!s.Breakable(k)) continue;
    w.head[k] = s.Shape(0, k);
    w.tail[k] = s.Shape(k, m);
  }
  auto firstUsable = [&](std::size_t i) {
    return i + 2 * minPicks <= m && w.head[i].Valid && w.head[i].Slope > 0 &&
           s.Offset(i - 1) <= maxFirstOffset;
  };
  auto lastUsable = [&](std::size_t j) {
    return j >= 2 * minPicks && w.tail[j].Valid && w.tail[j].Slope > 0;
  };
  w.lastMisfit.assign(m + 1, kInfinity);
  w.lastMisfitSoFar.assign(m + 1, kInfinity);
  double soFar = kInfinity;
  for (std::size_t j = 2 * minPicks; j + minPicks <= m; ++j) {
    if (lastUsable(j)) w.lastMisfit[j] = w.tail[j].Misfit;
    soFar = std::min(soFar, w.lastMisfit[j]);
    w.lastMisfitSoFar[j] = soFar;
  }

  auto consider = [&](std::size_t i, std::size_t j) {
    if (!firstUsable(i) || !lastUsable(j)) return;
    const FittedLine& first = w.head[i];
    const FittedLine& last = w.tail[j];
    const FittedLine middle = s.Shape(i, j);
    if (!middle.Valid || !(first.Slope > middle.Slope) || !(middle.Slope > last.Slope)) return;
    best.Offer(first.Misfit + middle.Misfit + last.Misfit, i, j);
  };
  {
    std::size_t split = 0;
    double splitMisfit = kInfinity;
    for (std::size_t k = minPicks; k + minPicks <= m; ++k) {
      const double misfit = w.head[k].Misfit + w.tail[k].Misfit;
      if (w.head[k].Valid && w.tail[k].Valid && misfit < splitMisfit) {
        splitMisfit = misfit;
        split = k;
      }
    }
    if (split != 0) {
      for (std::size_t i = minPicks; i + minPicks <= split; ++i)
        if (s.Breakable(i)) consider(i, split);
      for (std::size_t j = split + minPicks; j + minPicks <= m; ++j)
        if (s.Breakable(j)) consider(split, j);
    }
  }

  const double slack = 1e-6 * std::max(0.0, s.TotalSquares()) + std::numeric_limits<double>::min();
  for (std::size_t i = minPicks; i + 2 * minPicks <= m; ++i) {
    if (!firstUsable(i)) continue;
    const FittedLine& first = w.head[i];
    if (first.Misfit > best.misfit + slack) break;
    // Last segments that alone with the first one already fit worse are
    // skipped: the running minimum finds the first that may not.
    const std::size_t lo = i + minPicks, hi = m - minPicks;
    std::size_t a = lo, b = hi + 1;
    while (a < b) {
      const std::size_t mid = a + (b - a) / 2;
      if (first.Misfit + w.lastMisfitSoFar[mid] <= best.misfit)
        b = mid;
      else
        a = mid + 1;
    }
    for (std::size_t j = a; j <= hi; ++j) {
      if (w.lastMisfit[j] == kInfinity || first.Misfit + w.lastMisfit[j] > best.misfit) continue;
      const FittedLine& last = w.tail[j];
      const FittedLine middle = s.Shape(i, j);
      if (first.Misfit + middle.Misfit > best.misfit + slack) break;
      if (!middle.Valid || !(first.Slope > middle.Slope) || !(middle.Slope > last.Slope)) continue;
      best.Offer(first.Misfit + middle.Misfit + last.Misfit, i, j);
    }
  }
  return best;
}

}  // namespace

std::vector<std::size_t> BestFitBreaks(const PickSeries& series, int segments, std::size_t minPicks,
                                       double maxFirstOffset, BestFitWork& work) {
  if (series.Size() < static_cast<std::size_t>(segments) * minPicks) return {};
  const Breaks breaks = segments == 2 ? BestTwoSegments(series, minPicks, maxFirstOffset)
                                      : BestThreeSegments(series, minPicks, maxFirstOffset, work);
  if (!breaks.Found()) return {};
  if (segments == 2) return {breaks.first};
  return {breaks.first, breaks.second};
}

}  // namespace stratovel
