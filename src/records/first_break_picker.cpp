#include "records/first_break_picker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace stratovel {
namespace {

// A first break is the first rise of the energy ratio to this fraction of
// its largest value in the searched window.
constexpr double kFirstRiseLevel = 0.5;
// The criterion of the refinement looks this many energy windows before
// and after the energy pick.
constexpr std::size_t kAicWindowsBefore = 2;
constexpr std::size_t kAicWindowsAfter = 1;
// The noise a rise is measured against: this many energy windows before it.
constexpr std::size_t kNoiseWindows = 4;
// Neighbours' onsets are compared over this fraction of an energy window
// before the pick and this many windows after it, and count as alike above
// this correlation.
constexpr std::ptrdiff_t kAlignBeforeFraction = 2;
constexpr std::ptrdiff_t kAlignWindowsAfter = 2;
constexpr double kAlikeCorrelation = 0.5;
constexpr int kAlignPasses = 8;
// The onset of the main lobe (see MainLobeOnset): the trace as seen is
// smoothed over this long; a swing counts once it exceeds kTurnFraction of
// the range of the searched samples; the main lobe is the first swing of at
// least kMainLobeFraction of the largest; its onset is where it has left
// its start level by kOnsetFraction of its swing.
constexpr double kSmoothingMs = 0.5;
constexpr double kTurnFraction = 0.1;
constexpr double kMainLobeFraction = 0.5;
constexpr double kOnsetFraction = 0.02;
constexpr double kNoiseBand = 3.0;
constexpr std::size_t kOnsetWindowsBefore = 4;  // searched from a quarter window before
// An onset ahead of a pick (see TakeOvertakingArrivals) is sought from
// RepickWindowMs to kLeadLeastMs before it and is clear where the signal
// from it up to the pick is kClearOnset times (rms) the noise before it; a
// run of at least kOvertakingRun such traces whose lead grows outward by at
// least kOvertakingLeadMs is a faster arrival overtaking the one picked.
constexpr double kLeadLeastMs = 1.0;
constexpr double kClearOnset = 2.0;
constexpr std::size_t kOvertakingRun = 3;
constexpr double kOvertakingLeadMs = 1.0;

// One trace as the picker sees it: the filtered samples and running sums of
// them and of their squares, so that any window's mean and power cost O(1).
struct WorkTrace {
  std::vector<double> Sum;    // Sum[k] = x[0] + ... + x[k-1]
  std::vector<double> Power;  // the same of x^2
  // The recorded trace, less its mean, unfiltered but for a running mean
  // over kSmoothingMs: the main lobe of an arrival as a person sees it.
  std::vector<float> Seen;
  std::size_t SmoothingHalf =
      0;               // Seen[i] is the mean of x[i - SmoothingHalf .. i + SmoothingHalf]
  double Floor = 0.0;  // power added to every window: no ratio of two zeros
  double DelayMs = 0.0;
  double IntervalMs = 1.0;
  double SignedOffset = 0.0;
  std::size_t End = 0;  // samples searched: [0, End)
  bool Usable = false;

  std::size_t Count() const { return Sum.empty() ? 0 : Sum.size() - 1; }
  double MeanPower(std::size_t from, std::size_t to) const {  // [from, to), to > from
    return (Power[to] - Power[from]) / static_cast<double>(to - from);
  }
  double TimeOf(double index) const { return DelayMs + index * IntervalMs; }
  double IndexOf(double timeMs) const { return (timeMs - DelayMs) / IntervalMs; }
};

// Causal second-order Butterworth high-pass (bilinear transform).
void HighPass(std::vector<double>& x, double cornerHz, double intervalMs) {
  const double fs = 1000.0 / intervalMs;
  if (cornerHz <= 0.0 || cornerHz >= 0.45 * fs) return;
  const double k = std::tan(std::numbers::pi * cornerHz / fs);
  const double q = std::numbers::sqrt2 / 2.0;
  const double norm = 1.0 / (1.0 + k / q + k * k);
  const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
  const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double& v : x) {
    const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = y;
  }
}

