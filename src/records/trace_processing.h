#pragma once
// Processing of seismic traces for display: what the gather page shows, not
// what the picker reads (it takes the recorded samples). Every function
// works in place on one trace of samples at a constant interval; amplitudes
// are in whatever unit the record holds until a scaling makes them
// dimensionless.
//
// The order of the steps (DisplayProcessor) is: band-pass filter, scaling
// (per-trace normalisation or AGC), gain, clip. After the scaling an
// amplitude of 1 is drawn as one trace spacing.
//
// The band-pass is a Butterworth high-pass at LowCutHz in series with a
// Butterworth low-pass at HighCutHz, each of `Poles` poles (bilinear
// transform with prewarped corners), run forward and then backward over the
// trace. The two passes cancel each other's phase: a symmetric pulse stays
// symmetric about the same sample, and the amplitude response is the square
// of one pass,
//   |H(f)|² = 1 / (1 + (w_lo / w)^2n) · 1 / (1 + (w / w_hi)^2n),
//   w = tan(π f Δt) (Δt in seconds), w_lo = tan(π LowCutHz Δt), w_hi = tan(π HighCutHz Δt),
// so a corner frequency passes 1/4 of its amplitude (−12 dB) and a
// frequency far inside the band passes unchanged. A corner of 0 leaves that
// side open. The trace is extended at both ends by its odd reflection and
// each pass starts from the steady state of its first sample, so that the
// ends do not ring.

#include <cstddef>
#include <span>
#include <vector>

namespace stratovel {

// Scales the trace so that its largest absolute amplitude is 1; a trace of
// zeros stays as it is.
void NormaliseTrace(std::span<float> trace);

// Automatic gain control: divides every sample by the root mean square of
// the samples in a window of windowSamples (at least 1) centred on it,
// shortened at the trace's ends. A window of only zeros gives 0.
void ApplyAgc(std::span<float> trace, std::size_t windowSamples);

// Multiplies by gain, then limits every sample to −clip..clip (clip ≤ 0:
// no limit).
void ApplyGainAndClip(std::span<float> trace, double gain, double clip);

// The zero-phase Butterworth band-pass described above. Throws
// std::invalid_argument when the sample interval is not above 0, a corner
// is negative or not below the Nyquist frequency 1 / (2 Δt), the low corner
// is not below the high one, or poles is not 1 to 10.
class ZeroPhaseBandPass {
 public:
  ZeroPhaseBandPass(double sampleIntervalMs, double lowCutHz, double highCutHz, int poles);

  // True when both corners are 0: Apply leaves the trace as it is.
  bool PassesAll() const { return sections_.empty(); }
  void Apply(std::span<float> trace) const;

 private:
  // One second-order section, transposed direct form II, a0 = 1.
  struct Section {
    double b0, b1, b2, a1, a2;
  };
  void AddButterworth(double corner, int poles, bool highPass);
  void Pass(std::vector<double>& samples) const;

  std::vector<Section> sections_;
};

enum class TraceScaling {
  None,   // the recorded amplitudes
  Trace,  // each trace normalised to its own largest amplitude
  Agc,    // automatic gain control over AgcWindowMs
};

struct DisplayProcessing {
  double LowCutHz = 0.0;   // 0: no low cut
  double HighCutHz = 0.0;  // 0: no high cut
  int FilterPoles = 4;
  TraceScaling Scaling = TraceScaling::Trace;
  double AgcWindowMs = 100.0;
  double Gain = 1.0;
  double Clip = 0.0;  // in trace spacings after the gain; 0 or less: no clip
};

// The steps of a DisplayProcessing for records of one sample interval, with
// the filter designed once; samples that are not finite are taken as 0. Throws
// std::invalid_argument as ZeroPhaseBandPass does, and when the AGC window is not above 0.
class DisplayProcessor {
 public:
  DisplayProcessor(const DisplayProcessing& processing, double sampleIntervalMs);
  void Apply(std::span<float> trace) const;

 private:
  DisplayProcessing processing_;
  ZeroPhaseBandPass filter_;
  std::size_t agcSamples_ = 1;
};

}  // namespace stratovel
