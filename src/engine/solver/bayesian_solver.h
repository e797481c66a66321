#pragma once
// The built-in solver: one a-priori-weighted least-squares step
//   m = w + C·Gᵀ·Cd⁺·(d − G·w),  C = (Gᵀ·Cd⁺·G + Cm⁺)⁺
// with diagonal a-priori covariances from the settings and every inverse a
// truncated pseudoinverse (absolute tolerance SvdTolerance). Thicknesses and
// slownesses are in grid units.
//
// Routes (route_factory.h lists them, each in its own file; Settings::
// SolverRoute may force one; the outcome records which ran and why). Where
// every a-priori weight is at least SvdTolerance and NumericZero is at most
// 1e-6, nothing is truncated, C = Q⁻¹, and an exact route runs: the cheapest
// in predicted time of those whose work arrays fit the memory available
// (route_choice.h), the next when rounding breaks one:
//   sparse-P    Q sparse (CHOLMOD), a sparse flop counted as 2.5 dense ones;
//               analysed only where the dense routes are not cheap;
//   woodbury-N  fewer equations than unknowns: N(N+1)/2 + 64·N doubles;
//   cholesky-P  P(P+1)/2 doubles (the packed triangle of Q).
// Elsewhere, or when rounding breaks every factorisation, the eigen route
// applies the truncated pseudoinverse literally (3P² + P(P+1)/2 doubles).
// The step's own cases: "none" without unknowns, "prior-only" when the data
// weight is truncated away.
// The memory available is the workspace's limit if set, else the system's
// available memory plus the workspace's array.

#include <string>
#include <vector>

#include "engine/solver/solver_route.h"
#include "engine/solver/solver_workspace.h"
#include "engine/solver/sparse_system.h"
#include "survey/settings.h"

namespace stratovel {

class Host;

struct SolverStepResult {
  // sqrt(sum((G·m − d)²) / N) over the N equations but the a-priori ones
  // (SparseSystem::PriorEquationCount), unweighted; grid time units.
  double Rms = 0.0;
  std::string Route;      // RouteName(Outcome.Route)
  SolverOutcome Outcome;  // the route that ran, why, and why the others did not
};

// solution, solutionStd: on entry the previous iteration's values (size P; read
// only when iterationNo > 0), on exit the new ones. From the second iteration
// on, a previous slowness that is positive and whose deviation is below
// MaxRelativeStd times its value is the a-priori value of that slowness. A
// negative diagonal entry of C caused by rounding gives a deviation of 0.
// layerSlownessPrior: empty, or one a-priori slowness per slowness block
// (plane 0..nL-2) in place of 1 / VelocityPrior.
// workspace: the dense work array to reuse across iterations (a run keeps one
// for all its steps); a step without one allocates its own. Its DenseSolver
// and SparseSolver, when set, factorise Q for the cholesky-P and sparse-P
// routes in place of this process.
// Equations with deviations of their own are weighted by them
// (equation_weights.h).
// Throws ArithmeticError for a division by zero or an invalid operation,
// RunSizeError when no route allowed fits the memory available (before it
// factorises), std::bad_alloc when memory runs out, and std::logic_error
// when LAPACK or CHOLMOD rejects an argument (a fault of this code).
SolverStepResult SolveBayesianStep(const SparseSystem& system, const Settings& settings,
                                   int iterationNo, std::vector<double>& solution,
                                   std::vector<double>& solutionStd,
                                   const std::vector<double>& layerSlownessPrior = {},
                                   SolverWorkspace* workspace = nullptr);

// Truncated pseudoinverse of a square matrix (row-major rows × cols) through
// a full SVD: singular values below tol are dropped, entries of U and Vᵀ
// smaller than numericZero in magnitude are zeroed. A non-square matrix shows
// "Error: Pseudoinverse, M <> N." through host and goes on with n = rows.
std::vector<double> Pseudoinverse(const std::vector<double>& matrix, int rows, int cols, double tol,
                                  double numericZero, Host& host);

}  // namespace stratovel
