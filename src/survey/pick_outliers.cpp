#include "survey/pick_outliers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace stratovel {
namespace {

// The time at offset x on the line through (xa, ta) and (xb, tb); none when
// the two offsets are equal.
std::optional<double> OnLine(double xa, double ta, double xb, double tb, double x) {
  if (!(xa != xb)) return std::nullopt;
  return ta + (tb - ta) * (x - xa) / (xb - xa);
}

}  // namespace

double PickNoise(const PickSeries& s) {
  const std::size_t m = s.Size();
  if (m < 3) return 0;
  std::vector<double> deviations;
  deviations.reserve(m - 2);
  double largest = 0;
  for (std::size_t p = 0; p < m; ++p) largest = std::max(largest, std::abs(s.Time(p)));
  for (std::size_t p = 1; p + 1 < m; ++p) {
    const double xa = s.Offset(p - 1), xb = s.Offset(p + 1);
    if (!(xa < xb)) continue;
    // t_p - (wa t_a + wb t_b): its variance is (1 + wa^2 + wb^2) noise^2.
    const double wb = (s.Offset(p) - xa) / (xb - xa), wa = 1 - wb;
    const double deviation = s.Time(p) - (wa * s.Time(p - 1) + wb * s.Time(p + 1));
    deviations.push_back(std::abs(deviation) / std::sqrt(1 + wa * wa + wb * wb));
  }
  const double floor = 1e-9 * largest;
  if (deviations.empty()) return floor;
  const auto half = deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 2);
  std::nth_element(deviations.begin(), half, deviations.end());
  // 1.4826 turns the median absolute deviation of a normal distribution
  // into its standard deviation.
  return std::max(floor, 1.4826 * *half);
}

std::vector<std::uint8_t> OutlierPicks(const PickSeries& s, double noise) {
  const std::size_t m = s.Size();
  std::vector<std::uint8_t> outlier(m, 0);
  if (m < 5) return outlier;
  // deviation[p]: pick p's time minus the line through its two neighbours
  // (0 at the ends and where the neighbours share an offset).
  std::vector<double> deviation(m, 0);
  for (std::size_t p = 1; p + 1 < m; ++p)
    if (const auto between =
            OnLine(s.Offset(p - 1), s.Time(p - 1), s.Offset(p + 1), s.Time(p + 1), s.Offset(p)))
      deviation[p] = s.Time(p) - *between;
  std::size_t count = 0;
  for (std::size_t p = 1; p + 1 < m; ++p) {
    const double x = s.Offset(p), t = s.Time(p);
    const double limit = std::max(5 * noise, 0.03 * std::abs(t));
    // A spike: its inner neighbours deviate the other way, and less.
    bool spike = deviation[p] != 0;
    for (std::size_t q : {p - 1, p + 1})
      if (q > 0 && q + 1 < m)
        spike = spike && deviation[q] * deviation[p] < 0 &&
                std::abs(deviation[q]) < std::abs(deviation[p]);
    if (!spike) continue;
    double nearest = std::numeric_limits<double>::infinity();
    auto offer = [&](std::optional<double> predicted) {
      if (predicted) nearest = std::min(nearest, std::abs(t - *predicted));
    };
    auto through = [&](std::size_t a, std::size_t b) {
      offer(OnLine(s.Offset(a), s.Time(a), s.Offset(b), s.Time(b), x));
    };
    if (p >= 2) through(p - 2, p - 1);
    through(p - 1, p + 1);
    if (p + 2 < m) through(p + 1, p + 2);
    if (p == 1) offer(OnLine(0, 0, s.Offset(0), s.Time(0), x));
    if (nearest > limit) {
      outlier[p] = 1;
      ++count;
    }
  }
  if (4 * count > m) std::fill(outlier.begin(), outlier.end(), 0);
  return outlier;
}

}  // namespace stratovel
