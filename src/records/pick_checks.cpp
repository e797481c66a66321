/*
 * Measures how consistent a set of first-break picks is in itself, in two independent ways.
 * AddNeighbourLags cross-correlates the traces of adjacent picks on each side of a shot and adds
 * to running totals, so one NeighbourLags can collect many gathers. ReciprocalPairs groups picks
 * by shot, indexes each group's receivers in a grid and interpolates the time at the other shots'
 * positions; the index has to be built after the last receiver is in and before the first lookup.
 * PickCheckLines turns both results into log text.
 */
#include "records/pick_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "common/median.h"

namespace stratovel {
namespace {

// The window of trace `t` from `before` samples before sample `at` to
// `after` after it, mean removed; empty where it does not fit.
std::vector<double> Window(const RecordTrace& t, long at, long before, long after) {
  // An empty result instead of a shortened window keeps the others at before + after + 1 samples,
  // which AlikeLag relies on when it multiplies two of them index by index. At 0.5 ms sampling
  // that is 4 + 12 + 1 = 17 samples.
  if (at - before < 0 || at + after >= static_cast<long>(t.SampleCount())) return {};
  std::vector<double> w(t.Samples.begin() + (at - before), t.Samples.begin() + (at + after + 1));
  double mean = 0.0;
  for (double v : w) mean += v;
  mean /= static_cast<double>(w.size());
  for (double& v : w) v -= mean;
  return w;
}

double Norm(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

// The lag of pair (a, b), ms, where its best correlation reaches
// kLagAlikeCorrelation.
std::optional<double> AlikeLag(const RecordTrace& a, double pickA, const RecordTrace& b,
                               double pickB) {
  const double dt = a.SampleIntervalMs;
  // A shift counted in samples means the same time on both traces only if their intervals agree,
  // here to one part in 1e9.
  if (!(dt > 0.0) || std::abs(b.SampleIntervalMs - dt) > 1e-9 * dt) return std::nullopt;
  const long before = std::lround(kLagWindowBeforeMs / dt);
  const long after = std::lround(kLagWindowAfterMs / dt);
  const long search = std::lround(kLagSearchMs / dt);
  // Sample 0 lies at DelayMs, so the index counts from there. Both picks round to whole samples,
  // which makes the lag a multiple of dt.
  const long ia = std::lround((pickA - a.DelayMs) / dt);
  const long ib = std::lround((pickB - b.DelayMs) / dt);
  const std::vector<double> wa = Window(a, ia, before, after);
  const double na = Norm(wa);
  if (wa.empty() || !(na > 0.0)) return std::nullopt;
  std::optional<double> best;
  long bestShift = 0;
  for (long s = -search; s <= search; ++s) {
    const std::vector<double> wb = Window(b, ib + s, before, after);
    const double nb = Norm(wb);
    // One shift that cannot be compared rejects the pair, so the best is not taken from part of
    // the search range. At 0.5 ms the second trace thus needs 4 + 6 samples before its pick and 12
    // + 6 after it.
    if (wb.empty() || !(nb > 0.0)) return std::nullopt;
    double dot = 0.0;
    for (std::size_t k = 0; k < wa.size(); ++k) dot += wa[k] * wb[k];
    const double c = dot / (na * nb);
    // Strictly greater: of equal correlations the most negative shift stays.
    if (!best || c > *best) {
      best = c;
      bestShift = s;
    }
  }
  if (!best || *best < kLagAlikeCorrelation) return std::nullopt;
  return static_cast<double>(bestShift) * dt;
}

// The picks of one shot, with Receivers and TimesMs running parallel. Spacing stays 0 until Index
// has found two receivers apart from each other; until then TimeAt gives no time.
struct Spread {
  RecordPosition Source;
  std::vector<RecordPosition> Receivers;
  std::vector<double> TimesMs;
  double Spacing = 0.0;
  // Receivers by cell of Spacing, for the few near a point.
  std::unordered_map<long long, std::vector<std::size_t>> Cells;

  // Two cells share a key only if their j differ by a multiple of 2000003; TimeAt's distance test
  // drops receivers that come in that way.
  static long long Key(long long i, long long j) { return i * 2000003LL + j; }
  // Needs Spacing above 0. Rounding down matters for negative coordinates: with a Spacing of 5,
  // -2.5 falls in cell -1 and 2.5 in cell 0, where truncation would put both in 0.
  long long CellOf(double v) const { return static_cast<long long>(std::floor(v / Spacing)); }

  // Meant to run once per spread: a second call would file every receiver in Cells again.
  void Index() {
    // The median distance from a receiver to its nearest neighbour, found
    // by a sweep over the receivers sorted by x.
    std::vector<std::size_t> byX(Receivers.size());
    for (std::size_t i = 0; i < byX.size(); ++i) byX[i] = i;
    std::sort(byX.begin(), byX.end(),
              [&](std::size_t p, std::size_t q) { return Receivers[p].X < Receivers[q].X; });
    std::vector<double> nearest;
    for (std::size_t p = 0; p < byX.size(); ++p) {
      double best = INFINITY;
      for (std::size_t q = p + 1; q < byX.size(); ++q) {
        // The plan distance is at least the x difference, so once that reaches the best found, no
        // receiver farther along can be nearer.
        if (Receivers[byX[q]].X - Receivers[byX[p]].X >= best) break;
        const double d = PlanDistance(Receivers[byX[p]], Receivers[byX[q]]);
        // Receivers at the same place are skipped, as their distance of 0 would pull the median
        // down.
        if (d > 0.0) best = std::min(best, d);
      }
      for (std::size_t q = p; q-- > 0;) {
        if (Receivers[byX[p]].X - Receivers[byX[q]].X >= best) break;
        const double d = PlanDistance(Receivers[byX[p]], Receivers[byX[q]]);
        if (d > 0.0) best = std::min(best, d);
      }
      if (std::isfinite(best)) nearest.push_back(best);
    }
    if (nearest.empty()) return;
    Spacing = Median(nearest);
    for (std::size_t i = 0; i < Receivers.size(); ++i)
      Cells[Key(CellOf(Receivers[i].X), CellOf(Receivers[i].Y))].push_back(i);
  }

  // The time at point p, read between the two receivers around it.
  std::optional<double> TimeAt(const RecordPosition& p) const {
    if (!(Spacing > 0.0)) return std::nullopt;
    std::vector<std::size_t> near;
    // Cells are one Spacing wide, so receivers within that distance of p lie in its own cell or
    // the eight around it.
    const long long ci = CellOf(p.X), cj = CellOf(p.Y);
    for (long long i = ci - 1; i <= ci + 1; ++i)
      for (long long j = cj - 1; j <= cj + 1; ++j) {
        const auto found = Cells.find(Key(i, j));
        if (found == Cells.end()) continue;
        for (std::size_t r : found->second)
          if (PlanDistance(Receivers[r], p) <= Spacing * (1.0 + 1e-9)) near.push_back(r);
      }
    std::optional<double> time;
    double shortest = INFINITY;
    for (std::size_t u = 0; u < near.size(); ++u)
      for (std::size_t v = u + 1; v < near.size(); ++v) {
        const RecordPosition& a = Receivers[near[u]];
        const RecordPosition& b = Receivers[near[v]];
        const double ex = b.X - a.X, ey = b.Y - a.Y, length = std::hypot(ex, ey);
        if (!(length > 0.0) || length >= shortest) continue;
        // Where p projects onto the line from a to b, 0 at a and 1 at b; outside that range the
        // time would be extrapolated. Receivers at 7.5 and 12.5 with p at 10 give w = 2.5 * 5 / 25
        // = 0.5, so 20 and 30 ms read as 25 ms.
        const double w = ((p.X - a.X) * ex + (p.Y - a.Y) * ey) / (length * length);
        if (w < 0.0 || w > 1.0) continue;
        if (std::hypot(p.X - (a.X + w * ex), p.Y - (a.Y + w * ey)) > 0.25 * length) continue;
        shortest = length;
        time = TimesMs[near[u]] + w * (TimesMs[near[v]] - TimesMs[near[u]]);
      }
    return time;
  }
};

std::string PlanPosition(const RecordPosition& p) {
  char text[64];
  std::snprintf(text, sizeof text, "%g, %g", p.X, p.Y);
  return text;
}

}  // namespace

void AddNeighbourLags(const ShotGather& gather, const GatherPicks& picks, NeighbourLags& lags) {
  const std::size_t n = std::min(gather.Traces.size(), picks.PerTrace.size());
  // A zero offset goes to the positive side. Traces without a pick drop out of the order, so two
  // neighbours may have unpicked traces between them.
  for (int side : {-1, 1}) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < n; ++i)
      if (picks.PerTrace[i] && (gather.Traces[i].SignedOffset() < 0.0 ? -1 : 1) == side)
        order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return gather.Traces[a].Offset() < gather.Traces[b].Offset();
    });
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
      ++lags.Pairs;
      const std::size_t a = order[k], b = order[k + 1];
      if (const std::optional<double> lag = AlikeLag(gather.Traces[a], picks.PerTrace[a]->TimeMs,
                                                     gather.Traces[b], picks.PerTrace[b]->TimeMs))
        lags.AlikeLagsMs.push_back(*lag);
    }
  }
}

