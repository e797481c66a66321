// Cost of the built-in solver on synthetic 3D surveys: the system of a first
// iteration (uniform 0.8 / 2.5 km/s model) built as a run builds it, then
// solved by each route asked for, each in a child process so that its peak
// memory is its own.
//
// Usage: bench_scaling SITE SHOT_SPACING GEO_SPACING MAX_OFFSET GRID [route ...]
//   metres; MAX_OFFSET 0 records every shot at every geophone; routes are
//   SolverRoute values (auto cholesky-P woodbury-N sparse-P eigen), auto when
//   none, or order-scotch / order-library: the sparse factorisation, solve
//   and selected inversion alone, timed step by step, with SCOTCH's nested
//   dissection or CHOLMOD's own choice of ordering; analyse-scotch /
//   analyse-library: the analysis alone (predicted factor and flops).
// Example: bench_scaling 100 20 5 0 2 auto cholesky-P woodbury-N

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/machine_resources.h"
#include "common/peak_memory.h"
#include "engine/physics/grid.h"
#include "engine/physics/linear_system.h"
#include "engine/solver/bayesian_solver.h"
#include "engine/solver/packed_normal_matrix.h"
#include "engine/solver/sparse_cholesky.h"
#include "support/fake_host.h"
#include "survey/travel_time_reader.h"
#include "synthetic_3d_survey.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double PeakMegabytes(const rusage& usage) {
  return usage.ru_maxrss / 1024.0;
}

// Non-zeros of the lower triangle of Q = GᵀG (diagonal included), or -1 when
// counting would take more than about 10¹⁰ steps.
double NormalMatrixNonZeros(const stratovel::SparseSystem& system) {
  double steps = 0.0;
  for (int i = 0; i < system.EquationCount; ++i) {
    const double count = static_cast<double>(system.RowStart[i + 1] - system.RowStart[i]);
    steps += count * count / 2.0;
  }
  if (steps > 1e10) return -1.0;
  std::vector<std::vector<int>> equationsOf(system.UnknownCount);
  for (int i = 0; i < system.EquationCount; ++i)
    for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e)
      equationsOf[system.Column[e]].push_back(i);
  std::vector<int> mark(system.UnknownCount, -1);
  double nonZeros = 0.0;
  for (int c = 0; c < system.UnknownCount; ++c) {
    mark[c] = c;
    nonZeros += 1.0;
    for (int i : equationsOf[c])
      for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e) {
        const int p = system.Column[e];
        if (p > c && mark[p] != c) {
          mark[p] = c;
          nonZeros += 1.0;
        }
      }
  }
  return nonZeros;
}

// Lower triangle of Q = GᵀG + I in compressed form (the pattern decides the
// ordering and the cost; the values only need Q positive definite).
stratovel::SparseTriangle SparseNormalMatrix(const stratovel::SparseSystem& system) {
  const std::size_t entries = system.Column.size();
  std::vector<std::int64_t> start(system.UnknownCount + 1, 0);
  for (std::int32_t column : system.Column) ++start[column + 1];
  for (int p = 0; p < system.UnknownCount; ++p) start[p + 1] += start[p];
  std::vector<std::int32_t> row(entries);
  std::vector<double> value(entries);
  std::vector<std::int64_t> mirror(entries);
  std::vector<std::int64_t> next(start.begin(), start.end() - 1);
  for (int i = 0; i < system.EquationCount; ++i)
    for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e) {
      const std::int64_t slot = next[system.Column[e]]++;
      row[slot] = i;
      value[slot] = system.Value[e];
      mirror[slot] = e;
    }
  const stratovel::GramPattern pattern{
      {start.data(), row.data(), value.data()},
      {system.RowStart.data(), system.Column.data(), system.Value.data()},
      mirror.data()};
  return stratovel::AssembleSparseGram(pattern, std::vector<double>(system.EquationCount, 1.0),
                                       std::vector<double>(system.UnknownCount, 1.0),
                                       system.UnknownCount);
}

// "2.3 s, 1.2 GB" for a step measured by meter.
std::string StepText(const stratovel::PeakMeter& meter) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s, ", meter.Seconds());
  return text + stratovel::FormatBytes(meter.PeakBytes());
}

// The sparse factorisation and selected inversion with one ordering, timed
// step by step, with the process's resident peak of each step beside the
// analysis' prediction of it.
void RunOrdering(const stratovel::SparseSystem& system, stratovel::SparseOrdering ordering,
                 bool analyseOnly) {
  using stratovel::FormatBytes;
  const double base = stratovel::ResidentBytes();
  stratovel::PeakMeter meter;
  stratovel::SparseTriangle q = SparseNormalMatrix(system);
  const std::string assembly = StepText(meter);
  meter = stratovel::PeakMeter();
  stratovel::SparseCholesky factor(system.UnknownCount, q.Row, q.Column, q.Value, ordering);
  q = {};
  const std::string analysis = StepText(meter);
  const stratovel::SparseStepBytes steps = factor.PredictedSteps();
  std::printf(
      "  ordering %s: factor %.4g entries, factorisation %.3g flops\n"
      "    predicted peak: factorisation %s, solve %s, inversion %s (%s held before the step)\n",
      factor.OrderingName(), factor.PredictedFactorEntries(), factor.PredictedFactorFlops(),
      FormatBytes(base + steps.Factorisation).c_str(), FormatBytes(base + steps.Solve).c_str(),
      FormatBytes(base + steps.Inversion).c_str(), FormatBytes(base).c_str());
  std::printf("    assembly %s\n    analysis %s\n", assembly.c_str(), analysis.c_str());
  std::fflush(stdout);
  if (analyseOnly) return;
  meter = stratovel::PeakMeter();
  if (!factor.Factorise()) {
    std::printf("    not positive definite\n");
    return;
  }
  std::printf("    factorisation %s\n", StepText(meter).c_str());
  std::fflush(stdout);
  meter = stratovel::PeakMeter();
  std::vector<double> update(static_cast<std::size_t>(system.UnknownCount), 1.0);
  factor.Solve(update);
  std::printf("    solve %s\n", StepText(meter).c_str());
  meter = stratovel::PeakMeter();
  const std::vector<double> diagonal = factor.InverseDiagonal();
  std::printf("    selected inversion %s\n", StepText(meter).c_str());
}

