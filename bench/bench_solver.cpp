// Time of one built-in solver step on random sparse systems shaped like real
// surveys (two layers; every source–receiver pair an arrival with two delay
// entries and the cells its straight ray crosses), next to dense LAPACK
// floors on the order n of the matrix the route factorises (P for the
// P-space routes, N for woodbury-N):
//   dpotrf+dpotrs   the factorisation and one solve;
//   dpotrf+dtrtri   factorisation and triangular inverse: the least a dense
//                   exact step needs for the deviations (diag(Q⁻¹) is the
//                   column norms of L⁻¹; the Woodbury variances need L⁻¹
//                   against all P ≥ N columns of G);
//   dpotrf+dpotri   factorisation and full inverse.
// Wall and processor (CPU, all threads) times are given; on a shared machine
// the processor time is the steadier figure.
//
// Usage: bench_solver [case ...]   (cases 1 to 4; all when none is given)

#include <cblas.h>
#include <lapacke.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/solver/bayesian_solver.h"

namespace {

using stratovel::Settings;
using stratovel::SparseSystem;

struct Shape {
  const char* name;
  int sources;
  int receivers;
  int cellsX;
  int cellsY;
};

SparseSystem SurveyLikeSystem(const Shape& shape, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> x(0.0, shape.cellsX), y(0.0, shape.cellsY);
  std::uniform_real_distribution<double> delay(0.2, 0.4);
  std::vector<double> sx(shape.sources), sy(shape.sources), rx(shape.receivers),
      ry(shape.receivers);
  for (int s = 0; s < shape.sources; ++s) sx[s] = x(generator), sy[s] = y(generator);
  for (int r = 0; r < shape.receivers; ++r) rx[r] = x(generator), ry[r] = y(generator);

  SparseSystem system;
  system.SourceCount = shape.sources;
  system.ReceiverCount = shape.receivers;
  system.LayerCount = 2;
  system.ThicknessCount = shape.sources + shape.receivers;
  system.UnknownCount = system.ThicknessCount + shape.cellsX * shape.cellsY;
  std::vector<double> lengths(shape.cellsX * shape.cellsY, 0.0);
  std::vector<int> touched;
  constexpr double step = 0.1;
  for (int s = 0; s < shape.sources; ++s)
    for (int r = 0; r < shape.receivers; ++r) {
      // Cells of the ray by fine sampling; each sample stands for `step` of length.
      const double dx = rx[r] - sx[s], dy = ry[r] - sy[s];
      const int samples = std::max(1, static_cast<int>(std::hypot(dx, dy) / step));
      touched.clear();
      for (int k = 0; k < samples; ++k) {
        const double t = (k + 0.5) / samples;
        const int cx = std::min(shape.cellsX - 1, static_cast<int>(sx[s] + t * dx));
        const int cy = std::min(shape.cellsY - 1, static_cast<int>(sy[s] + t * dy));
        const int cell = shape.cellsX * cy + cx;
        if (lengths[cell] == 0.0) touched.push_back(cell);
        lengths[cell] += std::hypot(dx, dy) / samples;
      }
      std::sort(touched.begin(), touched.end());
      system.Column.push_back(s);
      system.Value.push_back(delay(generator));
      system.Column.push_back(shape.sources + r);
      system.Value.push_back(delay(generator));
      for (int cell : touched) {
        system.Column.push_back(system.ThicknessCount + cell);
        system.Value.push_back(lengths[cell]);
        lengths[cell] = 0.0;
      }
      system.RowStart.push_back(static_cast<std::int64_t>(system.Column.size()));
    }
  system.EquationCount = static_cast<int>(system.RowStart.size()) - 1;
  system.ArrivalCount = system.EquationCount;
  std::vector<double> truth(system.UnknownCount, 3.0);
  std::fill(truth.begin() + system.ThicknessCount, truth.end(), 0.45);
  system.Data = system.Multiply(truth);
  std::normal_distribution<double> noise(0.0, 0.05);
  for (double& d : system.Data) d += noise(generator);
  return system;
}

// Wall and processor seconds since construction.
struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double processor = ProcessorSeconds();

