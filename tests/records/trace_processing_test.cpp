#include "records/trace_processing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace stratovel {
namespace {

constexpr double kPi = std::numbers::pi;

// The amplitude that the forward and backward passes leave of a sine at f:
// the square of one Butterworth pass of each side, from the closed form of
// its magnitude with prewarped frequencies.
double ExpectedAmplitude(double f, double dt, double low, double high, int poles) {
  const double w = std::tan(kPi * f * dt);
  double power = 1.0;
  if (low > 0.0) power /= 1.0 + std::pow(std::tan(kPi * low * dt) / w, 2 * poles);
  if (high > 0.0) power /= 1.0 + std::pow(w / std::tan(kPi * high * dt), 2 * poles);
  return power;  // |H|² of one pass = amplitude after two
}

struct SineCase {
  double low, high;
  int poles;
  double frequency;
};

// Sines through the filter, measured in the middle of a long trace where the
// ends no longer matter: the amplitude follows the closed form and the
// phase is unchanged (no cosine part appears).
TEST(ZeroPhaseBandPass, PassesEachFrequencyByTheButterworthFormulaWithoutPhaseShift) {
  const double dt = 0.001;  // 1 kHz sampling, Nyquist 500 Hz
  const SineCase cases[] = {
      {10.0, 100.0, 4, 40.0},   // inside the band: about 1
      {10.0, 100.0, 4, 10.0},   // at the low corner: about 1/4
      {10.0, 100.0, 4, 100.0},  // at the high corner
      {10.0, 100.0, 4, 5.0},    // an octave below: 1 / (1 + 2^8) in power per pass
      {10.0, 100.0, 4, 200.0},  // an octave above
      {10.0, 100.0, 2, 20.0},   // fewer poles, a wider skirt
      {0.0, 60.0, 3, 45.0},     // low-pass only, odd number of poles
      {30.0, 0.0, 1, 15.5},     // high-pass only, one pole
      {30.0, 0.0, 5, 400.0},    // near Nyquist
  };
  for (const SineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << "-" << c.high << " Hz, " << c.poles
                                    << " poles, sine at " << c.frequency << " Hz");
    const ZeroPhaseBandPass filter(dt * 1000.0, c.low, c.high, c.poles);
    const std::size_t n = 8000, from = 3000, count = 2000;  // count: whole periods of each f
    std::vector<float> trace(n);
    const double omega = 2.0 * kPi * c.frequency * dt, phase = 0.3;
    for (std::size_t i = 0; i < n; ++i)
      trace[i] = static_cast<float>(std::sin(omega * static_cast<double>(i) + phase));
    filter.Apply(trace);
    double inPhase = 0.0, quadrature = 0.0;
    for (std::size_t i = from; i < from + count; ++i) {
      const double arg = omega * static_cast<double>(i) + phase;
      inPhase += trace[i] * std::sin(arg);
      quadrature += trace[i] * std::cos(arg);
    }
    inPhase *= 2.0 / count;
    quadrature *= 2.0 / count;
    const double expected = ExpectedAmplitude(c.frequency, dt, c.low, c.high, c.poles);
    EXPECT_NEAR(inPhase, expected, 1e-4 + 1e-3 * expected);
    EXPECT_NEAR(quadrature, 0.0, 1e-4);
  }
}

// A Ricker wavelet of 60 Hz at sample 300 of a 0.5 ms trace: after a
// band-pass that changes its shape a lot, it is still symmetric about
// sample 300 and its peak is there.
TEST(ZeroPhaseBandPass, KeepsASymmetricPulseSymmetricAboutTheSameSample) {
  const double dt = 0.0005;
  const std::size_t n = 1000, centre = 300;
  std::vector<float> trace(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = (static_cast<double>(i) - centre) * dt, a = kPi * 60.0 * t;
    trace[i] = static_cast<float>((1.0 - 2.0 * a * a) * std::exp(-a * a));
  }
  const std::vector<float> before = trace;
  ZeroPhaseBandPass(dt * 1000.0, 80.0, 150.0, 4).Apply(trace);
  EXPECT_NE(trace, before);
  const auto peak = std::max_element(trace.begin(), trace.end(),
                                     [](float a, float b) { return std::abs(a) < std::abs(b); });
  EXPECT_EQ(static_cast<std::size_t>(peak - trace.begin()), centre);
  for (std::size_t k = 1; k < 250; ++k)
    ASSERT_NEAR(trace[centre + k], trace[centre - k], 1e-5 * std::abs(*peak)) << "lag " << k;
}

