#include "survey/layer_assignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

struct Point {
  double offset;
  double time;
  std::size_t record;
};

// Sums over a prefix of the points, centred on the sector's means so that
// the differences of sums keep their precision.
struct Sums {
  double x = 0, t = 0, xx = 0, xt = 0, tt = 0;
};

struct Line {
  double slope = 0;
  double intercept = 0;
  double misfit = 0;  // sum of squared residuals
  bool valid = false;
};

class SegmentFitter {
 public:
  explicit SegmentFitter(const std::vector<Point>& points) : prefix_(points.size() + 1) {
    for (const Point& p : points) {
      meanX_ += p.offset;
      meanT_ += p.time;
    }
    meanX_ /= static_cast<double>(points.size());
    meanT_ /= static_cast<double>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double x = points[i].offset - meanX_;
      const double t = points[i].time - meanT_;
      Sums next = prefix_[i];
      next.x += x;
      next.t += t;
      next.xx += x * x;
      next.xt += x * t;
      next.tt += t * t;
      prefix_[i + 1] = next;
    }
  }

  // Least-squares line through points [a, b); not valid when all offsets
  // are equal.
  Line Fit(std::size_t a, std::size_t b) const {
    const Sums& hi = prefix_[b];
    const Sums& lo = prefix_[a];
    const double n = static_cast<double>(b - a);
    const double sx = hi.x - lo.x, st = hi.t - lo.t;
    const double sxx = (hi.xx - lo.xx) - sx * sx / n;
    const double sxt = (hi.xt - lo.xt) - sx * st / n;
    const double stt = (hi.tt - lo.tt) - st * st / n;
    Line line;
    if (!(sxx > 0)) return line;
    line.slope = sxt / sxx;
    line.misfit = std::max(0.0, stt - line.slope * sxt);
    // Intercept back in the original offsets and times.
    line.intercept = meanT_ + st / n - line.slope * (meanX_ + sx / n);
    line.valid = true;
    return line;
  }

 private:
  std::vector<Sums> prefix_;
  double meanX_ = 0, meanT_ = 0;
};

// Breakpoints [0, b1, (b2,) m] of the best admissible fit, or nothing.
std::optional<std::vector<std::size_t>> BestBreakpoints(const std::vector<Point>& points,
                                                        int layers, std::size_t minPicks) {
  const std::size_t m = points.size();
  const auto segments = static_cast<std::size_t>(layers);
  if (m < segments * minPicks) return std::nullopt;
  const SegmentFitter fitter(points);
  auto breakable = [&](std::size_t k) { return points[k - 1].offset < points[k].offset; };

  double best = std::numeric_limits<double>::infinity();
  std::vector<std::size_t> bestBreaks;
  if (layers == 2) {
    for (std::size_t k = minPicks; k + minPicks <= m; ++k) {
      if (!breakable(k)) continue;
      const Line near = fitter.Fit(0, k), far = fitter.Fit(k, m);
      if (!near.valid || !far.valid || !(far.slope > 0) || !(near.slope > far.slope)) continue;
      const double misfit = near.misfit + far.misfit;
      if (misfit < best) {
        best = misfit;
        bestBreaks = {0, k, m};
      }
    }
  } else {
    // The last segment depends on its start only: fitted once per start.
    std::vector<Line> last(m + 1);
    for (std::size_t j = 2 * minPicks; j + minPicks <= m; ++j) last[j] = fitter.Fit(j, m);
    for (std::size_t i = minPicks; i + 2 * minPicks <= m; ++i) {
      if (!breakable(i)) continue;
      const Line first = fitter.Fit(0, i);
      if (!first.valid || !(first.slope > 0)) continue;
      for (std::size_t j = i + minPicks; j + minPicks <= m; ++j) {
        const Line& third = last[j];
        if (!breakable(j) || !third.valid || !(third.slope > 0)) continue;
        if (first.misfit + third.misfit >= best) continue;
        const Line second = fitter.Fit(i, j);
        if (!second.valid || !(first.slope > second.slope) || !(second.slope > third.slope))
          continue;
        const double misfit = first.misfit + second.misfit + third.misfit;
        if (misfit < best) {
          best = misfit;
          bestBreaks = {0, i, j, m};
        }
      }
    }
  }
  if (bestBreaks.empty()) return std::nullopt;
  return bestBreaks;
}

