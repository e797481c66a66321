#pragma once
// Checks a run makes before it allocates anything: does it fit in the
// machine's memory, and are the known velocities usable.
//
// Size of a run (LayerCount L, S sources, R distinct receivers, A arrivals,
// Q source-receiver pairs, K known velocities, grid of C = GridNX·GridNY
// cells as BuildRunGeometry lays it):
//   unknowns  P = (L − 1)·(S + R + C), equations N = A + Q + K.
// The built-in solver holds the work arrays of the route its step tries
// first: planned by the step's own routes and rules (route_choice.h) from P,
// N and the entries of G estimated from the survey, so that the check and the
// step name the same route. A route whose cost only its analysis of the
// assembled matrix tells (sparse-P) counts nothing here and ranks after the
// routes that fit; the step refuses with RunSizeError when its analysis
// predicts too much. Where rounding breaks a factorisation the step falls
// back to another route; the estimate counts the route tried first. With
// the solver script the program holds no dense matrix, but "MatA.csv" takes
// at least 2·N·P bytes ("0<TAB>" per coefficient) in the working directory.
// Model grids, the survey copies and the sparse system are added.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/host.h"
#include "common/machine_resources.h"
#include "engine/solver/solver_route.h"
#include "survey/known_velocity_row.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

struct RunSize {
  long long GridNX = 0, GridNY = 0, Cells = 0;
  long long Unknowns = 0;   // P
  long long Equations = 0;  // N
  bool Script = false;      // the solver script solves: no built-in route
  // The built-in route tried first: None without unknowns, PriorOnly when
  // the data weight is truncated away.
  SolverRouteKind SolverRoute = SolverRouteKind::None;
  // A route that applies but whose cost only its analysis of the assembled
  // matrix tells (sparse-P), None for none: unless a dense route is cheap,
  // the step analyses it and takes it where it predicts less time.
  SolverRouteKind AwaitingAnalysis = SolverRouteKind::None;
  double SolverBytes = 0;           // its work arrays, part of MemoryBytes
  long long SolverMatrixOrder = 0;  // order of its dense matrix, 0 for none
  double MemoryBytes = 0;           // everything the run holds at its peak, estimated
  double ExchangeFileBytes = 0;     // "MatA.csv", script route only
};

// Throws ArithmeticError when the grid cannot even be numbered (as
// BuildRunGeometry does).
RunSize EstimateRunSize(const Survey& survey, const Settings& settings, int knownRowCount);

// Throws RunSizeError when the estimate exceeds availableMemory (bytes) or,
// with the solver script, the exchange file exceeds availableExchangeDisk,
// e.g. "The run needs about 208 GB of memory, 12.3 GB are available: grid
// 401 x 401 = 160801 cells, 2 layers, 161151 unknowns, 3050 equations,
// built-in solver route cholesky-P (161151 x 161151 matrix). Set GridSpacing
// to 3.4 or more to make it fit." Also when the grid cannot be numbered.
void CheckRunFits(const Survey& survey, const Settings& settings, int knownRowCount,
                  std::uint64_t availableMemory, std::uint64_t availableExchangeDisk = UINT64_MAX);

// Throws ConversionError naming the row (1-based) and column ("x", "y",
// "velocity", "layer") and the text for a known-velocity row that the run
// could not use: a text that is not a number, a velocity not above 0 or a
// layer whose whole part is outside 2..LayerCount. E.g.
//   Known velocity row 3, column "velocity": "-2" is not a velocity above 0
// A position outside the grid is no error: a file of known velocities may
// cover a wider area than one survey. The run ignores such rows and names
// them to its host (SystemBuilder).
void CheckKnownVelocityRows(const std::vector<KnownVelocityRow>& rows, const Survey& survey,
                            const Settings& settings);

}  // namespace stratovel
