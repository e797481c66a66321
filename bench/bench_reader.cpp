// Loads a generated travel-time file of 1,000,000 arrival lines from 100
// sources (10,000 receiver positions on a 100 x 100 grid, every source on one
// of them) and prints the time ReadTravelTimeFile takes.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

int main() {
  constexpr int kSources = 100;
  constexpr int kSide = 100;  // receivers per grid row and column

  stratovel::testing::TempDir dir;
  const std::string path = dir.File("bench.csv");
  {
    std::ofstream file(path);
    char line[128];
    for (int s = 0; s < kSources; ++s) {
      std::snprintf(line, sizeof line, "%.1f %.1f 0 0\n", (s % 10) * 10.0, (s / 10) * 10.0);
      file << line;
      for (int r = 0; r < kSide * kSide; ++r) {
        const double x = (r % kSide) * 1.0 + 0.5 * (r % 2);
        const double y = (r / kSide) * 1.0;
        const double time = 3.0 + 0.001 * r + 0.01 * s;
        std::snprintf(line, sizeof line, "%.1f %.1f %.4f %d\n", x, y, time, 1 + r % 3);
        file << line;
      }
    }
  }

  const auto start = std::chrono::steady_clock::now();
  const stratovel::Survey survey = stratovel::ReadTravelTimeFile(path);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("ReadTravelTimeFile: %d arrivals, %d sources, %d receivers, %zu pairs: %.3f s\n",
              survey.ArrivalCount, survey.SourceCount, survey.ReceiverCount,
              survey.SourceReceiverPairs.size(), seconds);
  return 0;
}
