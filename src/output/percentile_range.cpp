/*
 * Drops unusable values, sorts the rest once and reads both percentiles from the same sorted list.
 */
#include "output/percentile_range.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace stratovel {
namespace {

// The list must not be empty, or size() - 1 wraps around. For 10, 20, 30, 40 and percent 50 the
// position is 1.5, giving 20 + 0.5 * 10 = 25.
double Percentile(const std::vector<double>& sorted, double percent) {
  const double position = percent / 100.0 * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double weight = position - static_cast<double>(below);
  return sorted[below] + weight * (sorted[above] - sorted[below]);
}

double ClampPercent(double percent) {
  if (!(percent > 0.0)) return 0.0;  // also NaN
  return std::min(percent, 100.0);
}

}  // namespace

std::optional<ValueInterval> PercentileRange(std::vector<double> values, double lowerPercent,
                                             double upperPercent) {
  // NaN has to go before the sort, whose ordering it would break.
  std::erase_if(values, [](double value) { return !std::isfinite(value); });
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  double lower = ClampPercent(lowerPercent), upper = ClampPercent(upperPercent);
  if (lower > upper) std::swap(lower, upper);
  return ValueInterval{Percentile(values, lower), Percentile(values, upper)};
}

}  // namespace stratovel
