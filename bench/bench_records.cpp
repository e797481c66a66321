// Reading and automatic first-break picking of shot records: writes a
// SEG-2 file of 48 traces of 2,000 float32 samples (a first break on
// each, in noise), then reads and picks it FILES times over, one gather in
// memory at a time, and prints traces per second, the extrapolation to
// traces per minute and the peak resident memory. The aim is 10^6 traces
// of 2,000 samples per minute on one core. Times are processor times of
// this (single-threaded) process, so that a busy machine does not hide
// the figure; the wall time is printed beside them.
//   bench_records [FILES]   (default 2000, i.e. 96,000 traces)
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "records/first_break_picker.h"
#include "records/record_reader.h"
#include "records/seg2_builder.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  using namespace stratovel;
  const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
  constexpr int kTraces = 48;
  constexpr int kSamples = 2000;

  testing::Seg2Recipe recipe;
  std::uint32_t noise = 1;
  for (int t = 0; t < kTraces; ++t) {
    std::vector<float> v(kSamples);
    const double onset = 20.0 + 1.5 * t;  // ms, at 0.25 ms sampling
    for (int k = 0; k < kSamples; ++k) {
      noise = noise * 1664525u + 1013904223u;
      const double time = 0.25 * k;
      double value = static_cast<double>(noise >> 9) / (1u << 22) - 1.0;
      if (time >= onset)
        value += 50.0 * std::sin(0.4 * (time - onset)) * std::exp(-(time - onset) / 30);
      v[static_cast<std::size_t>(k)] = static_cast<float>(value);
    }
    recipe.Traces.push_back({4,
                             kSamples,
                             testing::Float32Data(v, false),
                             {"SAMPLE_INTERVAL 0.00025", "SOURCE_LOCATION 0",
                              "RECEIVER_LOCATION " + std::to_string(2.5 + 2.0 * t)}});
  }
  testing::TempDir dir;
  const std::string path = dir.File("shot.sg2");
  {
    const testing::Seg2Layout layout = testing::BuildSeg2(recipe);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(layout.Bytes.data()),
               static_cast<std::streamsize>(layout.Bytes.size()));
  }

  const auto wallStart = std::chrono::steady_clock::now();
  long traces = 0, picked = 0;
  double readSeconds = 0.0, pickSeconds = 0.0;
  for (int f = 0; f < files; ++f) {
    const std::clock_t start = std::clock();
    ForEachGather(path, {}, [&](ShotGather& gather) {
      const std::clock_t read = std::clock();
      const GatherPicks picks = PickFirstBreaks(gather);
      pickSeconds += static_cast<double>(std::clock() - read) / CLOCKS_PER_SEC;
      readSeconds += static_cast<double>(read - start) / CLOCKS_PER_SEC;
      traces += static_cast<long>(gather.Traces.size());
      picked += static_cast<long>(picks.PickCount());
    });
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double total = readSeconds + pickSeconds;
  std::printf(
      "%ld traces of %d samples (%ld picked): read %.3f s, pick %.3f s processor time"
      " (%.3f s wall)\n",
      traces, kSamples, picked, readSeconds, pickSeconds, wall);
  std::printf("%.0f traces/s = %.2f million traces per minute (aim 1); peak memory %ld MB\n",
              static_cast<double>(traces) / total, 60.0 * static_cast<double>(traces) / total / 1e6,
              usage.ru_maxrss / 1024);
  return 0;
}
