#pragma once
// The median of a set of numbers: the middle value of an odd count, the mean
// of the two middle values of an even count, NaN for an empty set. Takes its
// argument by value because it reorders it (nth_element, linear time).

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace stratovel {

inline double Median(std::vector<double> values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  const auto half = static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), values.begin() + half, values.end());
  const double upper = values[static_cast<std::size_t>(half)];
  if (values.size() % 2 == 1) return upper;
  return 0.5 * (*std::max_element(values.begin(), values.begin() + half) + upper);
}

}  // namespace stratovel
