#pragma once
// Checks a run makes before it allocates anything: does it fit in the
// machine's memory, and are the known velocities usable.
//
// Size of a run (LayerCount L, S sources, R distinct receivers, A arrivals,
// Q source-receiver pairs, K known velocities, grid of C = GridNX·GridNY
// cells as BuildRunGeometry lays it):
//   unknowns  P = (L − 1)·(S + R + C), equations N = A + Q + K.
// The built-in solver holds the work arrays of the route that
// SolveBayesianStep takes (route_choice.h lists the dense ones), or of the
// route the SolverRoute setting forces:
//   "prior-only"  none (the data weight is truncated away);
//   "woodbury-N"  weights usable, 0 < N < P, and it fits;
//   "cholesky-P"  weights usable, otherwise when it fits;
//   "sparse-P"    weights usable and neither dense route fits (or forced):
//                 the factor's size is known only after the solver's
//                 analysis, so nothing is counted here; the solver refuses
//                 with RunSizeError when the analysis predicts too much;
//   "eigen"       weights not usable (or forced).
// (Where rounding breaks a factorisation the solver falls back to another
// route; the estimate counts the route tried first.) With the solver script
// the program holds no dense matrix, but "MatA.csv" takes at least 2·N·P
// bytes ("0<TAB>" per coefficient) in the working directory.
// Model grids, the survey copies and the sparse system are added.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/host.h"
#include "engine/solver_route.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

// A run that does not fit; the message names the figures and the setting to
// change.
class RunSizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunSize {
  long long GridNX = 0, GridNY = 0, Cells = 0;
  long long Unknowns = 0;        // P
  long long Equations = 0;       // N
  std::string SolverRoute;       // as in the header comment, or "script" / "none"
  double MemoryBytes = 0;        // everything the run holds at its peak, estimated
  double ExchangeFileBytes = 0;  // "MatA.csv", script route only
};

// Throws ArithmeticError when the grid cannot even be numbered (as
// BuildRunGeometry does).
RunSize EstimateRunSize(const Survey& survey, const Settings& settings, int knownRowCount);

// A byte count as messages give it: "512 bytes", "3.5 MB", "12.3 GB" (units
// of 1024).
std::string FormatBytes(double bytes);

// Throws RunSizeError when the estimate exceeds availableMemory (bytes) or,
// with the solver script, the exchange file exceeds availableExchangeDisk,
// e.g. "The run needs about 208 GB of memory, 12.3 GB are available: grid
// 401 x 401 = 160801 cells, 2 layers, 161151 unknowns, 3050 equations,
// built-in solver route cholesky-P (161151 x 161151 matrix). Set GridSpacing
// to 3.4 or more to make it fit." Also when the grid cannot be numbered.
void CheckRunFits(const Survey& survey, const Settings& settings, int knownRowCount,
                  std::uint64_t availableMemory, std::uint64_t availableExchangeDisk = UINT64_MAX);

// The error of a solver step none of whose allowed routes fits in
// availableBytes: the least any route needs, the available memory, P and N,
// then every route's need, e.g. "The solver step needs about 41.0 GB of
// memory, 22.9 GB are available: 101234 unknowns, 98765 equations
// (sparse-P 41.0 GB by its analysis, woodbury-N 45.6 GB, cholesky-P
// 38.2 GB (broke down by rounding), eigen 267.1 GB). Set a larger
// GridSpacing to make it fit."
RunSizeError RoutesTooLarge(const std::vector<RouteAttempt>& attempts, double availableBytes,
                            long long unknowns, long long equations);

// MemAvailable of /proc/meminfo; where that is missing, the free physical
// memory the system reports.
std::uint64_t AvailableMemoryBytes();

// Free space for an unprivileged user in the file system of directory;
// UINT64_MAX when it cannot be found out.
std::uint64_t AvailableDiskBytes(const std::string& directory);

// Throws ConversionError naming the row (1-based) and column ("x", "y",
// "velocity", "layer") and the text for a known-velocity row that the run
// could not use: a text that is not a number, a velocity not above 0, a
// layer whose whole part is outside 2..LayerCount, or a position outside the
// grid of the run's GridSpacing. E.g.
//   Known velocity row 3, column "velocity": "-2" is not a velocity above 0
void CheckKnownVelocityRows(const std::vector<KnownVelocityRow>& rows, const Survey& survey,
                            const Settings& settings);

}  // namespace stratovel
