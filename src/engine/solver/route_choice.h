#pragma once
// Which solver route to try first, and which next when one breaks down: the
// cheapest in predicted processor time of those that apply and whose work
// arrays fit in the memory available, from the assessments of the routes the
// factory lists (route_factory.h).

#include <vector>

#include "common/errors.h"
#include "engine/solver/route.h"
#include "survey/settings.h"

namespace stratovel {

// The fast exact routes rely on the zeroing of eigenvector entries below
// NumericZero changing nothing visible; above this it may, so only the
// general (eigen) route applies the zeroing literally.
inline constexpr double kFastRouteNumericZeroLimit = 1e-6;

// The route the SolverRoute setting forces; None for the automatic choice.
SolverRouteKind ForcedRoute(SolverRouteChoice choice);

// The weight of a variance (a diagonal entry of Cm⁺ or Cd⁺): its reciprocal
// where its magnitude reaches SvdTolerance, 0 where the truncated
// pseudoinverse of the diagonal entry drops it (and for a variance of 0,
// which the solver step refuses where the tolerance keeps it).
double TruncatedWeight(double variance, double svdTolerance);

// An a-priori weight (diagonal entry of Cm⁺) that keeps every eigenvalue of
// Q at or above SvdTolerance: at least the tolerance and above 0.
bool UsablePriorWeight(double weight, double svdTolerance);

// Cheapest when the exact routes apply: NumericZero at most
// kFastRouteNumericZeroLimit and every a-priori weight usable
// (Q = Gᵀ·Cd⁺·G + Cm⁺, the first term semi-definite, so nothing is truncated
// and C = Q⁻¹); otherwise CoarseNumericZero or PriorBelowTolerance.
RouteReason ExactnessOf(const Settings& settings, bool everyPriorWeightUsable);

// Every listed route's assessment, in the factory's order.
std::vector<RouteAssessment> AssessRoutes(const RouteOptions& options);

// Whether the route's work arrays fit availableBytes of this process.
bool FitsHere(const RouteAssessment& assessment, double availableBytes);

// The fewest predicted flops of the exact routes that apply, fit and whose
// cost is known; HUGE_VAL for none.
double CheapestFittingFlops(const std::vector<RouteAssessment>& assessments, double availableBytes);

struct RouteDecision {
  int Rank = -1;                               // order of trial from 0; -1: skipped
  RouteReason Reason = RouteReason::Cheapest;  // why skipped, or why tried at its rank
};

// One decision per assessment, in the same order. forced: the route the
// SolverRoute setting asks for, None for the automatic choice.
//   Automatic: the routes that apply and fit here (FitsHere), by predicted
//   flops × FlopWeight, then those still awaiting their analysis; the
//   general (not exact) route always last. A route that applies but does not
//   fit is skipped as TooLarge.
//   Forced: only the forced route (others ForcedOther), then the general
//   route as the last resort, each if it applies and fits.
// The first route's reason is Forced, Cheapest, or CheapestFitting when a
// cheaper route was skipped as TooLarge; the others' OnlyRouteLeft (they run
// only when the earlier ones break down). No route ranked means none fits.
std::vector<RouteDecision> PlanRoutes(const std::vector<RouteAssessment>& assessments,
                                      SolverRouteKind forced, double availableBytes);

// The route a problem of this shape tries first in availableBytes, planned
// from the sizes alone (a route awaiting its analysis counts no bytes);
// where none fits, the one it would try first with memory to spare, whose
// bytes then tell what is missing.
RouteAssessment FirstRoute(const RouteOptions& options, double availableBytes);

// The error of a solver step none of whose allowed routes fits in
// availableBytes: the least any route needs, the available memory, P and N,
// then every route's need (assessments, verdicts and reasons in the same
// order), e.g. "The solver step needs about 41.0 GB of memory, 22.9 GB are
// available: 101234 unknowns, 98765 equations (sparse-P 41.0 GB by its
// analysis, woodbury-N 45.6 GB, cholesky-P 38.2 GB (broke down by rounding),
// eigen 267.1 GB). Set a larger GridSpacing to make it fit."
RunSizeError RoutesTooLarge(const std::vector<RouteAssessment>& assessments,
                            const std::vector<RouteVerdict>& verdicts,
                            const std::vector<RouteReason>& reasons, double availableBytes,
                            long long unknowns, long long equations);

}  // namespace stratovel