WorkTrace Prepare(const RecordTrace& trace, const Settings& s) {
  WorkTrace w;
  const std::size_t n = trace.Samples.size();
  w.DelayMs = trace.DelayMs;
  w.IntervalMs = trace.SampleIntervalMs > 0.0 ? trace.SampleIntervalMs : 1.0;
  w.SignedOffset = trace.SignedOffset();
  if (n < 8) return w;
  std::vector<double> x(trace.Samples.begin(), trace.Samples.end());
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(n);
  for (double& v : x) v -= mean;
  {
    const auto half = static_cast<std::size_t>(std::lround(0.5 * kSmoothingMs / w.IntervalMs));
    w.SmoothingHalf = half;
    w.Seen.resize(n);
    double sum = 0.0;
    std::size_t from = 0, to = 0;  // the running window [from, to)
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t wantTo = std::min(n, i + half + 1), wantFrom = i > half ? i - half : 0;
      for (; to < wantTo; ++to) sum += std::isfinite(x[to]) ? x[to] : 0.0;
      for (; from < wantFrom; ++from) sum -= std::isfinite(x[from]) ? x[from] : 0.0;
      w.Seen[i] = static_cast<float>(sum / static_cast<double>(to - from));
    }
  }
  HighPass(x, s.PickHighPassHz, w.IntervalMs);
  w.Sum.assign(n + 1, 0.0);
  w.Power.assign(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) x[i] = 0.0;
    w.Sum[i + 1] = w.Sum[i] + x[i];
    w.Power[i + 1] = w.Power[i] + x[i] * x[i];
  }

  const double total = w.Power[n] / static_cast<double>(n);
  if (!(total > 0.0) || !std::isfinite(total)) return w;
  w.Floor = 1e-6 * total;
  w.End = n;
  if (s.PickSearchEndMs > 0.0)
    w.End = static_cast<std::size_t>(
        std::clamp(std::ceil(w.IndexOf(s.PickSearchEndMs)), 0.0, static_cast<double>(n)));
  w.Usable = w.End >= 4;
  return w;
}

std::size_t WindowSamples(const WorkTrace& w, double ms) {
  return std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(ms / w.IntervalMs)));
}

// Mean power of the window after k over that of the kNoiseWindows windows
// before it: a first break stands out against the noise ahead of it, while
// a later event's rise is measured against the arrivals before it.
double EnergyRatio(const WorkTrace& w, std::size_t k, std::size_t window) {
  const std::size_t n = w.Count();
  const std::size_t after = std::min(n, k + window);
  if (after <= k || k == 0) return 0.0;
  const std::size_t from = k > kNoiseWindows * window ? k - kNoiseWindows * window : 0;
  return (w.MeanPower(k, after) + w.Floor) / (w.MeanPower(from, k) + w.Floor);
}

// The first sample in [from, to) whose energy ratio reaches kFirstRiseLevel of
// the largest one there (a first break is the first rise, not the
// strongest), or nothing.
std::optional<std::size_t> EnergyPick(const WorkTrace& w, std::size_t window, std::size_t from,
                                      std::size_t to) {
  from = std::max<std::size_t>(from, 1);
  to = std::min(to, w.End);
  if (from >= to) return std::nullopt;
  std::vector<double> ratio(to - from);
  double largest = 0.0;
  for (std::size_t k = from; k < to; ++k) {
    ratio[k - from] = EnergyRatio(w, k, window);
    largest = std::max(largest, ratio[k - from]);
  }
  if (!(largest > 0.0)) return std::nullopt;
  for (std::size_t k = from; k < to; ++k) {
    if (ratio[k - from] < kFirstRiseLevel * largest) continue;
    // the top of the first rise that reaches the level
    while (k + 1 < to && ratio[k + 1 - from] >= ratio[k - from]) ++k;
    return k;
  }
  return std::nullopt;
}

struct Refined {
  double Index;
  double HalfWidth;  // samples
};

