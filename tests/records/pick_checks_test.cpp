#include "records/pick_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace stratovel {
namespace {

// A causal 60 Hz wavelet from onsetMs, decaying over 10 ms, sampled every
// 0.25 ms for 50 ms; the receiver at x off a shot at 0.
RecordTrace WaveletTrace(double x, double onsetMs) {
  RecordTrace t;
  t.SampleIntervalMs = 0.25;
  t.Receiver = {x, 0.0, 0.0};
  t.Samples.resize(200);
  for (std::size_t k = 0; k < t.Samples.size(); ++k) {
    const double s = t.TimeOfSample(k) - onsetMs;
    if (s >= 0.0)
      t.Samples[k] =
          static_cast<float>(std::sin(2.0 * std::numbers::pi * 0.06 * s) * std::exp(-s / 10.0));
  }
  return t;
}

// Three receivers at 5, 10 and 15 m with onsets at 10, 12 and 14 ms, and
// one at -5 m (the other side, no neighbour there) with its onset at 10 ms.
// Two neighbouring pairs, (5, 10) and (10, 15). Every trace holds the same
// wavelet, so a window that starts at the same point of it matches exactly.
TEST(PickChecks, NeighbourLagsMeasureHowFarPicksLieOffOnePhase) {
  struct Case {
    const char* name;
    std::vector<double> picksMs;  // at 5, 10, 15 and -5 m
    bool noiseAt15 = false;
    std::vector<double> lagsMs;  // of the alike pairs, inward pair first
  };
  const Case cases[] = {
      {"every pick on the onset", {10, 12, 14, 10}, false, {0.0, 0.0}},
      // The pick at 10 m is 1 ms late on the wave: the window of the pair
      // (5, 10) matches 1 ms earlier, that of (10, 15) 1 ms later.
      {"one pick 1 ms late", {10, 13, 14, 10}, false, {-1.0, 1.0}},
      {"the same 0.75 ms late everywhere", {10.75, 12.75, 14.75, 10.75}, false, {0.0, 0.0}},
      // A trace of a different wave (here a slow sine) is not compared.
      {"a trace unlike its neighbour", {10, 12, 14, 10}, true, {0.0}},
      // The window of a pick at 1 ms starts before the trace: not compared.
      {"a window that does not fit", {1, 12, 14, 10}, false, {0.0}},
  };
  for (const Case& c : cases) {
    ShotGather gather;
    gather.Traces = {WaveletTrace(5, 10), WaveletTrace(10, 12), WaveletTrace(15, 14),
                     WaveletTrace(-5, 10)};
    if (c.noiseAt15)
      for (std::size_t k = 0; k < gather.Traces[2].Samples.size(); ++k)
        gather.Traces[2].Samples[k] = static_cast<float>(std::sin(0.011 * double(k * k)));
    GatherPicks picks(gather.Traces.size());
    for (std::size_t i = 0; i < c.picksMs.size(); ++i)
      picks.PerTrace[i] = TracePick{c.picksMs[i], 0.5, PickOrigin::Automatic};
    NeighbourLags lags;
    AddNeighbourLags(gather, picks, lags);
    EXPECT_EQ(lags.Pairs, 2u) << c.name;
    ASSERT_EQ(lags.AlikeLagsMs.size(), c.lagsMs.size()) << c.name;
    for (std::size_t k = 0; k < c.lagsMs.size(); ++k)
      EXPECT_NEAR(lags.AlikeLagsMs[k], c.lagsMs[k], 1e-9) << c.name;
  }
}

std::vector<PickedTrace> Spread(RecordPosition shot,
                                const std::vector<std::pair<RecordPosition, double>>& picks) {
  std::vector<PickedTrace> out;
  for (const auto& [receiver, timeMs] : picks)
    out.push_back({shot, receiver, TracePick{timeMs, 0.5, PickOrigin::Manual}, "", 0});
  return out;
}

TEST(PickChecks, ReciprocalTimesAreReadBetweenTheReceiversAroundTheOtherShot) {
  struct Case {
    const char* name;
    std::vector<PickedTrace> a, b;
    std::optional<double> differenceMs;  // none: no pair
  };
  const Case cases[] = {
      // The worked example of the header: 25 ms there, 26 ms back.
      {"between two receivers", Spread({0, 0, 0}, {{{7.5, 0, 0}, 20}, {{12.5, 0, 0}, 30}}),
       Spread({10, 0, 0}, {{{-2.5, 0, 0}, 24}, {{2.5, 0, 0}, 28}}), -1.0},
      // A receiver on the other shot: its own time, 25 ms there, 26 back.
      {"a receiver on the shot",
       Spread({0, 0, 0}, {{{5, 0, 0}, 15}, {{10, 0, 0}, 25}, {{15, 0, 0}, 35}}),
       Spread({10, 0, 0}, {{{-5, 0, 0}, 30}, {{0, 0, 0}, 26}, {{5, 0, 0}, 22}}), -1.0},
      {"one spread does not reach the other shot",
       Spread({0, 0, 0}, {{{7.5, 0, 0}, 20}, {{12.5, 0, 0}, 30}}),
       Spread({10, 0, 0}, {{{12.5, 0, 0}, 4}, {{17.5, 0, 0}, 14}}), std::nullopt},
      // Receivers every 5 m, but 15 m apart around the other shot at 15 m:
      // each 7.5 m from it, farther than the spacing.
      {"a gap in the spread around the other shot",
       Spread({0, 0, 0},
              {{{2.5, 0, 0}, 5}, {{7.5, 0, 0}, 15}, {{22.5, 0, 0}, 45}, {{27.5, 0, 0}, 55}}),
       Spread({15, 0, 0}, {{{-2.5, 0, 0}, 35}, {{2.5, 0, 0}, 25}}), std::nullopt},
      // The other shot 3 m off the line of receivers 5 m apart: farther
      // than a quarter of their distance.
      {"the other shot off the line", Spread({0, 0, 0}, {{{7.5, 0, 0}, 20}, {{12.5, 0, 0}, 30}}),
       Spread({10, 3, 0}, {{{-2.5, 3, 0}, 24}, {{2.5, 3, 0}, 28}}), std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<PickedTrace> picks = c.a;
    picks.insert(picks.end(), c.b.begin(), c.b.end());
    const std::vector<ReciprocalPair> pairs = ReciprocalPairs(picks);
    if (!c.differenceMs) {
      EXPECT_TRUE(pairs.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(pairs.size(), 1u) << c.name;
    EXPECT_EQ(pairs[0].First.X, c.a[0].Source.X) << c.name;
    EXPECT_NEAR(pairs[0].DifferenceMs, *c.differenceMs, 1e-9) << c.name;
  }
}

TEST(PickChecks, LinesSummariseBothChecksOrSayWhyNotMeasured) {
  // |lags| 0, 1, 1.5: median 1, one of three over 1 ms. Differences -1 and
  // 2: rms sqrt((1 + 4) / 2) = 1.58, the largest 2 ms.
  const NeighbourLags lags{{0.0, -1.0, 1.5}, 4};
  const std::vector<ReciprocalPair> pairs{{{0, 0, 0}, {10, 0, 0}, -1.0},
                                          {{10, 0, 0}, {27.5, 2, 0}, 2.0}};
  EXPECT_EQ(PickCheckLines(lags, pairs),
            (std::vector<std::string>{
                "Neighbour phase: 3 of 4 neighbouring pairs alike, median |lag| 1.00 ms, 33 % "
                "over 1 ms",
                "Reciprocal times: 2 shot pairs, rms difference 1.58 ms, largest 2.00 ms (shots at "
                "10, 0 and 27.5, 2)"}));
  EXPECT_EQ(PickCheckLines({{}, 3}, {}),
            (std::vector<std::string>{
                "Neighbour phase: none of 3 neighbouring pairs alike enough to compare",
                "Reciprocal times: no two shots inside each other's spread"}));
}

}  // namespace
}  // namespace stratovel
