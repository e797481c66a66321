#pragma once
// Which solver route to try first, and which next when one breaks down: the
// cheapest in predicted processor time of those that apply and whose work
// arrays fit in the memory available.

#include <vector>

#include "common/errors.h"
#include "engine/solver/solver_route.h"
#include "survey/settings.h"

namespace stratovel {

// The fast exact routes rely on the zeroing of eigenvector entries below
// NumericZero changing nothing visible; above this it may, so only the
// general (eigen) route applies the zeroing literally.
inline constexpr double kFastRouteNumericZeroLimit = 1e-6;

// The route the SolverRoute setting forces; None for the automatic choice.
SolverRouteKind ForcedRoute(SolverRouteChoice choice);

// Bytes of the dense work arrays of a route for P unknowns and N equations
// (packed triangles):
//   cholesky-P  P(P+1)/2 doubles;
//   woodbury-N  N(N+1)/2 + 64·N doubles;
//   eigen       3P² + P(P+1)/2 doubles;
// 0 for the other routes.
double DenseRouteBytes(SolverRouteKind route, double unknowns, double equations);

// One route as the solver sees it before running any.
struct RouteCandidate {
  SolverRouteKind Route = SolverRouteKind::None;
  bool Applies = true;
  RouteReason NotApplying = RouteReason::Cheapest;  // why not, when !Applies
  RouteCost Predicted;
  // Processor time per predicted flop relative to the dense routes.
  double FlopWeight = 1.0;
  // Its work arrays are held outside this process (a cluster's ranks), so
  // they do not count against the memory available here.
  bool HeldElsewhere = false;
};

// Whether the candidate's work arrays fit availableBytes of this process.
bool FitsHere(const RouteCandidate& candidate, double availableBytes);

struct RouteDecision {
  int Rank = -1;                               // order of trial from 0; -1: skipped
  RouteReason Reason = RouteReason::Cheapest;  // why skipped, or why tried at its rank
};

// One decision per candidate, in the same order. forced: the route the
// SolverRoute setting asks for, None for the automatic choice.
//   Automatic: the routes that apply and fit here (FitsHere), by predicted
//   flops × FlopWeight; the eigen route always last. A route that applies but
//   does not fit is skipped as TooLarge.
//   Forced: only the forced route (others ForcedOther), then the eigen route
//   as the last resort, each if it applies and fits.
// The first route's reason is Forced, Cheapest, or CheapestFitting when a
// cheaper route was skipped as TooLarge; the others' OnlyRouteLeft (they run
// only when the earlier ones break down). No route ranked means none fits.
std::vector<RouteDecision> PlanRoutes(const std::vector<RouteCandidate>& candidates,
                                      SolverRouteKind forced, double availableBytes);

// The error of a solver step none of whose allowed routes fits in
// availableBytes: the least any route needs, the available memory, P and N,
// then every route's need, e.g. "The solver step needs about 41.0 GB of
// memory, 22.9 GB are available: 101234 unknowns, 98765 equations
// (sparse-P 41.0 GB by its analysis, woodbury-N 45.6 GB, cholesky-P
// 38.2 GB (broke down by rounding), eigen 267.1 GB). Set a larger
// GridSpacing to make it fit."
RunSizeError RoutesTooLarge(const std::vector<RouteAttempt>& attempts, double availableBytes,
                            long long unknowns, long long equations);

}  // namespace stratovel
