#pragma once
// The routes of the built-in solver step and the typed account of why one ran
// and the others did not, recorded per iteration.

#include <string>
#include <vector>

namespace stratovel {

enum class SolverRouteKind {
  None,       // no unknowns: only the misfit of the data
  PriorOnly,  // no data weight: the a-priori model and deviations
  CholeskyP,  // Cholesky of the P × P normal matrix
  WoodburyN,  // Cholesky of the N × N data-space matrix
  SparseP,    // sparse Cholesky of the P × P normal matrix (CHOLMOD)
  Eigen,      // symmetric eigendecomposition: the general truncated pseudoinverse
};

// "none", "prior-only", "cholesky-P", "woodbury-N", "sparse-P", "eigen".
const char* RouteName(SolverRouteKind route);

enum class RouteReason {
  NoUnknowns,           // nothing to solve
  NoDataWeight,         // the data variance is below SvdTolerance
  Cheapest,             // fewest predicted flops of the routes that apply
  CheapestFitting,      // fewest predicted flops of the routes that fit in memory
  Forced,               // the SolverRoute setting asks for it
  ForcedOther,          // skipped: the setting asks for another route
  OnlyRouteLeft,        // the routes before it were skipped or failed
  MoreExpensive,        // skipped: another route predicts fewer flops
  PriorBelowTolerance,  // skipped: an a-priori weight below SvdTolerance may truncate
  CoarseNumericZero,    // skipped: NumericZero large enough to change the result
  NoEquations,          // skipped: the data-space route needs equations
  NotSparse,            // skipped: the normal matrix is too full for the sparse route
  DenseCheap,           // skipped: a dense route is cheap enough to skip the sparse analysis
  TooLarge,             // skipped: its work arrays need more memory than is available
  NotPositiveDefinite,  // failed: rounding made the factorisation break down
};

enum class RouteVerdict { Used, Skipped, Failed };

// Predicted cost of a route: floating-point operations of its dense
// factorisations and the bytes of its largest work arrays.
struct RouteCost {
  double Flops = 0.0;
  double Bytes = 0.0;
};

struct RouteAttempt {
  SolverRouteKind Route = SolverRouteKind::None;
  RouteVerdict Verdict = RouteVerdict::Skipped;
  RouteReason Reason = RouteReason::NoUnknowns;
  RouteCost Predicted;
};

// One phase of a route's work as this process measured it.
struct SolverPhase {
  std::string Name;             // "assembly", "analysis", "factorisation", ...
  double Seconds = 0.0;         // wall time
  double PeakBytes = 0.0;       // the process's resident peak during the phase
  double PredictedBytes = 0.0;  // that peak as the route predicted it; 0: none
};

struct SolverOutcome {
  SolverRouteKind Route = SolverRouteKind::None;  // the route that gave the result
  RouteReason Reason = RouteReason::NoUnknowns;   // why it ran
  std::string Message;                            // one line for status and logs
  std::vector<RouteAttempt> Attempts;             // every route considered, in order
  std::vector<SolverPhase> Phases;                // the phases its routes timed, in order
};

// One line for a person: the route, why it ran, and why each other route
// considered did not, e.g. "cholesky-P (fewest predicted flops: 1.2E9, 45 MB);
// woodbury-N skipped: more predicted flops (3.4E9, 20 MB)".
std::string DescribeOutcome(const SolverOutcome& outcome);

// One line for the log: every phase's wall time and the process's resident
// peak in it, with the prediction where there is one, e.g. "Solver phases
// (time, peak resident memory): assembly 0.4 s, 1.2 GB; factorisation
// 28.9 s, 4.6 GB (predicted 4.5 GB)". Empty without phases.
std::string DescribePhases(const std::vector<SolverPhase>& phases);

}  // namespace stratovel
