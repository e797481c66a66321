#include "records/trace_processing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace stratovel {
namespace {

std::string Hz(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text + " Hz";
}

}  // namespace

void NormaliseTrace(std::span<float> trace) {
  float peak = 0.0f;
  for (float sample : trace) peak = std::max(peak, std::abs(sample));
  if (!(peak > 0.0f) || !std::isfinite(peak)) return;
  const double scale = 1.0 / static_cast<double>(peak);
  for (float& sample : trace) sample = static_cast<float>(sample * scale);
}

void ApplyAgc(std::span<float> trace, std::size_t windowSamples) {
  const std::size_t n = trace.size();
  if (n == 0) return;
  const std::size_t window = std::clamp<std::size_t>(windowSamples, 1, n);
  const std::size_t before = window / 2;
  std::vector<double> square(n);
  for (std::size_t i = 0; i < n; ++i) square[i] = static_cast<double>(trace[i]) * trace[i];
  // The window [lo, hi) slides one sample at a time; its sum is formed anew
  // every `window` steps, so that rounding from adding and removing samples
  // of very different size never builds up over the trace.
  std::size_t lo = 0, hi = 0;
  double sum = 0.0;
  std::vector<double> rms(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t newLo = i > before ? i - before : 0;
    const std::size_t newHi = std::min(n, newLo + window);
    if (i % window == 0) {
      lo = newLo;
      hi = newHi;
      sum = 0.0;
      for (std::size_t k = lo; k < hi; ++k) sum += square[k];
    } else {
      for (; hi < newHi; ++hi) sum += square[hi];
      for (; lo < newLo; ++lo) sum -= square[lo];
    }
    rms[i] = std::sqrt(std::max(0.0, sum) / static_cast<double>(hi - lo));
  }
  for (std::size_t i = 0; i < n; ++i)
    trace[i] = rms[i] > 0.0 ? static_cast<float>(trace[i] / rms[i]) : 0.0f;
}

void ApplyGainAndClip(std::span<float> trace, double gain, double clip) {
  const auto limit = static_cast<float>(clip);
  for (float& sample : trace) {
    sample = static_cast<float>(sample * gain);
    if (clip > 0.0) sample = std::clamp(sample, -limit, limit);
  }
}

ZeroPhaseBandPass::ZeroPhaseBandPass(double sampleIntervalMs, double lowCutHz, double highCutHz,
                                     int poles) {
  if (!(sampleIntervalMs > 0.0) || !std::isfinite(sampleIntervalMs))
    throw std::invalid_argument("The sample interval " + std::to_string(sampleIntervalMs) +
                                " ms is not above 0");
  const double dt = sampleIntervalMs / 1000.0;  // s
  if (poles < 1 || poles > 10)
    throw std::invalid_argument("The filter's number of poles " + std::to_string(poles) +
                                " is not 1 to 10");
  const double nyquist = 0.5 / dt;
  for (double corner : {lowCutHz, highCutHz}) {
    if (!(corner >= 0.0) || !(corner < nyquist))
      throw std::invalid_argument("The filter corner " + Hz(corner) +
                                  " is not 0 or above and below the Nyquist frequency " +
                                  Hz(nyquist) + " of the record");
  }
  if (lowCutHz > 0.0 && highCutHz > 0.0 && !(lowCutHz < highCutHz))
    throw std::invalid_argument("The low cut " + Hz(lowCutHz) + " is not below the high cut " +
                                Hz(highCutHz));
  if (lowCutHz > 0.0) AddButterworth(std::tan(std::numbers::pi * lowCutHz * dt), poles, true);
  if (highCutHz > 0.0) AddButterworth(std::tan(std::numbers::pi * highCutHz * dt), poles, false);
}

