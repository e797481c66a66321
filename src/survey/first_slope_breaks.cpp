#include "survey/first_slope_breaks.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace stratovel {
namespace {

// Slopes that differ by this many standard errors differ clearly.
constexpr double kClearBreak = 3.0;

struct Search {
  const PickSeries& s;
  const BreakCriteria& c;
  double noise;

  // Whether the break before pick k may hold: both lines valid and rising,
  // the outer one faster by the ratio asked for.
  bool Admissible(const FittedLine& near, const FittedLine& far) const {
    return near.Valid && far.Valid && far.Slope > 0 && near.Slope >= c.MinVelocityRatio * far.Slope;
  }

  bool Clear(const FittedLine& near, const FittedLine& far) const {
    const double standardError = noise * std::sqrt(1 / near.Sxx + 1 / far.Sxx);
    return near.Slope - far.Slope >= kClearBreak * standardError;
  }

  // The break after segment [a, ...) within [a, end), leaving `room` picks
  // after it for the segments that follow, its last pick before no farther
  // than maxOffset.
  std::optional<std::size_t> Find(std::size_t a, std::size_t end, std::size_t room,
                                  double maxOffset) const {
    const std::size_t minPicks = c.MinPicks;
    auto farEnd = [&](std::size_t k) { return std::min(end, k + std::max(minPicks, k - a)); };
    std::optional<std::size_t> clear;
    for (std::size_t k = a + minPicks; k + room <= end; ++k) {
      if (s.Offset(k - 1) > maxOffset) break;
      if (!s.Breakable(k)) continue;
      const FittedLine near = s.Shape(a, k), far = s.Shape(k, farEnd(k));
      if (Admissible(near, far) && Clear(near, far)) {
        clear = k;
        break;
      }
    }
    if (!clear) return std::nullopt;
    const std::size_t k = *clear;
    const std::size_t window = std::min(end, k + 2 * std::max(minPicks, k - a));
    std::optional<std::size_t> best;
    double bestMisfit = 0;
    for (std::size_t j = a + minPicks; j + minPicks <= window && j + room <= end; ++j) {
      if (s.Offset(j - 1) > maxOffset) break;
      if (!s.Breakable(j)) continue;
      const FittedLine near = s.Shape(a, j), far = s.Shape(j, window);
      if (!Admissible(near, far)) continue;
      const double misfit = near.Misfit + far.Misfit;
      if (!best || misfit < bestMisfit) {
        best = j;
        bestMisfit = misfit;
      }
    }
    return best ? best : clear;
  }
};

}  // namespace

std::vector<std::size_t> FirstSlopeBreaks(const PickSeries& series, int segments,
                                          const BreakCriteria& criteria, double noise) {
  const std::size_t m = series.Size();
  const std::size_t minPicks = std::max<std::size_t>(2, criteria.MinPicks);
  BreakCriteria c = criteria;
  c.MinPicks = minPicks;
  const Search search{series, c, noise};
  const auto count = static_cast<std::size_t>(std::clamp(segments, 2, 3));
  if (m < count * minPicks) return {};
  std::vector<std::size_t> breaks;
  std::size_t from = 0;
  for (std::size_t b = 0; b + 1 < count; ++b) {
    const std::size_t room = minPicks * (count - 1 - b);
    const double maxOffset =
        b == 0 ? criteria.MaxFirstBreakOffset : std::numeric_limits<double>::infinity();
    const std::optional<std::size_t> at = search.Find(from, m, room, maxOffset);
    if (!at) return {};
    breaks.push_back(*at);
    from = *at;
  }
  // The last segment must still be slower than the one before it overall.
  const FittedLine before = series.Shape(breaks.size() > 1 ? breaks[0] : 0, breaks.back());
  const FittedLine last = series.Shape(breaks.back(), m);
  if (!last.Valid || !(last.Slope > 0) || !before.Valid || !(before.Slope > last.Slope)) return {};
  return breaks;
}

}  // namespace stratovel
