#pragma once
// The default colour range of a map: the lowerPercent and upperPercent
// percentiles of the values shown, so that a few outliers do not flatten
// the rest of the scale into one colour.
//
// A percentile p of n sorted values v[0..n-1] is read at position
// p / 100 * (n - 1), interpolated linearly between the two neighbouring
// values (so 0 gives the smallest, 100 the largest). Values that are not
// finite are left out. Percents are clamped to [0, 100] and put in order.
// No value when no finite value is given. Nothing here throws.

#include <optional>
#include <vector>

namespace stratovel {

struct ValueInterval {
  double Lower = 0.0;
  double Upper = 0.0;
};

std::optional<ValueInterval> PercentileRange(std::vector<double> values, double lowerPercent,
                                             double upperPercent);

}  // namespace stratovel