  static double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
  }
  double Wall() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  }
  double Processor() const { return ProcessorSeconds() - processor; }
};

struct Times {
  double wall = 0.0;
  double processor = 0.0;
};

enum class Floor { Solve, TriangularInverse, Inverse };

// dpotrf and then dpotrs (one right-hand side), dtrtri or dpotri on a random
// well-conditioned symmetric positive definite n × n matrix.
Times FactorisationFloor(int n, Floor floor) {
  std::mt19937 generator(1);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> a(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) a[static_cast<std::size_t>(j) * n + i] = uniform(generator);
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] = n;
  std::vector<double> b(n, 1.0);
  const Stopwatch watch;
  LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', n, a.data(), n);
  if (floor == Floor::Solve)
    LAPACKE_dpotrs(LAPACK_COL_MAJOR, 'L', n, 1, a.data(), n, b.data(), n);
  else if (floor == Floor::TriangularInverse)
    LAPACKE_dtrtri(LAPACK_COL_MAJOR, 'L', 'N', n, a.data(), n);
  else
    LAPACKE_dpotri(LAPACK_COL_MAJOR, 'L', n, a.data(), n);
  return {watch.Wall(), watch.Processor()};
}

void Run(const Shape& shape) {
  const SparseSystem system = SurveyLikeSystem(shape, 42);
  std::printf("%s: P = %d, N = %d, non-zeros = %zu\n", shape.name, system.UnknownCount,
              system.EquationCount, system.Column.size());

  // Two iterations: the second exercises the reuse of previous slownesses
  // and of the work array.
  std::vector<double> solution, deviation;
  stratovel::SolverWorkspace workspace;
  Times last;
  std::string route;
  for (int iteration = 0; iteration < 2; ++iteration) {
    const Stopwatch watch;
    const stratovel::SolverStepResult result = stratovel::SolveBayesianStep(
        system, Settings{}, iteration, solution, deviation, {}, &workspace);
    last = {watch.Wall(), watch.Processor()};
    route = result.Route;
    std::printf("  step %d: %.2f s (processor %.2f s), rms %.6g\n    %s\n", iteration + 1,
                last.wall, last.processor, result.Rms, result.Outcome.Message.c_str());
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("  peak resident memory after the steps: %.0f MB\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);

  const bool equationSpace = route == "woodbury-N";
  const int order = equationSpace ? system.EquationCount : system.UnknownCount;
  std::printf("  floors on the %s x %s matrix; step 2 / floor, wall and processor:\n",
              equationSpace ? "N" : "P", equationSpace ? "N" : "P");
  const struct {
    const char* name;
    Floor floor;
  } floors[] = {{"dpotrf+dpotrs", Floor::Solve},
                {"dpotrf+dtrtri", Floor::TriangularInverse},
                {"dpotrf+dpotri", Floor::Inverse}};
  for (const auto& f : floors) {
    const Times floor = FactorisationFloor(order, f.floor);
    std::printf("    %s: %.2f s (processor %.2f s); %.2f, %.2f\n", f.name, floor.wall,
                floor.processor, last.wall / floor.wall, last.processor / floor.processor);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Shape shapes[] = {
      {"case 1 (5x5 sources, 11x11 receivers, 101x101 cells)", 25, 121, 101, 101},
      {"case 2 (20 sources, 400 receivers, 51x51 cells)", 20, 400, 51, 51},
      {"case 3 (60 sources, 1500 receivers, 41x41 cells)", 60, 1500, 41, 41},
      {"case 4 (64 sources, 121 receivers, 151x151 cells)", 64, 121, 151, 151},
  };
  if (argc == 1)
    for (const Shape& shape : shapes) Run(shape);
  for (int k = 1; k < argc; ++k) {
    const int index = std::atoi(argv[k]);
    if (index < 1 || index > 4) {
      std::fprintf(stderr, "unknown case %s (1 to 4)\n", argv[k]);
      return 2;
    }
    Run(shapes[index - 1]);
  }
  return 0;
}
