// Whole inversion runs on synthetic surveys of growing size: time per
// iteration, time of the run, peak memory and the solver's route. Each case
// runs in a child process so that its peak memory is its own.
//   bench_run [case number]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/host.h"
#include "engine/run/inversion_run.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
using stratovel::testing::SyntheticSurveySpec;

struct BenchCase {
  const char* name;
  SyntheticSurveySpec spec;
  double gridSpacing;
};

// Sets only the lattice sizes and the noise; all other fields keep the defaults of
// SyntheticSurveySpec. Counts are products: Spec(5, 4, 20, 20) gives 20 sources and 400 receivers.
SyntheticSurveySpec Spec(int sx, int sy, int rx, int ry) {
  SyntheticSurveySpec spec;
  spec.sourcesX = sx;
  spec.sourcesY = sy;
  spec.receiversX = rx;
  spec.receiversY = ry;
  spec.timeNoise = 0.05;
  return spec;
}

const std::vector<BenchCase> kCases = {
    {"25 sources x 121 receivers, 100 m at 1 m", Spec(5, 5, 11, 11), 1.0},
    {"20 sources x 400 receivers, 100 m at 2 m", Spec(5, 4, 20, 20), 2.0},
    {"60 sources x 1500 receivers, 100 m at 2.5 m", Spec(10, 6, 50, 30), 2.5},
};

// Turns the run's progress messages into a clock: each status text that begins with "Iteration "
// adds one time stamp, and other texts are ignored.
class TimingHost : public stratovel::Host {
 public:
  void SetStatusText(const std::string& text) override {
    // With position 0, rfind can match only at the start, so this is a prefix test.
    if (text.rfind("Iteration ", 0) == 0) stamps.push_back(Clock::now());
  }
  void ShowError(const std::string& message) override {
    std::fprintf(stderr, "error box: %s\n", message.c_str());
  }
  std::vector<Clock::time_point> stamps;
};

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void RunCase(const BenchCase& c) {
  stratovel::testing::TempDir dir;
  stratovel::testing::WriteSyntheticSurvey(c.spec, dir.File("bench.csv"));
  const stratovel::Survey survey = stratovel::ReadTravelTimeFile(dir.File("bench.csv"));
  stratovel::Settings settings;
  settings.GridSpacing = c.gridSpacing;
  stratovel::Model model;
  TimingHost host;
  // Writing and reading the survey stay outside the timed span, though they still count towards
  // the peak memory below.
  const auto start = Clock::now();
  stratovel::RunInversion(survey, settings, {}, host, model,
                          [](const stratovel::Model&) { return true; });
  const auto end = Clock::now();

  const long unknowns = static_cast<long>(model.Solution.size());
  const long equations = static_cast<long>(survey.ArrivalCount + survey.SourceReceiverPairs.size());
  std::printf("%s\n  unknowns %ld, equations %ld, grid %d x %d, route %s\n", c.name, unknowns,
              equations, model.GridNX, model.GridNY, model.SolverRoute.c_str());
  std::printf(
      "  until iteration 1 is reported (grid, direct waves, rays, first solve) then each"
      " further iteration:");
  // Stamps 4, 6 and 9 s after the start print as 4, 2 and 3. Time after the last stamp shows only
  // in the whole run.
  Clock::time_point previous = start;
  for (const auto& stamp : host.stamps) {
    std::printf(" %.2f", Seconds(previous, stamp));
    previous = stamp;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(" s\n  whole run %.2f s, peak memory %.0f MB\n", Seconds(start, end),
              usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  // The case number counts from 0 and runs in this process without a fork; at() throws when it is
  // out of range.
  if (argc == 2) {
    RunCase(kCases.at(std::atoi(argv[1])));
    return 0;
  }
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      RunCase(kCases[i]);
      std::fflush(stdout);
      // _exit skips the stdio flush of a normal exit, hence the explicit fflush before it.
      _exit(0);
    }
    int status = 0;
    // Waiting here keeps the cases from running at the same time and distorting each other's
    // times.
    waitpid(child, &status, 0);
  }
  return 0;
}
