// Feeds arbitrary bytes to the SEG-2 reader, then the gather it accepts to
// the first-break picker. RecordFormatError (and the InputOutputError it
// derives from) is the expected refusal; a crash, a sanitizer report, a
// hang or any other exception is a finding, and so is an accepted gather
// that breaks the reader's promises (a sample interval not above 0, a
// delay or a pick that is not finite).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/errors.h"
#include "records/first_break_picker.h"
#include "records/seg2_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  try {
    const stratovel::ShotGather gather = stratovel::ParseSeg2(bytes, "/fuzz/shot.sg2");
    std::size_t samples = 0;
    for (const stratovel::RecordTrace& trace : gather.Traces) {
      if (!(trace.SampleIntervalMs > 0.0) || !std::isfinite(trace.DelayMs)) __builtin_trap();
      samples += trace.Samples.size();
    }
    // Picking is linear in the samples; keep each input quick.
    if (samples > (1u << 20)) return 0;
    const stratovel::GatherPicks picks = stratovel::PickFirstBreaks(gather);
    if (picks.PerTrace.size() != gather.Traces.size()) __builtin_trap();
    for (const auto& pick : picks.PerTrace)
      if (pick && (!std::isfinite(pick->TimeMs) || !(pick->UncertaintyMs > 0.0))) __builtin_trap();
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