// The Akaike criterion of splitting [a, b) at k into two stationary parts,
// minimised over k; the half-width of the times within 1 of the minimum.
Refined AicSplit(const WorkTrace& w, std::size_t a, std::size_t b, std::size_t around) {
  if (b < a + 6) return {static_cast<double>(around), 1.0};
  const auto variance = [&](std::size_t from, std::size_t to) {
    const double len = static_cast<double>(to - from);
    const double mean = (w.Sum[to] - w.Sum[from]) / len;
    return std::max((w.Power[to] - w.Power[from]) / len - mean * mean, 0.0) + w.Floor;
  };
  std::vector<double> aic;
  aic.reserve(b - a);
  double best = INFINITY;
  std::size_t bestK = around;
  for (std::size_t k = a + 2; k + 2 < b; ++k) {
    const double value = static_cast<double>(k - a) * std::log(variance(a, k)) +
                         static_cast<double>(b - k) * std::log(variance(k, b));
    aic.push_back(value);
    if (value < best) {
      best = value;
      bestK = k;
    }
  }
  std::size_t lo = bestK, hi = bestK;
  while (lo > a + 2 && aic[lo - 1 - (a + 2)] <= best + 1.0) --lo;
  while (hi + 3 < b && aic[hi + 1 - (a + 2)] <= best + 1.0) ++hi;
  return {static_cast<double>(bestK), std::max(1.0, 0.5 * static_cast<double>(hi - lo))};
}

Refined AicRefine(const WorkTrace& w, std::size_t around, std::size_t window) {
  const std::size_t a =
      around > kAicWindowsBefore * window ? around - kAicWindowsBefore * window : 0;
  const std::size_t b = std::min(w.Count(), around + kAicWindowsAfter * window);
  return AicSplit(w, a, b, around);
}

// The onset of the main lobe near sample `around`, a sample index: in
// [around - window / kOnsetWindowsBefore, around + window) the trace as
// seen is cut into swings between turning points (a reversal counts beyond
// kTurnFraction of the samples' range); the main lobe is the first swing of
// at least kMainLobeFraction of the largest, so that a weak, quick wiggle
// ahead of the arrival is passed over; its onset is the last sample before
// the lobe's extreme that lies within the larger of kOnsetFraction of its
// swing and kNoiseBand noise deviations of its lowest level (its highest,
// for a falling lobe). Nothing where the samples are flat.
std::optional<double> MainLobeOnset(const WorkTrace& w, std::size_t around, std::size_t window) {
  const std::size_t n = w.Seen.size();
  const std::size_t before = window / kOnsetWindowsBefore;
  const std::size_t lo = around > before ? around - before : 0;
  const std::size_t hi = std::min(n, around + window);
  if (hi < lo + 4) return std::nullopt;
  const auto [least, most] = std::minmax_element(w.Seen.begin() + static_cast<long>(lo),
                                                 w.Seen.begin() + static_cast<long>(hi));
  const double range = static_cast<double>(*most) - static_cast<double>(*least);
  if (!(range > 0.0)) return std::nullopt;
  const double tolerance = kTurnFraction * range;
  const auto y = [&](std::size_t k) { return static_cast<double>(w.Seen[k]); };

  std::vector<std::size_t> turns{lo};
  int direction = 0;
  std::size_t extreme = lo;
  for (std::size_t k = lo + 1; k < hi; ++k) {
    if (direction == 0) {
      if (std::abs(y(k) - y(lo)) > tolerance) {
        direction = y(k) > y(lo) ? 1 : -1;
        extreme = k;
      }
    } else if (direction * (y(k) - y(extreme)) > 0.0) {
      extreme = k;
    } else if (direction * (y(extreme) - y(k)) > tolerance) {
      turns.push_back(extreme);
      direction = -direction;
      extreme = k;
    }
  }
  if (direction == 0) return std::nullopt;
  turns.push_back(extreme);

  double largest = 0.0;
  for (std::size_t i = 0; i + 1 < turns.size(); ++i)
    largest = std::max(largest, std::abs(y(turns[i + 1]) - y(turns[i])));
  std::size_t lobe = 0;
  while (std::abs(y(turns[lobe + 1]) - y(turns[lobe])) < kMainLobeFraction * largest) ++lobe;
  const std::size_t start = turns[lobe], end = turns[lobe + 1];
  const double sign = y(end) > y(start) ? 1.0 : -1.0;
  std::size_t lowest = end;
  for (std::size_t k = start; k <= end; ++k)
    if (sign * y(k) < sign * y(lowest)) lowest = k;
  const double base = sign * y(lowest);
  const double swing = sign * y(end) - base;
  // The lobe has begun where it stands out of both kOnsetFraction of its
  // swing and the noise of the window before its lowest level: kNoiseBand
  // standard deviations, taken from second differences over the smoothing
  // span (blind to the slow wander a lobe may start from; on white noise
  // their three terms are independent, so their variance is 6 times the
  // noise's).
  const std::size_t span = 2 * w.SmoothingHalf + 1;
  double curvature = 0.0;
  std::size_t count = 0;
  for (std::size_t k = std::max(lowest > window ? lowest - window : 0, span); k + span < lowest;
       ++k, ++count) {
    const double d2 = y(k + span) - 2.0 * y(k) + y(k - span);
    curvature += d2 * d2;
  }
  const double noise = count ? std::sqrt(curvature / static_cast<double>(count) / 6.0) : 0.0;
  const double level = std::max(kOnsetFraction * swing, kNoiseBand * noise);
  std::size_t onset = end;
  while (onset > start && sign * y(onset) - base > level) --onset;
  return static_cast<double>(onset);
}