double Crossover(const std::vector<Point>& points, const SegmentFitter& fitter,
                 const std::vector<std::size_t>& breaks, std::size_t k) {
  const Line near = fitter.Fit(breaks[k], breaks[k + 1]);
  const Line far = fitter.Fit(breaks[k + 1], breaks[k + 2]);
  const double meet = (far.intercept - near.intercept) / (near.slope - far.slope);
  const double low = points[breaks[k + 1] - 1].offset;
  const double high = points[breaks[k + 1]].offset;
  return std::clamp(meet, low, high);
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

}  // namespace

std::vector<int> AssignLayers(const Survey& survey, const LayerAssignmentOptions& options,
                              LayerAssignmentReport* report) {
  LayerAssignmentReport local;
  LayerAssignmentReport& out = report ? *report : local;
  out = LayerAssignmentReport{};
  const std::size_t records = survey.TimeData.size();
  const int layers = options.Layers;
  const auto minPicks = static_cast<std::size_t>(std::max(2, options.MinPicksPerSegment));
  const int sectors = std::max(2, options.Sectors);

  std::vector<int> assigned(records, 1);
  // Bucket the picks by (source, sector), zero offsets aside.
  std::vector<std::size_t> bucketOf(records, 0);
  const std::size_t buckets = survey.SourceXY.size() * static_cast<std::size_t>(sectors) + 1;
  const std::size_t zeroBucket = buckets - 1;
  std::vector<double> offsets(records);
  std::vector<std::size_t> start(buckets + 1, 0);
  for (std::size_t i = 0; i < records; ++i) {
    const auto source = static_cast<std::size_t>(survey.TimeData[i].Source);
    const double dx = survey.ReceiverXY[i].X - survey.SourceXY[source].X;
    const double dy = survey.ReceiverXY[i].Y - survey.SourceXY[source].Y;
    offsets[i] = std::hypot(dx, dy);
    bucketOf[i] = offsets[i] == 0.0 ? zeroBucket
                                    : source * static_cast<std::size_t>(sectors) +
                                          static_cast<std::size_t>(SectorOf(dx, dy, sectors));
    ++start[bucketOf[i] + 1];
  }
  for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::vector<std::size_t> members(records);
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < records; ++i) members[next[bucketOf[i]]++] = i;
  }
  out.ZeroOffsetPicks = static_cast<int>(start[buckets] - start[zeroBucket]);

  std::vector<std::vector<double>> crossovers(static_cast<std::size_t>(layers - 1));
  std::vector<std::vector<Point>> unfitted;
  std::vector<Point> points;
  for (std::size_t b = 0; b < zeroBucket; ++b) {
    if (start[b] == start[b + 1]) continue;
    points.clear();
    for (std::size_t k = start[b]; k < start[b + 1]; ++k) {
      const std::size_t i = members[k];
      points.push_back({offsets[i], survey.RawTime[i], i});
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& c) { return a.offset < c.offset; });
    const auto breaks = BestBreakpoints(points, layers, minPicks);
    if (!breaks) {
      unfitted.push_back(points);
      continue;
    }
    ++out.FittedSectors;
    const SegmentFitter fitter(points);
    for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(layers); ++k)
      crossovers[k].push_back(Crossover(points, fitter, *breaks, k));
    for (std::size_t segment = 0; segment + 1 < breaks->size(); ++segment)
      for (std::size_t p = (*breaks)[segment]; p < (*breaks)[segment + 1]; ++p)
        assigned[points[p].record] = static_cast<int>(segment) + 1;
  }

  if (out.FittedSectors == 0) {
    for (std::size_t i = 0; i < records; ++i) assigned[i] = survey.TimeData[i].Layer;
    return assigned;
  }
  for (std::size_t k = 0; k < crossovers.size(); ++k) {
    double median = Median(crossovers[k]);
    if (k > 0) median = std::max(median, out.MedianCrossovers.back());
    out.MedianCrossovers.push_back(median);
  }
  out.MedianSectors = static_cast<int>(unfitted.size());
  for (const std::vector<Point>& sector : unfitted)
    for (const Point& p : sector)
      assigned[p.record] =
          1 + static_cast<int>(std::upper_bound(out.MedianCrossovers.begin(),
                                                out.MedianCrossovers.end(), p.offset) -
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