// The analog Butterworth prototype of `poles` poles has the conjugate pairs
// s² + 2 sin(π (2k + 1) / 2n) s + 1 and, for odd n, the real pole s + 1; the
// bilinear transform s = (1 − z⁻¹) / (K (1 + z⁻¹)) with the prewarped
// corner K maps the prototype's corner (ω = 1) onto the digital one.
void ZeroPhaseBandPass::AddButterworth(double k, int poles, bool highPass) {
  const double k2 = k * k;
  for (int pair = 0; pair < poles / 2; ++pair) {
    const double a = 2.0 * std::sin(std::numbers::pi * (2.0 * pair + 1.0) / (2.0 * poles));
    const double norm = 1.0 / (1.0 + a * k + k2);
    const double a1 = 2.0 * (k2 - 1.0) * norm, a2 = (1.0 - a * k + k2) * norm;
    if (highPass)
      sections_.push_back({norm, -2.0 * norm, norm, a1, a2});
    else
      sections_.push_back({k2 * norm, 2.0 * k2 * norm, k2 * norm, a1, a2});
  }
  if (poles % 2 == 1) {
    const double norm = 1.0 / (1.0 + k);
    const double a1 = (k - 1.0) * norm;
    if (highPass)
      sections_.push_back({norm, -norm, 0.0, a1, 0.0});
    else
      sections_.push_back({k * norm, k * norm, 0.0, a1, 0.0});
  }
}

// One pass over the samples through every section, each started in the
// steady state that a constant input equal to the first sample would have
// brought it to.
void ZeroPhaseBandPass::Pass(std::vector<double>& samples) const {
  double level = samples.front();
  for (const Section& s : sections_) {
    const double gain = (s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2);
    double z2 = (s.b2 - s.a2 * gain) * level;
    double z1 = (s.b1 - s.a1 * gain) * level + z2;
    for (double& x : samples) {
      const double y = s.b0 * x + z1;
      z1 = s.b1 * x - s.a1 * y + z2;
      z2 = s.b2 * x - s.a2 * y;
      x = y;
    }
    level *= gain;
  }
}

void ZeroPhaseBandPass::Apply(std::span<float> trace) const {
  if (sections_.empty() || trace.empty()) return;
  const std::size_t n = trace.size();
  // Odd reflection about the end samples keeps the trace and its slope
  // continuous there.
  const std::size_t pad = std::min(n - 1, 6 * sections_.size() + 3);
  std::vector<double> x(n + 2 * pad);
  for (std::size_t i = 0; i < n; ++i) x[pad + i] = trace[i];
  const double first = trace.front(), last = trace.back();
  for (std::size_t i = 1; i <= pad; ++i) {
    x[pad - i] = 2.0 * first - trace[i];
    x[pad + n - 1 + i] = 2.0 * last - trace[n - 1 - i];
  }
  Pass(x);
  std::reverse(x.begin(), x.end());
  Pass(x);
  std::reverse(x.begin(), x.end());
  for (std::size_t i = 0; i < n; ++i) trace[i] = static_cast<float>(x[pad + i]);
}

DisplayProcessor::DisplayProcessor(const DisplayProcessing& processing, double sampleIntervalMs)
    : processing_(processing),
      filter_(sampleIntervalMs, processing.LowCutHz, processing.HighCutHz, processing.FilterPoles) {
  if (processing.Scaling == TraceScaling::Agc) {
    if (!(processing.AgcWindowMs > 0.0) || !std::isfinite(processing.AgcWindowMs))
      throw std::invalid_argument("The AGC window " + std::to_string(processing.AgcWindowMs) +
                                  " ms is not above 0");
    agcSamples_ = static_cast<std::size_t>(
        std::clamp(std::round(processing.AgcWindowMs / sampleIntervalMs), 1.0, 1e9));
  }
}

void DisplayProcessor::Apply(std::span<float> trace) const {
  // A sample that is not a number (a damaged float record) would spread
  // through the filter over the whole trace; it is drawn as 0 instead.
  for (float& sample : trace)
    if (!std::isfinite(sample)) sample = 0.0f;
  filter_.Apply(trace);
  switch (processing_.Scaling) {
    case TraceScaling::None:
      break;
    case TraceScaling::Trace:
      NormaliseTrace(trace);
      break;
    case TraceScaling::Agc:
      ApplyAgc(trace, agcSamples_);
      break;
  }
  ApplyGainAndClip(trace, processing_.Gain, processing_.Clip);
}

}  // namespace stratovel