std::vector<ReciprocalPair> ReciprocalPairs(const std::vector<PickedTrace>& picks) {
  std::vector<Spread> spreads;
  for (const PickedTrace& p : picks) {
    auto found = std::find_if(spreads.begin(), spreads.end(),
                              [&](const Spread& s) { return SamePosition(s.Source, p.Source); });
    if (found == spreads.end()) {
      spreads.push_back({});
      spreads.back().Source = p.Source;
      // push_back may move the vector's storage and invalidate found, so it is taken anew.
      found = spreads.end() - 1;
    }
    found->Receivers.push_back(p.Receiver);
    found->TimesMs.push_back(p.Pick.TimeMs);
  }
  for (Spread& s : spreads) s.Index();
  std::vector<ReciprocalPair> pairs;
  for (std::size_t a = 0; a < spreads.size(); ++a)
    for (std::size_t b = a + 1; b < spreads.size(); ++b) {
      const std::optional<double> there = spreads[a].TimeAt(spreads[b].Source);
      if (!there) continue;
      const std::optional<double> back = spreads[b].TimeAt(spreads[a].Source);
      if (!back) continue;
      pairs.push_back({spreads[a].Source, spreads[b].Source, *there - *back});
    }
  return pairs;
}

std::vector<std::string> PickCheckLines(const NeighbourLags& lags,
                                        const std::vector<ReciprocalPair>& reciprocal) {
  std::vector<std::string> lines;
  char text[256];
  if (lags.AlikeLagsMs.empty()) {
    std::snprintf(text, sizeof text,
                  "Neighbour phase: none of %zu neighbouring pairs alike enough to compare",
                  lags.Pairs);
  } else {
    std::vector<double> absolute;
    std::size_t over = 0;
    for (double lag : lags.AlikeLagsMs) {
      absolute.push_back(std::abs(lag));
      // The slack keeps rounding from counting a lag of exactly 1 ms as over: at 0.1 ms sampling
      // ten samples do not count, eleven do.
      if (std::abs(lag) > 1.0 + 1e-9) ++over;
    }
    std::snprintf(text, sizeof text,
                  "Neighbour phase: %zu of %zu neighbouring pairs alike, median |lag| %.2f ms, "
                  "%.0f %% over 1 ms",
                  absolute.size(), lags.Pairs, Median(absolute),
                  100.0 * static_cast<double>(over) / static_cast<double>(absolute.size()));
  }
  lines.push_back(text);
  if (reciprocal.empty()) {
    lines.push_back("Reciprocal times: no two shots inside each other's spread");
  } else {
    double squares = 0.0;
    // Starts at the first pair, which the empty case above guarantees to exist; of equally large
    // differences the earlier pair is named.
    const ReciprocalPair* largest = &reciprocal.front();
    for (const ReciprocalPair& p : reciprocal) {
      squares += p.DifferenceMs * p.DifferenceMs;
      if (std::abs(p.DifferenceMs) > std::abs(largest->DifferenceMs)) largest = &p;
    }
    std::snprintf(text, sizeof text,
                  "Reciprocal times: %zu shot pair%s, rms difference %.2f ms, largest %.2f ms "
                  "(shots at %s and %s)",
                  reciprocal.size(), reciprocal.size() == 1 ? "" : "s",
                  std::sqrt(squares / static_cast<double>(reciprocal.size())),
                  std::abs(largest->DifferenceMs), PlanPosition(largest->First).c_str(),
                  PlanPosition(largest->Second).c_str());
    lines.push_back(text);
  }
  return lines;
}

}  // namespace stratovel
