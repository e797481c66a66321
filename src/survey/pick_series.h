#pragma once
// The picks of one shot side sorted by offset, with the sums that give the
// least-squares line through any run of them in constant time.
//
// Offsets and times are in file units. Equal offsets keep record order.
// Sums are centred on the series' means, so that differences of sums keep
// their precision. The storage is kept from one Load to the next.

#include <cstddef>
#include <vector>

namespace stratovel {

// A least-squares line t = Intercept + Slope * offset; Sxx is the sum of
// squared offset deviations (the slope's variance is noise^2 / Sxx).
struct FittedLine {
  double Slope = 0;
  double Intercept = 0;
  double Misfit = 0;  // sum of squared residuals
  double Sxx = 0;
  bool Valid = false;
};

class PickSeries {
 public:
  // A pick before sorting: its offset and its record (index into times).
  struct Pick {
    double Offset;
    std::size_t Record;
  };

  // Sorts [first, last) by offset and takes their times; times[Record]
  // must exist for each.
  void Load(const Pick* first, const Pick* last, const std::vector<double>& times);

  std::size_t Size() const { return offset_.size(); }
  double Offset(std::size_t p) const { return offset_[p]; }
  double Time(std::size_t p) const { return time_[p]; }
  std::size_t Record(std::size_t p) const { return sorted_[p].Record; }
  const Pick& SortedPick(std::size_t p) const { return sorted_[p]; }
  // A break before pick k (0 < k < Size) does not separate equal offsets.
  bool Breakable(std::size_t k) const { return offset_[k - 1] < offset_[k]; }
  // Squared deviation of all times from their mean: the scale of every misfit.
  double TotalSquares() const;

  // Slope, Sxx and misfit of the line through picks [a, b) (no intercept);
  // not valid when all their offsets are equal.
  FittedLine Shape(std::size_t a, std::size_t b) const;
  // The same with its intercept.
  FittedLine Fit(std::size_t a, std::size_t b) const;

 private:
  void SortByOffset(const Pick* first, const Pick* last);

  std::vector<Pick> sorted_;
  std::vector<std::size_t> binStart_;
  std::vector<double> offset_, time_;
  std::vector<double> x_, t_, xx_, xt_, tt_;
  double meanX_ = 0, meanT_ = 0;
};

}  // namespace stratovel
