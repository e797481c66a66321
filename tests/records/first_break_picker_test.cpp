#include "records/first_break_picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "survey/settings.h"

namespace stratovel {
namespace {

// Deterministic noise: uniform in [-1, 1].
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_;
};

// The first breaks of a two-layer ground: a direct wave at 0.5 m/ms and a
// head wave at 2 m/ms with intercept 12 ms (crossover 8 m).
double FirstBreakMs(double offset) {
  return std::min(offset / 0.5, 12.0 + offset / 2.0);
}

// A causal 60 Hz onset decaying with offset, in noise of rms about 3 % of the
// farthest onset, and a ground roll at 0.2 m/ms three times as strong as the
// first break: the picker must not take the roll for the first break.
// The recording starts at delayMs (negative: before the shot).
ShotGather SyntheticGather(double delayMs = 0.0) {
  ShotGather gather;
  gather.Path = "synthetic";
  Noise noise(17);
  for (int i = 0; i < 24; ++i) {
    RecordTrace trace;
    trace.SampleIntervalMs = 0.25;
    trace.DelayMs = delayMs;
    trace.Channel = i + 1;
    trace.Source = {0.0, 0.0, 0.0};
    trace.Receiver = {-57.5 + 5.0 * i, 0.0, 0.0};
    const double offset = std::abs(trace.Receiver.X);
    const double amplitude = 1000.0 / (1.0 + offset / 10.0);
    const double onset = FirstBreakMs(offset);
    const double roll = offset / 0.2 + 5.0;
    trace.Samples.resize(1200);
    for (std::size_t k = 0; k < trace.Samples.size(); ++k) {
      const double t = trace.TimeOfSample(k);
      double v = 4.0 * noise.Next();
      if (t >= onset)
        v += amplitude * std::sin(2 * std::numbers::pi * 0.06 * (t - onset)) *
             std::exp(-(t - onset) / 20.0);
      if (t >= roll)
        v += 3.0 * amplitude * std::sin(2 * std::numbers::pi * 0.02 * (t - roll)) *
             std::exp(-(t - roll) / 60.0);
      trace.Samples[k] = static_cast<float>(v);
    }
    gather.Traces.push_back(std::move(trace));
  }
  return gather;
}

TEST(FirstBreakPicker, FindsTheFirstBreaksOfASyntheticGatherWithinOneMillisecond) {
  const ShotGather gather = SyntheticGather();
  const GatherPicks picks = PickFirstBreaks(gather);
  ASSERT_EQ(picks.PerTrace.size(), gather.Traces.size());
  for (std::size_t i = 0; i < gather.Traces.size(); ++i) {
    SCOPED_TRACE(gather.Traces[i].Receiver.X);
    ASSERT_TRUE(picks.PerTrace[i].has_value());
    const TracePick& pick = *picks.PerTrace[i];
    EXPECT_NEAR(pick.TimeMs, FirstBreakMs(gather.Traces[i].Offset()), 1.0);
    EXPECT_GE(pick.UncertaintyMs, 0.25);  // never below a sample
    EXPECT_LT(pick.UncertaintyMs, 2.0);
    EXPECT_EQ(pick.Origin, PickOrigin::Automatic);
  }
}

TEST(FirstBreakPicker, NoPickWhereNoOnsetIsClear) {
  ShotGather gather = SyntheticGather();
  // A dead channel, a channel of noise only, a trace without samples.
  std::fill(gather.Traces[3].Samples.begin(), gather.Traces[3].Samples.end(), 0.0f);
  Noise noise(5);
  for (float& v : gather.Traces[20].Samples) v = static_cast<float>(4.0 * noise.Next());
  gather.Traces[10].Samples.clear();
  const GatherPicks picks = PickFirstBreaks(gather);
  EXPECT_FALSE(picks.PerTrace[3]);
  EXPECT_FALSE(picks.PerTrace[20]);
  EXPECT_FALSE(picks.PerTrace[10]);
  // The neighbours still find their first breaks.
  for (std::size_t i : {2u, 4u, 9u, 11u, 19u, 21u}) {
    ASSERT_TRUE(picks.PerTrace[i]) << i;
    EXPECT_NEAR(picks.PerTrace[i]->TimeMs, FirstBreakMs(gather.Traces[i].Offset()), 1.0) << i;
  }
}

// A noise burst well before the first break of one far trace is the
// strongest rise of that trace alone; its neighbours' moveout puts the pick
// back on the first break.
TEST(FirstBreakPicker, APickOffTheTrendOfItsNeighboursIsPickedAgain) {
  ShotGather gather = SyntheticGather();
  RecordTrace& far = gather.Traces[22];  // 52.5 m, first break at 38.25 ms
  for (std::size_t k = 40; k < 60; ++k) far.Samples[k] += 400.0f * ((k % 2) ? 1.0f : -1.0f);
  const GatherPicks picks = PickFirstBreaks(gather);
  ASSERT_TRUE(picks.PerTrace[22]);
  EXPECT_NEAR(picks.PerTrace[22]->TimeMs, FirstBreakMs(far.Offset()), 1.0);
}

// Picks are times after the shot, whatever the recording's start.
TEST(FirstBreakPicker, PicksCountFromTheShotNotFromTheFirstSample) {
  for (double delay : {-5.0, 3.0}) {
    const ShotGather gather = SyntheticGather(delay);
    const GatherPicks picks = PickFirstBreaks(gather);
    for (std::size_t i = 0; i < gather.Traces.size(); ++i) {
      const double expected = FirstBreakMs(gather.Traces[i].Offset());
      if (expected < delay + 2.0) continue;  // not recorded
      ASSERT_TRUE(picks.PerTrace[i]) << delay << " " << i;
      EXPECT_NEAR(picks.PerTrace[i]->TimeMs, expected, 1.0) << delay << " " << i;
    }
  }
}

// Headers without positions: every offset 0. The traces (here sorted by
// offset, all on one side) are picked in their order.
TEST(FirstBreakPicker, AGatherWithoutPositionsIsPickedInTraceOrder) {
  ShotGather gather = SyntheticGather();
  std::vector<double> truth;
  ShotGather oneSide;
  for (std::size_t i = 12; i < gather.Traces.size(); ++i) {
    truth.push_back(FirstBreakMs(gather.Traces[i].Offset()));
    oneSide.Traces.push_back(gather.Traces[i]);
    oneSide.Traces.back().Receiver = {};
  }
  const GatherPicks picks = PickFirstBreaks(oneSide);
  for (std::size_t i = 0; i < truth.size(); ++i) {
    ASSERT_TRUE(picks.PerTrace[i]) << i;
    EXPECT_NEAR(picks.PerTrace[i]->TimeMs, truth[i], 1.0) << i;
  }
}

// A head wave at 2 m/ms with intercept 12 ms on 24 traces 2.5 m to 117.5 m
// off one side, each the same causal 60 Hz onset in weak noise. On trace 10
// (52.5 m, first break at 12 + 52.5 / 2 = 38.25 ms) a short 250 Hz wiggle
// of precursorAmplitude times the onset's amplitude runs over the 3 ms
// before the first break: that trace alone would be picked on it, 2.75 ms
// early.
constexpr std::size_t kPrecededTrace = 10;
double HeadWaveMs(double offset) {
  return 12.0 + offset / 2.0;
}
// Receiver i of a line off one side of a shot at 0: at 2.5 + 5 i m, 0.25 ms
// sampling.
RecordTrace LineTrace(std::size_t i, std::size_t samples) {
  RecordTrace trace;
  trace.SampleIntervalMs = 0.25;
  trace.Channel = static_cast<int>(i) + 1;
  trace.Receiver = {2.5 + 5.0 * static_cast<double>(i), 0.0, 0.0};
  trace.Samples.resize(samples);
  return trace;
}
// At time t, a causal onset at onsetMs of the given amplitude and frequency
// (cycles per ms), decaying over 20 ms.
double DecayingOnset(double t, double onsetMs, double amplitude, double cyclesPerMs) {
  if (t < onsetMs) return 0.0;
  return amplitude * std::sin(2 * std::numbers::pi * cyclesPerMs * (t - onsetMs)) *
         std::exp(-(t - onsetMs) / 20.0);
}
ShotGather PrecededOnsetGather(double precursorAmplitude, bool everyTrace = false) {
  ShotGather gather;
  Noise noise(17);
  for (std::size_t i = 0; i < 24; ++i) {
    RecordTrace trace = LineTrace(i, 1600);
    const double amplitude = 1000.0 / (1.0 + trace.Receiver.X / 10.0);
    const double onset = HeadWaveMs(trace.Receiver.X);
    for (std::size_t k = 0; k < trace.Samples.size(); ++k) {
      const double t = trace.TimeOfSample(k);
      double v = 4.0 * noise.Next() + DecayingOnset(t, onset, amplitude, 0.06);
      if ((everyTrace || i == kPrecededTrace) && t < onset && t >= onset - 3.0)
        v += precursorAmplitude * amplitude *
             std::sin(2 * std::numbers::pi * 0.25 * (t - onset + 3.0));
      trace.Samples[k] = static_cast<float>(v);
    }
    gather.Traces.push_back(std::move(trace));
  }
  return gather;
}

// Lining each onset up with its neighbours' puts the preceded trace back on
// the phase the others are picked on; the shift is bounded by
// PickAlignMaxShiftMs and counts towards the pick's uncertainty.
TEST(FirstBreakPicker, AnOnsetIsLinedUpWithItsNeighbours) {
  struct Case {
    double Precursor;   // of the onset's amplitude
    double MaxShiftMs;  // PickAlignMaxShiftMs
    double ExpectedMs;  // the preceded trace's pick minus its first break
    double ToleranceMs;
  };
  // Unaligned, the energy pick lies on the wiggle's start, -3 ms; the
  // onset of the main lobe passes over a wiggle of a tenth of the onset
  // (its swing is less than half the lobe's) and puts the pick on the first
  // break (as do the alignment and the others, within a sample of theirs).
  // A wiggle of 0.3 swings more than half the lobe's first quarter within
  // the searched window: it counts as an arrival of its own, so with a 1 ms
  // alignment bound (the best lag lies at the bound, no match) the pick
  // stays on the wiggle, 1 to 3 ms early; the 4 ms alignment moves it.
  const Case cases[] = {
      {0.0, 4.0, 0.0, 0.5}, {0.1, 0.0, 0.0, 0.5},  {0.1, 4.0, 0.0, 0.5},
      {0.3, 4.0, 0.0, 0.5}, {0.3, 1.0, -2.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Precursor << " " << c.MaxShiftMs);
    Settings settings;
    settings.PickAlignMaxShiftMs = c.MaxShiftMs;
    const ShotGather gather = PrecededOnsetGather(c.Precursor);
    const GatherPicks picks = PickFirstBreaks(gather, settings);
    for (std::size_t i = 0; i < gather.Traces.size(); ++i) {
      ASSERT_TRUE(picks.PerTrace[i]) << i;
      const double error = picks.PerTrace[i]->TimeMs - HeadWaveMs(gather.Traces[i].Receiver.X);
      if (i == kPrecededTrace) {
        EXPECT_NEAR(error, c.ExpectedMs, c.ToleranceMs);
      } else {
        EXPECT_NEAR(error, 0.0, 0.5) << i;
      }
    }
    // Shifted by 2.75 ms: at least half of that in the uncertainty.
    if (c.Precursor > 0.0 && c.MaxShiftMs >= 4.0) {
      EXPECT_GE(picks.PerTrace[kPrecededTrace]->UncertaintyMs, 1.375);
    }
  }
}

// The same weak, quick wiggle ahead of the first break of every trace (as
// near a hammer shot): neighbours cannot tell, since they share it, but the
// onset of the main lobe still passes over it, with or without alignment.
TEST(FirstBreakPicker, AWeakWiggleAheadOfEveryOnsetIsPassedOver) {
  for (double maxShift : {0.0, 4.0}) {
    SCOPED_TRACE(maxShift);
    Settings settings;
    settings.PickAlignMaxShiftMs = maxShift;
    const ShotGather gather = PrecededOnsetGather(0.1, true);
    const GatherPicks picks = PickFirstBreaks(gather, settings);
    for (std::size_t i = 0; i < gather.Traces.size(); ++i) {
      ASSERT_TRUE(picks.PerTrace[i]) << i;
      EXPECT_NEAR(picks.PerTrace[i]->TimeMs, HeadWaveMs(gather.Traces[i].Receiver.X), 0.5) << i;
    }
  }
}

// A slow swell under the first breaks (an 8 Hz wave of a quarter of the
// onset's amplitude, its phase changing from trace to trace): the onset
// rises out of a slope, or turns it over, rather than out of a flat line;
// the pick still lies within 1 ms of the first break.
TEST(FirstBreakPicker, AnOnsetOnASlowSwellIsPickedWhereTheSwellIsLeft) {
  ShotGather gather = PrecededOnsetGather(0.0);
  for (std::size_t i = 0; i < gather.Traces.size(); ++i) {
    RecordTrace& trace = gather.Traces[i];
    const double amplitude = 1000.0 / (1.0 + trace.Receiver.X / 10.0);
    for (std::size_t k = 0; k < trace.Samples.size(); ++k)
      trace.Samples[k] +=
          static_cast<float>(0.25 * amplitude *
                             std::sin(2 * std::numbers::pi * 0.008 * trace.TimeOfSample(k) +
                                      0.7 * static_cast<double>(i)));
  }
  const GatherPicks picks = PickFirstBreaks(gather);
  for (std::size_t i = 0; i < gather.Traces.size(); ++i) {
    ASSERT_TRUE(picks.PerTrace[i]) << i;
    EXPECT_NEAR(picks.PerTrace[i]->TimeMs, HeadWaveMs(gather.Traces[i].Receiver.X), 1.0) << i;
  }
}

// A faster refractor overtakes the head wave of HeadWaveMs: 2 m/ms with
// intercept 12 ms, and 5 m/ms with intercept 30 ms; 12 + x / 2 = 30 + x / 5
// at the crossover x = 60 m, beyond which the faster wave comes first, by
// 0.3 (x - 60) ms: 1.5 ms more on each trace, 17.25 ms at 117.5 m. It is a
// 40 Hz onset of `ratio` times the slower one's amplitude, which goes on
// behind it, in the same noise (rms 2.3, uniform in +-4).
double FasterHeadWaveMs(double offset) {
  return 30.0 + offset / 5.0;
}
ShotGather OvertakenGather(double ratio) {
  ShotGather gather;
  Noise noise(23);
  for (std::size_t i = 0; i < 24; ++i) {
    RecordTrace trace = LineTrace(i, 2000);
    const double amplitude = 1000.0 / (1.0 + trace.Receiver.X / 10.0);
    const double slower = HeadWaveMs(trace.Receiver.X);
    const double faster = FasterHeadWaveMs(trace.Receiver.X);
    for (std::size_t k = 0; k < trace.Samples.size(); ++k) {
      const double t = trace.TimeOfSample(k);
      double v = 4.0 * noise.Next() + DecayingOnset(t, slower, amplitude, 0.06);
      if (faster < slower) v += DecayingOnset(t, faster, ratio * amplitude, 0.04);
      trace.Samples[k] = static_cast<float>(v);
    }
    gather.Traces.push_back(std::move(trace));
  }
  return gather;
}

// Behind the crossover the picks must follow the first, weaker arrival, not
// the stronger one that falls ever later behind it; where the weaker one
// fades into the noise (a quarter: 23 at 117.5 m, clear; a tenth: 9 at
// 97.5 m, an rms of 2.8 times the noise's over its first cycle, less over
// the few ms ahead of the slower wave), the trace gets no pick rather than
// the slower wave. A 40 Hz onset rises out of the noise within a quarter of
// its period (6.25 ms), so its pick may lie late by up to 2 ms.
TEST(FirstBreakPicker, AWeakerFasterArrivalThatOvertakesIsPickedNotTheWaveBehindIt) {
  struct Case {
    double Ratio;             // of the faster wave's amplitude to the slower one's
    std::size_t LeastPicked;  // of the 12 traces beyond the crossover
    double ToleranceMs;       // late, of every pick
  };
  const Case cases[] = {{0.25, 12, 1.5}, {0.1, 6, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ratio);
    const ShotGather gather = OvertakenGather(c.Ratio);
    const GatherPicks picks = PickFirstBreaks(gather);
    std::size_t pickedBeyond = 0;
    for (std::size_t i = 0; i < gather.Traces.size(); ++i) {
      const double x = gather.Traces[i].Receiver.X;
      const double first = std::min(HeadWaveMs(x), FasterHeadWaveMs(x));
      if (x < 60.0) {
        ASSERT_TRUE(picks.PerTrace[i]) << x;
      }
      if (!picks.PerTrace[i]) continue;
      if (x > 60.0) ++pickedBeyond;
      EXPECT_GE(picks.PerTrace[i]->TimeMs, first - 0.5) << x;
      EXPECT_LE(picks.PerTrace[i]->TimeMs, first + c.ToleranceMs) << x;
    }
    EXPECT_GE(pickedBeyond, c.LeastPicked);
  }
}

TEST(FirstBreakPicker, RefusesSettingsOutOfRange) {
  Settings settings;
  settings.PickWindowMs = 0.0;
  EXPECT_THROW(PickFirstBreaks(SyntheticGather(), settings), SettingError);
  settings = {};
  settings.PickAlignMaxShiftMs = -1.0;
  EXPECT_THROW(PickFirstBreaks(SyntheticGather(), settings), SettingError);
}

}  // namespace
}  // namespace stratovel