// The picked traces on one side of the shot (side -1: negative offsets,
// 1: the others), nearest the shot first.
std::vector<std::size_t> PickedOutward(const std::vector<WorkTrace>& traces,
                                       const std::vector<std::optional<double>>& t, int side) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < traces.size(); ++i)
    if (t[i] && (traces[i].SignedOffset < 0 ? -1 : 1) == side) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::abs(traces[a].SignedOffset) < std::abs(traces[b].SignedOffset);
  });
  return order;
}

// Each trace's time predicted from its neighbours on the same side of the
// source: the median of the lines through pairs of the two nearest picked
// neighbours inward and outward (the shot itself does not take part: a
// trigger delay or a slow top layer would bend its line).
std::vector<std::optional<double>> TrendPrediction(const std::vector<WorkTrace>& traces,
                                                   const std::vector<std::optional<double>>& t) {
  std::vector<std::optional<double>> prediction(traces.size());
  for (int side : {-1, 1}) {
    const std::vector<std::size_t> order = PickedOutward(traces, t, side);
    for (std::size_t p = 0; p < order.size(); ++p) {
      std::vector<std::pair<double, double>> points;
      int inward = 0;
      for (std::size_t q = p; q > 0 && inward < 2; --q, ++inward)
        points.emplace_back(std::abs(traces[order[q - 1]].SignedOffset), *t[order[q - 1]]);
      for (std::size_t q = p + 1; q < order.size() && q <= p + 2; ++q)
        points.emplace_back(std::abs(traces[order[q]].SignedOffset), *t[order[q]]);
      const double x = std::abs(traces[order[p]].SignedOffset);
      std::vector<double> lines;
      for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
          const double dx = points[j].first - points[i].first;
          if (std::abs(dx) < 1e-9) continue;
          const double slope = (points[j].second - points[i].second) / dx;
          lines.push_back(points[i].second + slope * (x - points[i].first));
        }
      if (lines.size() < 2) continue;
      std::nth_element(lines.begin(), lines.begin() + static_cast<long>(lines.size() / 2),
                       lines.end());
      prediction[order[p]] = lines[lines.size() / 2];
    }
  }
  return prediction;
}

// The filtered sample k, from the running sums.
double Sample(const WorkTrace& w, std::ptrdiff_t k) {
  if (k < 0 || static_cast<std::size_t>(k) >= w.Count()) return 0.0;
  const auto u = static_cast<std::size_t>(k);
  return w.Sum[u + 1] - w.Sum[u];
}

