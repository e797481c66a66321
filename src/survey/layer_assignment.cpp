#include "survey/layer_assignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <thread>

#include "common/parallel_for.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Line {
  double slope = 0;
  double intercept = 0;
  double misfit = 0;  // sum of squared residuals
  bool valid = false;
};

// The picks of one sector sorted by offset (equal offsets in record order),
// with prefix sums centred on the sector's means so that differences of
// sums keep their precision. Its storage is kept from sector to sector.
class Sector {
 public:
  // A pick of the sector before sorting.
  struct Pick {
    double offset;
    std::size_t record;
  };

  // Sorts the picks and takes their times. The picks are left as they were.
  void Load(const Pick* first, const Pick* last, const std::vector<double>& times) {
    SortByOffset(first, last);
    const std::size_t m = sorted_.size();
    offset_.resize(m);
    time_.resize(m);
    meanX_ = meanT_ = 0;
    for (std::size_t p = 0; p < m; ++p) {
      offset_[p] = sorted_[p].offset;
      time_[p] = times[sorted_[p].record];
      meanX_ += offset_[p];
      meanT_ += time_[p];
    }
    meanX_ /= static_cast<double>(m);
    meanT_ /= static_cast<double>(m);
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

  std::size_t Size() const { return offset_.size(); }
  double Offset(std::size_t p) const { return offset_[p]; }
  std::size_t Record(std::size_t p) const { return sorted_[p].record; }
  // No breakpoint between equal offsets.
  bool Breakable(std::size_t k) const { return offset_[k - 1] < offset_[k]; }
  // Squared deviation of all times from their mean: the scale of every misfit.
  double TotalSquares() const { return tt_.back() - t_.back() * t_.back() / double(Size()); }

  // Slope and misfit of the least-squares line through points [a, b); not
  // valid when all offsets are equal (the sums would give a slope made of
  // rounding errors).
  Line Shape(std::size_t a, std::size_t b) const {
    const double n = static_cast<double>(b - a);
    const double sx = x_[b] - x_[a], st = t_[b] - t_[a];
    const double sxx = (xx_[b] - xx_[a]) - sx * sx / n;
    const double sxt = (xt_[b] - xt_[a]) - sx * st / n;
    const double stt = (tt_[b] - tt_[a]) - st * st / n;
    Line line;
    if (!(offset_[a] < offset_[b - 1]) || !(sxx > 0)) return line;
    line.slope = sxt / sxx;
    line.misfit = std::max(0.0, stt - line.slope * sxt);
    line.valid = true;
    return line;
  }

  // The whole line, with its intercept in the original offsets and times.
  Line Fit(std::size_t a, std::size_t b) const {
    Line line = Shape(a, b);
    if (!line.valid) return line;
    const double n = static_cast<double>(b - a);
    line.intercept = meanT_ + (t_[b] - t_[a]) / n - line.slope * (meanX_ + (x_[b] - x_[a]) / n);
    return line;
  }

 private:
  static bool Before(const Pick& a, const Pick& b) {
    return a.offset < b.offset || (a.offset == b.offset && a.record < b.record);
  }

  // Sorted by offset, equal offsets in record order: a counting sort into
  // as many bins of equal width as there are picks, each bin then sorted on
  // its own (most hold one pick or a few).
  void SortByOffset(const Pick* first, const Pick* last) {
    const auto m = static_cast<std::size_t>(last - first);
    sorted_.assign(first, last);
    if (m < 2) return;
    const auto range = std::minmax_element(
        first, last, [](const Pick& a, const Pick& b) { return a.offset < b.offset; });
    const double lowest = range.first->offset;
    const double scale = static_cast<double>(m) / (range.second->offset - lowest);
    if (!std::isfinite(scale)) {
      std::sort(sorted_.begin(), sorted_.end(), Before);
      return;
    }
    binStart_.assign(m + 1, 0);
    auto binOf = [&](const Pick& pick) {
      return std::min(m - 1, static_cast<std::size_t>((pick.offset - lowest) * scale));
    };
    for (const Pick* pick = first; pick != last; ++pick) ++binStart_[binOf(*pick) + 1];
    for (std::size_t b = 0; b < m; ++b) binStart_[b + 1] += binStart_[b];
    for (const Pick* pick = first; pick != last; ++pick) sorted_[binStart_[binOf(*pick)]++] = *pick;
    // binStart_[b] is now where bin b ends.
    std::size_t begin = 0;
    for (std::size_t b = 0; b < m; begin = binStart_[b++]) {
      const std::size_t end = binStart_[b];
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

  std::vector<Pick> sorted_;
  std::vector<std::size_t> binStart_;
  std::vector<double> offset_, time_;
  std::vector<double> x_, t_, xx_, xt_, tt_;
  double meanX_ = 0, meanT_ = 0;
};

// The best admissible breakpoints of a sector; among fits of equal misfit
// the one with the nearest breakpoints wins.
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

Breaks BestTwoSegments(const Sector& s, std::size_t minPicks) {
  Breaks best;
  const std::size_t m = s.Size();
  for (std::size_t k = minPicks; k + minPicks <= m; ++k) {
    if (!s.Breakable(k)) continue;
    const Line near = s.Shape(0, k), far = s.Shape(k, m);
    if (!near.valid || !far.valid || !(far.slope > 0) || !(near.slope > far.slope)) continue;
    best.Offer(near.misfit + far.misfit, k, 0);
  }
  return best;
}

// Per-sector work arrays for three segments, kept from sector to sector.
struct ThreeSegmentWork {
  std::vector<Line> head, tail;         // lines through points [0, k) and [k, m)
  std::vector<double> lastMisfit;       // +inf where no last segment can start
  std::vector<double> lastMisfitSoFar;  // running minimum of lastMisfit
};

// Every admissible pair (i, j) of breakpoints is a candidate; the search
// skips only pairs that provably fit worse than the best one found. Least
// squares misfits only grow as a segment takes more points (the first
// segment with i, the middle one with j for a fixed i), up to rounding far
// below `slack`; and no segment's misfit is negative. A first guess from
// splitting each part of the best two-segment fit again makes the bounds
// bite early.
Breaks BestThreeSegments(const Sector& s, std::size_t minPicks, ThreeSegmentWork& w) {
  Breaks best;
  const std::size_t m = s.Size();
  w.head.assign(m + 1, Line{});
  w.tail.assign(m + 1, Line{});
  for (std::size_t k = minPicks; k + minPicks <= m; ++k) {
    if (!s.Breakable(k)) continue;
    w.head[k] = s.Shape(0, k);
    w.tail[k] = s.Shape(k, m);
  }
  auto firstUsable = [&](std::size_t i) {
    return i + 2 * minPicks <= m && w.head[i].valid && w.head[i].slope > 0;
  };
  auto lastUsable = [&](std::size_t j) {
    return j >= 2 * minPicks && w.tail[j].valid && w.tail[j].slope > 0;
  };
  w.lastMisfit.assign(m + 1, kInfinity);
  w.lastMisfitSoFar.assign(m + 1, kInfinity);
  double soFar = kInfinity;
  for (std::size_t j = 2 * minPicks; j + minPicks <= m; ++j) {
    if (lastUsable(j)) w.lastMisfit[j] = w.tail[j].misfit;
    soFar = std::min(soFar, w.lastMisfit[j]);
    w.lastMisfitSoFar[j] = soFar;
  }

  auto consider = [&](std::size_t i, std::size_t j) {
    if (!firstUsable(i) || !lastUsable(j)) return;
    const Line& first = w.head[i];
    const Line& last = w.tail[j];
    const Line middle = s.Shape(i, j);
    if (!middle.valid || !(first.slope > middle.slope) || !(middle.slope > last.slope)) return;
    best.Offer(first.misfit + middle.misfit + last.misfit, i, j);
  };
  {
    std::size_t split = 0;
    double splitMisfit = kInfinity;
    for (std::size_t k = minPicks; k + minPicks <= m; ++k) {
      const double misfit = w.head[k].misfit + w.tail[k].misfit;
      if (w.head[k].valid && w.tail[k].valid && misfit < splitMisfit) {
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
    const Line& first = w.head[i];
    if (first.misfit > best.misfit + slack) break;
    // Last segments that alone with the first one already fit worse are
    // skipped: the running minimum finds the first that may not.
    const std::size_t lo = i + minPicks, hi = m - minPicks;
    std::size_t a = lo, b = hi + 1;
    while (a < b) {
      const std::size_t mid = a + (b - a) / 2;
      if (first.misfit + w.lastMisfitSoFar[mid] <= best.misfit)
        b = mid;
      else
        a = mid + 1;
    }
    for (std::size_t j = a; j <= hi; ++j) {
      if (w.lastMisfit[j] == kInfinity || first.misfit + w.lastMisfit[j] > best.misfit) continue;
      const Line& last = w.tail[j];
      const Line middle = s.Shape(i, j);
      if (first.misfit + middle.misfit > best.misfit + slack) break;
      if (!middle.valid || !(first.slope > middle.slope) || !(middle.slope > last.slope)) continue;
      best.Offer(first.misfit + middle.misfit + last.misfit, i, j);
    }
  }
  return best;
}

double Crossover(const Sector& s, std::size_t from, std::size_t at, std::size_t to) {
  const Line near = s.Fit(from, at);
  const Line far = s.Fit(at, to);
  const double meet = (far.intercept - near.intercept) / (near.slope - far.slope);
  return std::clamp(meet, s.Offset(at - 1), s.Offset(at));
}

double Median(std::vector<double> values) {
  const std::size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half),
                   values.end());
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  return 0.5 * (lower + upper);
}

int SectorOf(double dx, double dy, int sectors) {
  // Sector 0 is centred on the -x direction, so that +x and -x (the two
  // sides of a profile along x) are whole sectors for any even count.
  const double width = 2.0 * std::numbers::pi / sectors;
  const double angle = std::atan2(dy, dx) + std::numbers::pi + 0.5 * width;
  const int sector = static_cast<int>(std::floor(angle / width));
  return sector % sectors;
}

// hypot(dx, dy), several times faster; std::hypot itself only where the
// squares could leave the range of double.
double Distance(double dx, double dy) {
  const double distance = std::sqrt(dx * dx + dy * dy);
  return distance > 1e-150 && distance < 1e150 ? distance : std::hypot(dx, dy);
}

// atan2(dy, dx) within 1.2e-5 rad, from the odd polynomial of Abramowitz
// and Stegun 4.4.49 for the arc tangent on [0, 1].
double RoughAngle(double dx, double dy) {
  const double ax = std::abs(dx), ay = std::abs(dy);
  const double z = std::min(ax, ay) / std::max(ax, ay);
  const double z2 = z * z;
  double angle =
      z * (0.9998660 + z2 * (-0.3302995 + z2 * (0.1801410 + z2 * (-0.0851330 + z2 * 0.0208351))));
  if (ay > ax) angle = 0.5 * std::numbers::pi - angle;
  if (dx < 0) angle = std::numbers::pi - angle;
  return dy < 0 ? -angle : angle;
}

// SectorOf for a non-zero offset, by the rough angle where that lies well
// inside a sector and by SectorOf itself near a sector's edge (which keeps
// the choice at an edge exactly SectorOf's).
class QuickSectors {
 public:
  explicit QuickSectors(int sectors)
      : sectors_(sectors), width_(2.0 * std::numbers::pi / sectors), perWidth_(1.0 / width_) {}

  int Of(double dx, double dy) const {
    // Positive: the rough angle is at least -pi - 1.2e-5.
    const double position = (RoughAngle(dx, dy) + std::numbers::pi + 0.5 * width_) * perWidth_;
    const double whole = static_cast<double>(static_cast<int>(position));
    const double fraction = position - whole;
    // 1e-3 rad is far beyond the rough angle's error.
    if (std::min(fraction, 1 - fraction) * width_ < 1e-3) return SectorOf(dx, dy, sectors_);
    const int sector = static_cast<int>(whole);
    return sector < sectors_ ? sector : sector - sectors_;
  }

 private:
  int sectors_;
  double width_, perWidth_;
};

// Below this many picks a single thread does all the work.
constexpr std::size_t kPicksPerThread = 50000;

std::size_t PartsFor(std::size_t records) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(records / kPicksPerThread, 1, std::min<std::size_t>(cores, 16));
}

// What one thread found in its share of the shots.
struct PartResult {
  int fitted = 0;
  int unfittedSectors = 0;
  int zeroOffsets = 0;
  std::vector<std::vector<double>> crossovers;  // per crossover
  std::vector<Sector::Pick> unfitted;           // picks of the sectors that were not fitted
};

}  // namespace

std::vector<int> AssignLayers(const Survey& survey, const LayerAssignmentOptions& options,
                              LayerAssignmentReport* report) {
  LayerAssignmentReport local;
  LayerAssignmentReport& out = report ? *report : local;
  out = LayerAssignmentReport{};
  const std::size_t records = survey.TimeData.size();
  const int layers = std::clamp(options.Layers, 2, 3);
  const auto segments = static_cast<std::size_t>(layers);
  const auto minPicks = static_cast<std::size_t>(std::max(2, options.MinPicksPerSegment));
  const int sectors = std::max(2, options.Sectors);
  const auto sectorCount = static_cast<std::size_t>(sectors);

  // The records of each source, in record order: bySource[k] for k in
  // [sourceStart[s], sourceStart[s + 1]), or k itself when the records come
  // grouped by source in source order already (as a travel-time file has
  // them).
  const std::size_t sources = survey.SourceXY.size();
  std::vector<std::size_t> sourceStart(sources + 1, 0);
  bool grouped = true;
  for (std::size_t i = 0; i < records; ++i) {
    const auto source = static_cast<std::size_t>(survey.TimeData[i].Source);
    ++sourceStart[source + 1];
    grouped = grouped && (i == 0 || survey.TimeData[i - 1].Source <= survey.TimeData[i].Source);
  }
  for (std::size_t s = 0; s < sources; ++s) sourceStart[s + 1] += sourceStart[s];
  std::vector<std::size_t> bySource;
  if (!grouped) {
    bySource.resize(records);
    std::vector<std::size_t> next(sourceStart.begin(), sourceStart.end() - 1);
    for (std::size_t i = 0; i < records; ++i)
      bySource[next[static_cast<std::size_t>(survey.TimeData[i].Source)]++] = i;
  }

  // Each thread takes a run of whole shots holding about its share of the
  // picks; a fitted sector writes the layers of its own picks only.
  std::vector<int> assigned(records, 1);
  const std::size_t parts =
      options.Threads > 0 ? static_cast<std::size_t>(options.Threads) : PartsFor(records);
  std::vector<std::size_t> firstSource(parts + 1, sources);
  for (std::size_t part = 0; part < parts; ++part)
    firstSource[part] = static_cast<std::size_t>(
        std::lower_bound(sourceStart.begin(), sourceStart.end() - 1, records * part / parts) -
        sourceStart.begin());
  std::vector<PartResult> results(parts);
  auto fitPart = [&](std::size_t part) {
    PartResult& result = results[part];
    result.crossovers.resize(segments - 1);
    std::vector<Sector::Pick> shot, bySector;
    std::vector<int> sectorOf;
    std::vector<std::size_t> sectorStart(sectorCount + 1), next(sectorCount);
    Sector sector;
    ThreeSegmentWork work;
    const QuickSectors quick(sectors);
    for (std::size_t source = firstSource[part]; source < firstSource[part + 1]; ++source) {
      // The shot's picks by sector, each sector in record order; zero
      // offsets stay direct waves.
      shot.clear();
      sectorOf.clear();
      std::fill(sectorStart.begin(), sectorStart.end(), 0);
      const TCoord at = survey.SourceXY[source];
      for (std::size_t k = sourceStart[source]; k < sourceStart[source + 1]; ++k) {
        const std::size_t i = grouped ? k : bySource[k];
        const double dx = survey.ReceiverXY[i].X - at.X;
        const double dy = survey.ReceiverXY[i].Y - at.Y;
        const double offset = Distance(dx, dy);
        if (offset == 0.0) {
          ++result.zeroOffsets;
          continue;
        }
        shot.push_back({offset, i});
        sectorOf.push_back(quick.Of(dx, dy));
        ++sectorStart[static_cast<std::size_t>(sectorOf.back()) + 1];
      }
      for (std::size_t c = 0; c < sectorCount; ++c) sectorStart[c + 1] += sectorStart[c];
      bySector.resize(shot.size());
      std::copy(sectorStart.begin(), sectorStart.end() - 1, next.begin());
      for (std::size_t k = 0; k < shot.size(); ++k)
        bySector[next[static_cast<std::size_t>(sectorOf[k])]++] = shot[k];
      for (std::size_t c = 0; c < sectorCount; ++c) {
        const Sector::Pick* first = bySector.data() + sectorStart[c];
        const Sector::Pick* last = bySector.data() + sectorStart[c + 1];
        const auto m = static_cast<std::size_t>(last - first);
        if (m == 0) continue;
        Breaks breaks;
        if (m >= segments * minPicks) {
          sector.Load(first, last, survey.RawTime);
          breaks = layers == 2 ? BestTwoSegments(sector, minPicks)
                               : BestThreeSegments(sector, minPicks, work);
        }
        if (!breaks.Found()) {
          ++result.unfittedSectors;
          result.unfitted.insert(result.unfitted.end(), first, last);
          continue;
        }
        ++result.fitted;
        const std::array<std::size_t, 4> bounds =
            segments == 2 ? std::array<std::size_t, 4>{0, breaks.first, m, m}
                          : std::array<std::size_t, 4>{0, breaks.first, breaks.second, m};
        for (std::size_t k = 0; k + 1 < segments; ++k)
          result.crossovers[k].push_back(
              Crossover(sector, bounds[k], bounds[k + 1], bounds[k + 2]));
        for (std::size_t segment = 0; segment < segments; ++segment)
          for (std::size_t p = bounds[segment]; p < bounds[segment + 1]; ++p)
            assigned[sector.Record(p)] = static_cast<int>(segment) + 1;
      }
    }
  };
  ParallelFor(static_cast<std::int64_t>(parts), 1, [&](std::int64_t begin, std::int64_t end) {
    for (auto part = begin; part < end; ++part) fitPart(static_cast<std::size_t>(part));
  });

  std::vector<std::vector<double>> crossovers(segments - 1);
  for (const PartResult& result : results) {
    out.FittedSectors += result.fitted;
    out.MedianSectors += result.unfittedSectors;
    out.ZeroOffsetPicks += result.zeroOffsets;
    for (std::size_t k = 0; k < crossovers.size(); ++k)
      crossovers[k].insert(crossovers[k].end(), result.crossovers[k].begin(),
                           result.crossovers[k].end());
  }
  if (out.FittedSectors == 0) {
    out.MedianSectors = 0;
    for (std::size_t i = 0; i < records; ++i) assigned[i] = survey.TimeData[i].Layer;
    return assigned;
  }
  for (std::size_t k = 0; k < crossovers.size(); ++k) {
    double median = Median(crossovers[k]);
    if (k > 0) median = std::max(median, out.MedianCrossovers.back());
    out.MedianCrossovers.push_back(median);
  }
  for (const PartResult& result : results)
    for (const Sector::Pick& pick : result.unfitted)
      assigned[pick.record] =
          1 + static_cast<int>(std::upper_bound(out.MedianCrossovers.begin(),
                                                out.MedianCrossovers.end(), pick.offset) -
                               out.MedianCrossovers.begin());
  return assigned;
}

Survey WithLayers(const Survey& survey, const std::vector<int>& layers) {
  Survey changed = survey;
  for (std::size_t i = 0; i < changed.TimeData.size(); ++i)
    changed.TimeData[i].LayerAsRead = layers[i];
  DeriveSurveyGeometry(changed, survey.InputPath);
  return changed;
}

}  // namespace stratovel
