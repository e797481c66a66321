// Building the linearised system of a large survey: 100 sources x 10,000
// receivers on a 100 x 100 grid, two layers (a million equations). Prints the
// time to trace the rays (SystemBuilder construction), the time of one and of
// a second Build (reusing the storage), the system's size and the peak memory.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/physics/grid.h"
#include "engine/physics/linear_system.h"
#include "support/fake_host.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // ru_maxrss is in kilobytes
}

// Receivers on a 100 x 100 lattice at x, y = 0.3 .. 99.3 (GridNX = Round(99.3)
// + 1 = 100), sources on a 10 x 10 lattice inside, every source recorded by
// every receiver as a refracted arrival.
stratovel::Survey MakeLargeSurvey() {
  using namespace stratovel;
  Survey s;
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b) s.SourceXY.push_back({10.0 * a + 4.7, 10.0 * b + 4.7});
  const int receivers = 100 * 100;
  s.TimeData.reserve(static_cast<std::size_t>(receivers) * 100);
  for (int src = 0; src < 100; ++src)
    for (int r = 0; r < receivers; ++r) {
      const TCoord position{r % 100 + 0.3, r / 100 + 0.3};
      s.ReceiverXY.push_back(position);
      const double time = 20.0 + 0.01 * r;
      TTimeRecord record;
      record.Source = src;
      record.Time = time;
      record.LayerAsRead = 2.0;
      record.Layer = 2;
      record.FirstRecord = r;
      record.Receiver = r;
      s.TimeData.push_back(record);
      s.RawTime.push_back(time);
    }
  s.SourceCount = 100;
  s.ArrivalCount = static_cast<int>(s.TimeData.size());
  s.ReceiverCount = receivers;
  s.LayerCount = 2;
  s.XMin = s.YMin = 0.3;
  s.XMax = s.YMax = 99.3;
  return s;
}

}  // namespace

int main() {
  using namespace stratovel;
  const Survey survey = MakeLargeSurvey();
  Settings settings;
  testing::FakeHost host;

  auto start = Clock::now();
  const RunGeometry geometry = BuildRunGeometry(survey, settings.GridSpacing);
  const double geometrySeconds = Seconds(start);

  start = Clock::now();
  const SystemBuilder builder(geometry, settings, {}, host);
  const double traceSeconds = Seconds(start);

  Grid3 velocity(2, geometry.GridNX, geometry.GridNY, 0.8);
  for (int ix = 0; ix < geometry.GridNX; ++ix)
    for (int iy = 0; iy < geometry.GridNY; ++iy) velocity.At(1, ix, iy) = 2.5;
  SparseSystem system;
  start = Clock::now();
  builder.Build(velocity, system);
  const double buildSeconds = Seconds(start);
  start = Clock::now();
  builder.Build(velocity, system);
  const double rebuildSeconds = Seconds(start);

  std::printf("grid %d x %d, %d unknowns, %d equations, %zu coefficients\n", geometry.GridNX,
              geometry.GridNY, system.UnknownCount, system.EquationCount, system.Value.size());
  std::printf("geometry: %.2f s\n", geometrySeconds);
  std::printf("tracing (SystemBuilder): %.2f s\n", traceSeconds);
  std::printf("Build: %.2f s, second Build: %.2f s\n", buildSeconds, rebuildSeconds);
  std::printf("peak memory: %.0f MB\n", PeakMegabytes());
  std::printf("messages: %zu\n", host.errors.size());
  return 0;
}