// The shift (samples) of trace a's pick that lines its onset up with trace
// b's: the lag, within +-maxLag, of the largest normalised correlation of
// a's samples [pa - before + lag, pa + after + lag) with b's [pb - before,
// pb + after). Nothing where the two are not alike (correlation below
// kAlikeCorrelation) or where the largest lies at the edge of the lags.
std::optional<int> OnsetLag(const WorkTrace& a, std::ptrdiff_t pa, const WorkTrace& b,
                            std::ptrdiff_t pb, std::ptrdiff_t before, std::ptrdiff_t after,
                            int maxLag) {
  double bNorm = 0.0;
  for (std::ptrdiff_t k = -before; k < after; ++k) bNorm += Sample(b, pb + k) * Sample(b, pb + k);
  if (!(bNorm > 0.0)) return std::nullopt;
  double best = -2.0;
  int bestLag = 0;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double dot = 0.0, aNorm = 0.0;
    for (std::ptrdiff_t k = -before; k < after; ++k) {
      const double x = Sample(a, pa + lag + k);
      dot += x * Sample(b, pb + k);
      aNorm += x * x;
    }
    if (!(aNorm > 0.0)) continue;
    const double c = dot / std::sqrt(aNorm * bNorm);
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  if (best < kAlikeCorrelation || std::abs(bestLag) == maxLag) return std::nullopt;
  return bestLag;
}

// Lines the picks of each side up with those of their neighbours: each
// pick moves by the median of its lags to its (up to) two nearest picked
// neighbours inward and outward, by half of it per pass (two neighbours
// off by the same much would otherwise swap), until the picks hold still.
// Returns each trace's total shift, ms.
std::vector<double> AlignToNeighbours(const std::vector<WorkTrace>& traces,
                                      std::vector<std::optional<double>>& t, const Settings& s) {
  std::vector<double> moved(traces.size(), 0.0);
  if (!(s.PickAlignMaxShiftMs > 0.0)) return moved;
  for (int side : {-1, 1}) {
    const std::vector<std::size_t> order = PickedOutward(traces, t, side);
    for (int pass = 0; pass < kAlignPasses; ++pass) {
      std::vector<double> shift(order.size(), 0.0);
      bool any = false;
      for (std::size_t p = 0; p < order.size(); ++p) {
        const WorkTrace& a = traces[order[p]];
        const auto window = static_cast<std::ptrdiff_t>(WindowSamples(a, s.PickWindowMs));
        const int maxLag =
            std::max(1, static_cast<int>(std::lround(s.PickAlignMaxShiftMs / a.IntervalMs)));
        std::vector<int> lags;
        for (std::size_t q = (p >= 2 ? p - 2 : 0); q < order.size() && q <= p + 2; ++q) {
          if (q == p) continue;
          const WorkTrace& b = traces[order[q]];
          if (std::abs(b.IntervalMs - a.IntervalMs) > 1e-9 * a.IntervalMs) continue;
          const auto lag = OnsetLag(
              a, std::lround(a.IndexOf(*t[order[p]])), b, std::lround(b.IndexOf(*t[order[q]])),
              window / kAlignBeforeFraction, kAlignWindowsAfter * window, maxLag);
          if (lag) lags.push_back(*lag);
        }
        if (lags.size() < 2) continue;
        std::sort(lags.begin(), lags.end());
        const std::size_t m = lags.size();
        const double median =
            m % 2 ? lags[m / 2] : 0.5 * static_cast<double>(lags[m / 2 - 1] + lags[m / 2]);
        shift[p] = std::trunc(0.5 * median) * a.IntervalMs;
        any = any || shift[p] != 0.0;
      }
      if (!any) break;
      for (std::size_t p = 0; p < order.size(); ++p) {
        const std::size_t i = order[p];
        const double limit = s.PickAlignMaxShiftMs;
        const double next = std::clamp(moved[i] + shift[p], -limit, limit);
        *t[i] += next - moved[i];
        moved[i] = next;
      }
    }
  }
  return moved;
}

// A clear onset ahead of a pick at sample `later`, sought in [from, to):
// the Akaike split of the samples from two windows before `from` up to
// `later` into noise and signal, if it lies in [from, to) and the signal
// after it (up to `later`) is kClearOnset times (rms) the noise of the
// kNoiseWindows windows before it. Nothing where none is clear.
std::optional<Refined> OnsetAhead(const WorkTrace& w, std::size_t from, std::size_t to,
                                  std::size_t later, std::size_t window) {
  from = std::max(from, kNoiseWindows * window);
  to = std::min(to, later > 2 ? later - 2 : 0);
  if (from >= to) return std::nullopt;
  const double level = kClearOnset * kClearOnset;
  const Refined split = AicSplit(w, from - kAicWindowsBefore * window, later, from);
  const auto k = static_cast<std::size_t>(split.Index);
  if (k < from || k >= to) return std::nullopt;
  const double ratio =
      (w.MeanPower(k, later) + w.Floor) / (w.MeanPower(k - kNoiseWindows * window, k) + w.Floor);
  if (ratio < level) return std::nullopt;
  return split;
}