bool ParseRoute(const std::string& name, stratovel::SolverRouteChoice& route) {
  using stratovel::SolverRouteChoice;
  if (name == "auto")
    route = SolverRouteChoice::Auto;
  else if (name == "cholesky-P")
    route = SolverRouteChoice::CholeskyP;
  else if (name == "woodbury-N")
    route = SolverRouteChoice::WoodburyN;
  else if (name == "sparse-P")
    route = SolverRouteChoice::SparseP;
  else if (name == "eigen")
    route = SolverRouteChoice::Eigen;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(
        stderr, "usage: bench_scaling SITE SHOT_SPACING GEO_SPACING MAX_OFFSET GRID [route ...]\n");
    return 2;
  }
  const stratovel::bench::Survey3dSpec spec = stratovel::bench::Survey3dSpecOf(argv);
  const double gridSpacing = std::atof(argv[5]);
  std::vector<std::string> routes;
  for (int k = 6; k < argc; ++k) routes.push_back(argv[k]);
  if (routes.empty()) routes.push_back("auto");

  auto start = Clock::now();
  const stratovel::Survey survey =
      stratovel::ParseTravelTimeText(stratovel::bench::Survey3dText(spec), "synthetic");
  const stratovel::RunGeometry geometry = stratovel::BuildRunGeometry(survey, gridSpacing);
  stratovel::Settings settings;
  settings.GridSpacing = gridSpacing;
  stratovel::testing::FakeHost host;
  const stratovel::SystemBuilder builder(geometry, settings, {}, host);
  stratovel::Grid3 velocity(geometry.LayerCount, geometry.GridNX, geometry.GridNY, 2.5);
  for (int ix = 0; ix < geometry.GridNX; ++ix)
    for (int iy = 0; iy < geometry.GridNY; ++iy) velocity.At(0, ix, iy) = 0.8;
  stratovel::SparseSystem system;
  builder.Build(velocity, system);
  const double buildSeconds = Seconds(start);

  const double p = system.UnknownCount;
  const double q = NormalMatrixNonZeros(system);
  std::printf("site %.0f m, shots every %.0f m, geophones every %.0f m, %s, cells %.1f m\n",
              spec.site, spec.shotSpacing, spec.geoSpacing,
              spec.maxOffset > 0 ? ("max offset " + std::to_string(spec.maxOffset) + " m").c_str()
                                 : "all-to-all",
              gridSpacing);
  std::printf("  P = %d, N = %d, nnz(G) = %zu, grid %d x %d, built in %.1f s\n",
              system.UnknownCount, system.EquationCount, system.Column.size(), geometry.GridNX,
              geometry.GridNY, buildSeconds);
  if (q >= 0)
    std::printf("  nnz(lower Q) = %.4g (%.1f %% of the triangle, %.0f per row)\n", q,
                100.0 * q / (p * (p + 1) / 2), 2.0 * q / p);
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("  memory before solving: %.0f MB\n", PeakMegabytes(self));
  std::fflush(stdout);

  for (const std::string& name : routes) {
    stratovel::SolverRouteChoice route{};
    const bool analyseOnly = name == "analyse-scotch" || name == "analyse-library";
    const bool ordering = analyseOnly || name == "order-scotch" || name == "order-library";
    if (!ordering && !ParseRoute(name, route)) {
      std::fprintf(stderr, "unknown route %s\n", name.c_str());
      return 2;
    }
    const pid_t child = fork();
    if (child == 0 && ordering) {
      std::printf("  %s:\n", name.c_str());
      const bool scotch = name == "order-scotch" || name == "analyse-scotch";
      RunOrdering(
          system,
          scotch ? stratovel::SparseOrdering::NestedDissection : stratovel::SparseOrdering::Library,
          analyseOnly);
      std::fflush(stdout);
      _exit(0);
    }
    if (child == 0) {
      settings.SolverRoute = route;
      std::vector<double> solution, deviation;
      const auto solveStart = Clock::now();
      const stratovel::SolverStepResult result =
          stratovel::SolveBayesianStep(system, settings, 0, solution, deviation);
      std::printf("  %s: %.2f s, rms %.6g\n    %s\n", name.c_str(), Seconds(solveStart), result.Rms,
                  result.Outcome.Message.c_str());
      if (!result.Outcome.Phases.empty())
        std::printf("    %s\n", stratovel::DescribePhases(result.Outcome.Phases).c_str());
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // Processor time beside the wall time: the machine may be shared.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    std::printf("    peak memory of the step's process: %.0f MB, processor time %.1f s%s\n",
                PeakMegabytes(usage), cpu,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (failed)");
    std::fflush(stdout);
  }
  return 0;
}