// The passes start from the steady state of the end samples, so a constant
// trace comes out of a low-pass unchanged and out of a high-pass as zeros,
// right up to its ends (no ringing where the trace starts or stops).
TEST(ZeroPhaseBandPass, DoesNotRingAtTheEndsOfAConstantTrace) {
  std::vector<float> low(500, 3.0f), high(500, 3.0f);
  ZeroPhaseBandPass(1.0, 0.0, 50.0, 6).Apply(low);
  ZeroPhaseBandPass(1.0, 5.0, 0.0, 6).Apply(high);
  for (std::size_t i = 0; i < low.size(); ++i) {
    ASSERT_NEAR(low[i], 3.0, 1e-5) << i;
    ASSERT_NEAR(high[i], 0.0, 1e-5) << i;
  }
}

TEST(ZeroPhaseBandPass, WithoutCornersLeavesTheTraceAndShortTracesAlone) {
  const ZeroPhaseBandPass open(1.0, 0.0, 0.0, 4);
  EXPECT_TRUE(open.PassesAll());
  std::vector<float> trace = {1.0f, -2.0f, 5.0f};
  open.Apply(trace);
  EXPECT_EQ(trace, (std::vector<float>{1.0f, -2.0f, 5.0f}));
  std::vector<float> one = {2.0f}, none;
  ZeroPhaseBandPass(1.0, 0.0, 100.0, 4).Apply(one);
  ZeroPhaseBandPass(1.0, 0.0, 100.0, 4).Apply(none);
  EXPECT_NEAR(one[0], 2.0, 1e-6);
}