// A faster refractor overtakes the wave picked so far: beyond the crossover
// its head wave comes first, but weaker, and the picks stay on the stronger
// wave behind it, falling ever later. On each side, walking outward, each
// pick is searched for a clear onset ahead of it (from RepickWindowMs to a
// millisecond before it; once two traces have one, around the line through
// the last two, within RepickWindowMs). A run of at least kOvertakingRun
// traces whose onsets ahead lie within TrendToleranceMs of their own
// moveout (the median of the lines through pairs of them) and whose lead
// over the picks grows outward by at least kOvertakingLeadMs is that
// earlier arrival: its onsets replace the picks, with the Akaike
// half-width and half the lead (in quadrature) as uncertainty (samples).
void TakeOvertakingArrivals(const std::vector<WorkTrace>& traces,
                            std::vector<std::optional<double>>& t, std::vector<double>& sigma,
                            const Settings& s) {
  for (int side : {-1, 1}) {
    const std::vector<std::size_t> order = PickedOutward(traces, t, side);
    const auto offsetOf = [&](std::size_t p) { return std::abs(traces[order[p]].SignedOffset); };
    std::vector<std::optional<double>> ahead(order.size());  // ms
    std::vector<double> halfWidth(order.size(), 1.0);        // samples
    for (std::size_t p = 0; p < order.size(); ++p) {
      const WorkTrace& w = traces[order[p]];
      const double pick = *t[order[p]];
      double low = pick - s.PickRepickWindowMs, high = pick - kLeadLeastMs;
      if (p >= 2 && ahead[p - 1] && ahead[p - 2]) {
        const double x0 = offsetOf(p - 2), x1 = offsetOf(p - 1);
        const double slope = x1 - x0 > 1e-9 ? (*ahead[p - 1] - *ahead[p - 2]) / (x1 - x0) : 0.0;
        const double predicted = *ahead[p - 1] + slope * (offsetOf(p) - x1);
        low = std::min(low, predicted - s.PickRepickWindowMs);
        high = std::min(high, predicted + s.PickRepickWindowMs);
      }
      const double later = std::min(std::round(w.IndexOf(pick)), static_cast<double>(w.Count()));
      if (!(high > low) || !(later >= 1.0)) continue;
      const std::optional<Refined> onset = OnsetAhead(
          w, static_cast<std::size_t>(std::clamp(std::floor(w.IndexOf(low)), 0.0, later)),
          static_cast<std::size_t>(std::clamp(std::ceil(w.IndexOf(high)), 0.0, later)),
          static_cast<std::size_t>(later), WindowSamples(w, s.PickWindowMs));
      if (!onset) continue;
      ahead[p] = w.TimeOf(onset->Index);
      halfWidth[p] = onset->HalfWidth;
    }
    // The time at offset x of the moveout of the onsets ahead of the run
    // [first, last]: the median of the lines through pairs of them, but for
    // the one at `skip`.
    const auto runMoveout = [&](std::size_t first, std::size_t last, double x,
                                std::size_t skip) -> std::optional<double> {
      std::vector<double> lines;
      for (std::size_t i = first; i <= last; ++i)
        for (std::size_t j = i + 1; j <= last; ++j) {
          const double dx = offsetOf(j) - offsetOf(i);
          if (i == skip || j == skip || dx < 1e-9) continue;
          lines.push_back(*ahead[i] + (*ahead[j] - *ahead[i]) / dx * (x - offsetOf(i)));
        }
      if (lines.empty()) return std::nullopt;
      std::nth_element(lines.begin(), lines.begin() + static_cast<long>(lines.size() / 2),
                       lines.end());
      return lines[lines.size() / 2];
    };
    // Runs of consecutive traces with an onset ahead, outward.
    std::optional<std::pair<std::size_t, std::size_t>> taken;  // the last run taken
    // Behind a faster arrival taken, a pick later than its moveout is on the
    // slower wave: a first break the trace does not show clearly.
    const auto dropIfBehind = [&](std::size_t q) {
      if (!taken) return;
      const auto line = runMoveout(taken->first, taken->second, offsetOf(q), order.size());
      if (line && *t[order[q]] - *line > s.PickTrendToleranceMs) t[order[q]].reset();
    };
    for (std::size_t p = 0; p < order.size();) {
      if (!ahead[p]) {
        dropIfBehind(p++);
        continue;
      }
      const std::size_t first = p;
      std::size_t last = p;
      while (last + 1 < order.size() && ahead[last + 1]) ++last;
      const auto lead = [&](std::size_t q) { return *t[order[q]] - *ahead[q]; };
      bool accept =
          last - first + 1 >= kOvertakingRun && lead(last) - lead(first) >= kOvertakingLeadMs;
      for (std::size_t q = first; accept && q <= last; ++q) {
        const auto line = runMoveout(first, last, offsetOf(q), q);
        accept = line && std::abs(*ahead[q] - *line) <= s.PickTrendToleranceMs;
      }
      for (std::size_t q = first; q <= last; ++q) {
        const std::size_t i = order[q];
        if (!accept) {
          dropIfBehind(q);
          continue;
        }
        sigma[i] = std::hypot(halfWidth[q], 0.5 * lead(q) / traces[i].IntervalMs);
        t[i] = ahead[q];
      }
      if (accept) taken = {first, last};
      p = last + 1;
    }
  }
}

}  // namespace

