// Feeds arbitrary bytes to the SEG-Y reader (through segyio, which reads
// from a file: each input is written to one file of this process first),
// then every gather it accepts to the first-break picker. RecordFormatError
// (and the InputOutputError it derives from) is the expected refusal; a
// crash, a sanitizer report, a hang or any other exception is a finding,
// and so is an accepted gather that breaks the reader's promises (a sample
// interval not above 0, a delay or a pick that is not finite).
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/errors.h"
#include "records/first_break_picker.h"
#include "records/segy_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/stratovel-fuzz-segy-" + std::to_string(getpid()) + ".sgy";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  try {
    stratovel::ForEachSegyGather(path, {}, [](stratovel::ShotGather& gather) {
      std::size_t samples = 0;
      for (const stratovel::RecordTrace& trace : gather.Traces) {
        if (!(trace.SampleIntervalMs > 0.0) || !std::isfinite(trace.DelayMs)) __builtin_trap();
        samples += trace.Samples.size();
      }
      // Picking is linear in the samples; keep each input quick.
      if (samples > (1u << 18)) return;
      const stratovel::GatherPicks picks = stratovel::PickFirstBreaks(gather);
      if (picks.PerTrace.size() != gather.Traces.size()) __builtin_trap();
      for (const auto& pick : picks.PerTrace)
        if (pick && (!std::isfinite(pick->TimeMs) || !(pick->UncertaintyMs > 0.0)))
          __builtin_trap();
    });
  } catch (const stratovel::InputOutputError&) {
  }
  return 0;
}
