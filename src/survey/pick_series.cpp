/*
 * Sorts picks by offset and answers line fits over any run of them from running sums. Load must
 * come first: it sorts, centres offsets and times on their means, and accumulates. Shape then
 * subtracts two entries of each sum, and Fit adds the intercept by undoing the centring.
 */
#include "survey/pick_series.h"

#include <algorithm>
#include <cmath>

namespace stratovel {
namespace {

// The record number breaks ties, so the order does not depend on std::sort, which is not stable.
bool Before(const PickSeries::Pick& a, const PickSeries::Pick& b) {
  return a.Offset < b.Offset || (a.Offset == b.Offset && a.Record < b.Record);
}

}  // namespace

void PickSeries::Load(const Pick* first, const Pick* last, const std::vector<double>& times) {
  SortByOffset(first, last);
  const std::size_t m = sorted_.size();
  offset_.resize(m);
  time_.resize(m);
  meanX_ = meanT_ = 0;
  for (std::size_t p = 0; p < m; ++p) {
    offset_[p] = sorted_[p].Offset;
    time_[p] = times[sorted_[p].Record];
    meanX_ += offset_[p];
    meanT_ += time_[p];
  }
  if (m > 0) {
    meanX_ /= static_cast<double>(m);
    meanT_ /= static_cast<double>(m);
  }
  // Entry p sums the first p picks, hence m + 1 entries; the run [2, 5) is entry 5 minus entry 2.
  for (std::vector<double>* sums : {&x_, &t_, &xx_, &xt_, &tt_}) sums->resize(m + 1);
  x_[0] = t_[0] = xx_[0] = xt_[0] = tt_[0] = 0;
  for (std::size_t p = 0; p < m; ++p) {
    const double x = offset_[p] - meanX_;
    const double t = time_[p] - meanT_;
    x_[p + 1] = x_[p] + x;
    t_[p + 1] = t_[p] + t;
    xx_[p + 1] = xx_[p] + x * x;
    xt_[p + 1] = xt_[p] + x * t;
    tt_[p + 1] = tt_[p] + t * t;
  }
}

double PickSeries::TotalSquares() const {
  if (Size() == 0) return 0;
  return tt_.back() - t_.back() * t_.back() / static_cast<double>(Size());
}

FittedLine PickSeries::Shape(std::size_t a, std::size_t b) const {
  FittedLine line;
  // Offsets are sorted, so comparing the first and last is enough to find a run of equal offsets.
  if (b <= a + 1 || !(offset_[a] < offset_[b - 1])) return line;
  const double n = static_cast<double>(b - a);
  const double sx = x_[b] - x_[a], st = t_[b] - t_[a];
  const double sxx = (xx_[b] - xx_[a]) - sx * sx / n;
  const double sxt = (xt_[b] - xt_[a]) - sx * st / n;
  const double stt = (tt_[b] - tt_[a]) - st * st / n;
  // The sums would give a slope made of rounding errors.
  if (!(sxx > 0)) return line;
  line.Slope = sxt / sxx;
  // Rounding can push the residual of a near-perfect fit slightly below 0.
  line.Misfit = std::max(0.0, stt - line.Slope * sxt);
  line.Sxx = sxx;
  line.Valid = true;
  return line;
}

FittedLine PickSeries::Fit(std::size_t a, std::size_t b) const {
  FittedLine line = Shape(a, b);
  if (!line.Valid) return line;
  const double n = static_cast<double>(b - a);
  line.Intercept = meanT_ + (t_[b] - t_[a]) / n - line.Slope * (meanX_ + (x_[b] - x_[a]) / n);
  return line;
}

// Sorted by offset, equal offsets in record order: a counting sort into as
// many bins of equal width as there are picks, each bin then sorted on its
// own (most hold one pick or a few).
void PickSeries::SortByOffset(const Pick* first, const Pick* last) {
  const auto m = static_cast<std::size_t>(last - first);
  sorted_.assign(first, last);
  if (m < 2) return;
  const auto range = std::minmax_element(
      first, last, [](const Pick& a, const Pick& b) { return a.Offset < b.Offset; });
  const double lowest = range.first->Offset;
  const double scale = static_cast<double>(m) / (range.second->Offset - lowest);
  // Equal offsets divide by 0 and give an infinite scale, which cannot be turned into a bin
  // number.
  if (!std::isfinite(scale)) {
    std::sort(sorted_.begin(), sorted_.end(), Before);
    return;
  }
  binStart_.assign(m + 1, 0);
  auto binOf = [&](const Pick& pick) {
    // With 4 picks from 0 to 8 the scale is 0.5; offset 8 gives 4 and is clamped to bin 3, the
    // last.
    return std::min(m - 1, static_cast<std::size_t>((pick.Offset - lowest) * scale));
  };
  // Counts go one slot up, so the running total leaves each bin's start in binStart_[b].
  for (const Pick* pick = first; pick != last; ++pick) ++binStart_[binOf(*pick) + 1];
  for (std::size_t b = 0; b < m; ++b) binStart_[b + 1] += binStart_[b];
  for (const Pick* pick = first; pick != last; ++pick) sorted_[binStart_[binOf(*pick)]++] = *pick;
  // binStart_[b] is now where bin b ends.
  std::size_t begin = 0;
  for (std::size_t b = 0; b < m; begin = binStart_[b++]) {
    const std::size_t end = binStart_[b];
    // Insertion sort serves the small bins; the limit bounds its quadratic cost where many offsets
    // crowd together.
    if (end - begin > 16) {
      std::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(begin),
                sorted_.begin() + static_cast<std::ptrdiff_t>(end), Before);
      continue;
    }
    for (std::size_t k = begin + 1; k < end; ++k) {
      const Pick pick = sorted_[k];
      std::size_t at = k;
      for (; at > begin && Before(pick, sorted_[at - 1]); --at) sorted_[at] = sorted_[at - 1];
      sorted_[at] = pick;
    }
  }
}

}  // namespace stratovel