GatherPicks PickFirstBreaks(const ShotGather& gather, const Settings& s) {
  ValidateSettings(s);
  const std::size_t n = gather.Traces.size();
  std::vector<WorkTrace> traces;
  traces.reserve(n);
  for (const RecordTrace& trace : gather.Traces) traces.push_back(Prepare(trace, s));
  // A gather without positions (every offset the same): the traces in
  // their order stand for a line of receivers off one side of the shot.
  const auto [nearest, farthest] =
      std::minmax_element(traces.begin(), traces.end(), [](const WorkTrace& a, const WorkTrace& b) {
        return std::abs(a.SignedOffset) < std::abs(b.SignedOffset);
      });
  if (n > 1 && std::abs(farthest->SignedOffset) - std::abs(nearest->SignedOffset) < 1e-9)
    for (std::size_t i = 0; i < n; ++i) traces[i].SignedOffset = static_cast<double>(i + 1);

  // 1. Energy picks, tracked outward from the source on each side: each
  // trace is searched around the time its inner neighbours predict.
  std::vector<std::optional<double>> times(n);
  for (int side : {-1, 1}) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < n; ++i)
      if (traces[i].Usable && (traces[i].SignedOffset < 0 ? -1 : 1) == side) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::abs(traces[a].SignedOffset) < std::abs(traces[b].SignedOffset);
    });
    std::vector<std::pair<double, double>> track;  // (|offset|, time) of the picks so far
    for (std::size_t i : order) {
      const WorkTrace& w = traces[i];
      const std::size_t window = WindowSamples(w, s.PickWindowMs);
      const double x = std::abs(w.SignedOffset);
      std::size_t from = 1, to = w.End;
      if (!track.empty()) {
        // From one inner pick: no earlier than it, and no later than twice
        // the step of a line through the shot; from two, around their line.
        const auto [x1, t1] = track.back();
        double low = t1 - s.PickRepickWindowMs;
        double high =
            t1 + 2.0 * std::max(t1, 0.0) / std::max(x1, 1e-9) * (x - x1) + s.PickRepickWindowMs;
        if (track.size() >= 2) {
          const auto [x0, t0] = track[track.size() - 2];
          const double slope = x1 - x0 > 1e-9 ? std::max((t1 - t0) / (x1 - x0), 0.0) : 0.0;
          const double predicted = t1 + slope * (x - x1);
          const double half = std::max(s.PickRepickWindowMs, 0.5 * (predicted - t1));
          low = std::min(predicted - half, t1 - s.PickRepickWindowMs);
          high = predicted + half;
        }
        from = static_cast<std::size_t>(
            std::clamp(std::floor(w.IndexOf(low)), 1.0, static_cast<double>(w.End)));
        to = static_cast<std::size_t>(
            std::clamp(std::ceil(w.IndexOf(high)) + 1.0, 1.0, static_cast<double>(w.End)));
      }
      const std::optional<std::size_t> k = EnergyPick(w, window, from, to);
      if (!k) continue;
      if (std::sqrt(EnergyRatio(w, *k, window)) < s.PickMinSignalToNoise) continue;
      times[i] = w.TimeOf(static_cast<double>(*k));
      track.emplace_back(x, *times[i]);
    }
  }

  // 2. Picks off the trend of their neighbours on both sides are picked
  // again around it.
  std::vector<bool> offTrend(n, false);
  for (int pass = 0; pass < 4; ++pass) {
    const auto prediction = TrendPrediction(traces, times);
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      offTrend[i] = false;
      if (!times[i] || !prediction[i]) continue;
      if (std::abs(*times[i] - *prediction[i]) <= s.PickTrendToleranceMs) continue;
      const WorkTrace& w = traces[i];
      const double centre = w.IndexOf(*prediction[i]);
      const double half = s.PickRepickWindowMs / w.IntervalMs;
      const double from = std::max(1.0, std::floor(centre - half));
      const double to = std::ceil(centre + half) + 1.0;
      std::optional<std::size_t> k;
      if (to > from && from < static_cast<double>(w.End))
        k = EnergyPick(w, WindowSamples(w, s.PickWindowMs), static_cast<std::size_t>(from),
                       static_cast<std::size_t>(to));
      const std::optional<double> again =
          k ? std::optional<double>(w.TimeOf(static_cast<double>(*k))) : std::nullopt;
      if (again && std::abs(*again - *prediction[i]) <= s.PickTrendToleranceMs) {
        changed = changed || *again != *times[i];
        times[i] = again;
      } else {
        offTrend[i] = true;
      }
    }
    if (!changed) break;
  }

  // 3 and 4. Refinement, and no pick where no onset is clear.
  std::vector<std::optional<double>> refined(n);
  std::vector<double> halfWidth(n, 1.0);  // samples
  for (std::size_t i = 0; i < n; ++i) {
    if (!times[i] || offTrend[i]) continue;
    const WorkTrace& w = traces[i];
    const std::size_t window = WindowSamples(w, s.PickWindowMs);
    const double energyIndex = w.IndexOf(*times[i]);
    const auto k0 = static_cast<std::size_t>(std::max(0.0, std::round(energyIndex)));
    const Refined r = AicRefine(w, k0, window);
    const auto k = static_cast<std::size_t>(r.Index);
    if (std::sqrt(EnergyRatio(w, k, window)) < s.PickMinSignalToNoise) continue;
    refined[i] = w.TimeOf(r.Index);
    halfWidth[i] = std::hypot(r.HalfWidth, 0.5 * std::abs(r.Index - energyIndex));
  }

  // 6. The same phase on every trace: each onset lined up with its
  // neighbours'. The shift counts towards the uncertainty as the spread
  // between energy and AIC picks does.
  const std::vector<double> moved = AlignToNeighbours(traces, refined, s);
  std::vector<double> samplesOf(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!refined[i]) continue;
    const WorkTrace& w = traces[i];
    double samples = std::hypot(halfWidth[i], 0.5 * moved[i] / w.IntervalMs);
    // 7. The pick goes to the onset of the main lobe; the move counts
    // towards the uncertainty.
    const double at = w.IndexOf(*refined[i]);
    if (const std::optional<double> onset =
            MainLobeOnset(w, static_cast<std::size_t>(std::max(0.0, std::round(at))),
                          WindowSamples(w, s.PickWindowMs))) {
      refined[i] = w.TimeOf(*onset);
      samples = std::hypot(samples, 0.5 * (*onset - at));
    }
    samplesOf[i] = samples;
  }
  TakeOvertakingArrivals(traces, refined, samplesOf, s);
  GatherPicks picks(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!refined[i]) continue;
    const double interval = traces[i].IntervalMs;
    const double sigma = std::round(std::max(1.0, samplesOf[i]) * interval * 1000.0) / 1000.0;
    picks.PerTrace[i] = TracePick{*refined[i], sigma, PickOrigin::Automatic};
  }
  return picks;
}

}  // namespace stratovel