TEST(ZeroPhaseBandPass, RefusesCornersOutsideTheRecordsBand) {
  struct Bad {
    double dtMs, low, high;
    int poles;
    const char* says;
  };
  const Bad cases[] = {
      {1.0, 0.0, 500.0, 4, "Nyquist frequency 500 Hz"},
      {1.0, 600.0, 0.0, 4, "600 Hz"},
      {1.0, -1.0, 100.0, 4, "-1 Hz"},
      {1.0, 100.0, 50.0, 4, "low cut 100 Hz is not below the high cut 50 Hz"},
      {1.0, 100.0, 100.0, 4, "not below"},
      {0.0, 0.0, 100.0, 4, "sample interval"},
      {1.0, 10.0, 100.0, 0, "poles 0"},
      {1.0, 10.0, 100.0, 11, "poles 11"},
      {1.0, std::nan(""), 100.0, 4, "corner"},
  };
  for (const Bad& c : cases) {
    try {
      ZeroPhaseBandPass(c.dtMs, c.low, c.high, c.poles);
      ADD_FAILURE() << "accepted " << c.low << "-" << c.high;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

TEST(TraceScaling, NormaliseGainAndClip) {
  std::vector<float> trace = {1.0f, -4.0f, 2.0f};
  NormaliseTrace(trace);
  EXPECT_EQ(trace, (std::vector<float>{0.25f, -1.0f, 0.5f}));
  std::vector<float> zeros(3, 0.0f);
  NormaliseTrace(zeros);
  EXPECT_EQ(zeros, std::vector<float>(3, 0.0f));

  struct GainCase {
    double gain, clip;
    std::vector<float> expected;  // of {0.25, -1, 0.5}
  };
  const GainCase cases[] = {
      {2.0, 0.0, {0.5f, -2.0f, 1.0f}},  // no clip
      {2.0, 0.8, {0.5f, -0.8f, 0.8f}},  // both signs clipped
      {1.0, 2.0, {0.25f, -1.0f, 0.5f}},
      {0.5, -1.0, {0.125f, -0.5f, 0.25f}},
  };
  for (const GainCase& c : cases) {
    std::vector<float> scaled = trace;
    ApplyGainAndClip(scaled, c.gain, c.clip);
    EXPECT_EQ(scaled, c.expected) << "gain " << c.gain << ", clip " << c.clip;
  }
}

// A square wave of amplitude 2000 for 40 samples, then 0.001 for 400: with a
// window of 8 samples every sample away from the step becomes ±1. The tiny
// part would come out wrong if the window's sum carried the rounding left
// from subtracting the large squares.
TEST(TraceScaling, AgcBringsEveryWindowToUnitRms) {
  std::vector<float> trace;
  for (int i = 0; i < 40; ++i) trace.push_back(i % 2 ? 2000.0f : -2000.0f);
  for (int i = 0; i < 400; ++i) trace.push_back(i % 2 ? 0.001f : -0.001f);
  for (int i = 0; i < 20; ++i) trace.push_back(0.0f);
  ApplyAgc(trace, 8);
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (i >= 36 && i < 44) continue;  // windows across the step
    if (i >= 436) {
      if (i >= 444) {
        ASSERT_EQ(trace[i], 0.0f) << i;  // a window of zeros
      }
      continue;
    }
    ASSERT_NEAR(std::abs(trace[i]), 1.0, 1e-4) << i;
  }
  std::vector<float> empty;
  ApplyAgc(empty, 8);
  std::vector<float> shortTrace = {3.0f, -3.0f};
  ApplyAgc(shortTrace, 100);  // the window is the whole trace
  EXPECT_NEAR(shortTrace[0], 1.0, 1e-6);
  EXPECT_NEAR(shortTrace[1], -1.0, 1e-6);
}

TEST(DisplayProcessor, FiltersThenScalesThenGainsAndClips) {
  DisplayProcessing processing;
  processing.HighCutHz = 100.0;
  processing.Scaling = TraceScaling::Trace;
  processing.Gain = 3.0;
  processing.Clip = 1.5;
  std::vector<float> trace(200, 0.0f);
  for (std::size_t i = 0; i < trace.size(); ++i)
    trace[i] =
        static_cast<float>(5.0 * std::sin(2.0 * kPi * 10.0 * 0.001 * static_cast<double>(i)));
  DisplayProcessor(processing, 1.0).Apply(trace);
  // A 10 Hz sine passes a 100 Hz high cut, is normalised to 1, tripled and
  // clipped at 1.5: its crests are flat at ±1.5 and its zero crossings stay.
  EXPECT_NEAR(*std::max_element(trace.begin(), trace.end()), 1.5, 1e-6);
  EXPECT_NEAR(*std::min_element(trace.begin(), trace.end()), -1.5, 1e-6);
  EXPECT_NEAR(trace[50], 0.0, 0.05);
  EXPECT_NEAR(trace[1], 3.0 * std::sin(2.0 * kPi * 0.01), 0.02);

  // A damaged sample stays where it is instead of spreading through the
  // filter: the trace keeps its crests and the bad sample becomes 0 before
  // filtering.
  std::vector<float> damaged = trace;
  for (std::size_t i = 0; i < damaged.size(); ++i)
    damaged[i] = static_cast<float>(std::sin(2.0 * kPi * 10.0 * 0.001 * static_cast<double>(i)));
  damaged[120] = std::numeric_limits<float>::quiet_NaN();
  damaged[121] = std::numeric_limits<float>::infinity();
  DisplayProcessor(processing, 1.0).Apply(damaged);
  for (float sample : damaged) ASSERT_TRUE(std::isfinite(sample));
  EXPECT_NEAR(*std::max_element(damaged.begin(), damaged.end()), 1.5, 1e-6);

  processing.Scaling = TraceScaling::Agc;
  processing.AgcWindowMs = 0.0;
  EXPECT_THROW(DisplayProcessor(processing, 1.0), std::invalid_argument);
  processing.AgcWindowMs = 100.0;
  processing.HighCutHz = 600.0;
  EXPECT_THROW(DisplayProcessor(processing, 1.0), std::invalid_argument);
}

}  // namespace
}  // namespace stratovel
