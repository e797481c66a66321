// The automatic layer assignment on 1,000,000 picks of crossing profiles:
// 20 lines of 500 geophones every 2 m (10 along x, 10 along y, crossing in a
// grid), a shot on every 20th geophone of each line, each shot recorded by
// the 500 geophones of its own line: 20 x 100 x 500 picks. The model is a
// near-surface layer whose velocity grows from 0.4 to 0.8 km/s down to 8 m
// over a 2.5 km/s refractor, with 0.5 ms of picking noise; shots stand on
// geophones, so every pair of shots on a line gives a reciprocal pair.
// Prints the processor and wall time of each rule and layer count, and the
// share of picks given their true layer (two layers). Goal: under a
// second each.
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "survey/layer_assignment.h"
#include "survey/survey.h"
#include "survey/travel_time_reader.h"

namespace {

double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Diving wave through v(z) = v0 + g z, head wave along the refractor below
// depth h (see the assignment's tests for the formulas).
struct Site {
  double v0 = 0.4, g = 0.05, h = 8, v2 = 2.5;
  double delay = 0;
  Site() {
    const int steps = 2000;
    double integral = 0;
    for (int k = 0; k <= steps; ++k) {
      const double z = h * k / steps, v = v0 + g * z;
      const double weight = (k == 0 || k == steps) ? 1 : (k % 2 == 1 ? 4 : 2);
      integral += weight * std::sqrt(1 / (v * v) - 1 / (v2 * v2));
    }
    delay = 2 * integral * h / steps / 3;
  }
  // Time and true layer at offset x.
  std::pair<double, int> At(double x) const {
    const double head = x / v2 + delay;
    const double u = g * x / (2 * v0);
    const double turning = v0 / g * (std::sqrt(1 + u * u) - 1);
    const double diving = 2 / g * std::asinh(u);
    return turning <= h && diving <= head ? std::pair{diving, 1} : std::pair{head, 2};
  }
};

}  // namespace

int main() {
  const Site site;
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 0.5);
  stratovel::Survey survey;
  std::vector<int> truth;
  const int lines = 20, geophones = 500, shotEvery = 5;
  const double spacing = 2.0, lineGap = 100.0;
  for (int line = 0; line < lines; ++line) {
    const bool alongX = line < lines / 2;
    const double offsetAcross = (line % (lines / 2)) * lineGap;
    auto position = [&](int g) {
      const double along = g * spacing;
      return alongX ? stratovel::TCoord{along, offsetAcross}
                    : stratovel::TCoord{offsetAcross, along};
    };
    for (int shot = 0; shot < geophones; shot += shotEvery) {
      const auto source = static_cast<std::int32_t>(survey.SourceXY.size());
      survey.SourceXY.push_back(position(shot));
      for (int g = 0; g < geophones; ++g) {
        const double x = std::abs(g - shot) * spacing;
        const auto [time, layer] = site.At(x);
        stratovel::TTimeRecord record;
        record.Source = source;
        record.Time = x > 0 ? time + noise(random) : 0.0;
        record.LayerAsRead = 1;
        record.Layer = 1;
        survey.TimeData.push_back(record);
        survey.ReceiverXY.push_back(position(g));
        survey.RawTime.push_back(record.Time);
        truth.push_back(layer);
      }
    }
  }
  stratovel::DeriveSurveyGeometry(survey, "/bench/lines.csv");
  std::printf("%d picks, %d shots\n", survey.ArrivalCount, survey.SourceCount);

  struct Run {
    const char* name;
    stratovel::BreakRule rule;
    int layers;
  };
  for (const Run& run : {Run{"first-break, 2 layers", stratovel::BreakRule::FirstBreak, 2},
                         Run{"first-break, 3 layers", stratovel::BreakRule::FirstBreak, 3},
                         Run{"best-fit, 2 layers", stratovel::BreakRule::BestFit, 2},
                         Run{"best-fit, 3 layers", stratovel::BreakRule::BestFit, 3}}) {
    stratovel::LayerAssignmentOptions options;
    options.Rule = run.rule;
    options.Layers = run.layers;
    stratovel::LayerAssignmentReport report;
    const double cpu = CpuMs();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> layers = stratovel::AssignLayers(survey, options, &report);
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double used = CpuMs() - cpu;
    std::size_t right = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) right += layers[i] == truth[i] ? 1 : 0;
    std::printf("%-24s %8.1f ms wall %8.1f ms CPU%s, %d reciprocal pairs", run.name, wall, used,
                used < 1000 ? "" : " (over a second)", report.ReciprocalPairs);
    // The site has two layers: only then is the share of true layers a test.
    if (run.layers == 2)
      std::printf(", %.1f %% true layers",
                  100.0 * static_cast<double>(right) / static_cast<double>(layers.size()));
    std::printf("\n");
  }
  return 0;
}
