/*
 * Turns the routes' own assessments into an order of trial. AssessRoutes collects one assessment
 * per listed route, and PlanRoutes filters them by setting, applicability and memory, then ranks
 * the rest by weighted flops. Decisions, verdicts and reasons are matched to assessments by
 * position, so these vectors must keep the same order. FirstRoute runs the plan from sizes alone,
 * while RoutesTooLarge words the error for when memory rules the routes out.
 */
#include "engine/solver/route_choice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "common/machine_resources.h"
#include "engine/solver/route_factory.h"

namespace stratovel {

SolverRouteKind ForcedRoute(SolverRouteChoice choice) {
  switch (choice) {
    case SolverRouteChoice::CholeskyP:
      return SolverRouteKind::CholeskyP;
    case SolverRouteChoice::WoodburyN:
      return SolverRouteKind::WoodburyN;
    case SolverRouteChoice::SparseP:
      return SolverRouteKind::SparseP;
    case SolverRouteChoice::Eigen:
      return SolverRouteKind::Eigen;
    case SolverRouteChoice::Auto:
      break;
  }
  return SolverRouteKind::None;
}

double TruncatedWeight(double variance, double svdTolerance) {
  // The test against 0 matters when the tolerance is 0: a variance of 0 would then pass the first
  // test and be divided by. With tolerance 0.01, a variance of 4 gives 0.25 and one of 0.001 gives
  // 0.
  return std::fabs(variance) >= svdTolerance && variance != 0.0 ? 1.0 / variance : 0.0;
}

bool UsablePriorWeight(double weight, double svdTolerance) {
  // With a tolerance of 0 the second test still rejects a weight of 0, which could leave Q
  // singular.
  return weight >= svdTolerance && weight > 0;
}

RouteReason ExactnessOf(const Settings& settings, bool everyPriorWeightUsable) {
  if (settings.NumericZero > kFastRouteNumericZeroLimit) return RouteReason::CoarseNumericZero;
  if (!everyPriorWeightUsable) return RouteReason::PriorBelowTolerance;
  return RouteReason::Cheapest;
}

std::vector<RouteAssessment> AssessRoutes(const RouteOptions& options) {
  std::vector<RouteAssessment> assessments;
  for (const SolverRoute* route : SolverRoutes()) assessments.push_back(route->Assess(options));
  return assessments;
}

bool FitsHere(const RouteAssessment& assessment, double availableBytes) {
  return assessment.HeldElsewhere || assessment.Predicted.Bytes <= availableBytes;
}

double CheapestFittingFlops(const std::vector<RouteAssessment>& assessments,
                            double availableBytes) {
  double cheapest = HUGE_VAL;
  for (const RouteAssessment& a : assessments)
    if (a.Exact && a.Applies && !a.AwaitsAnalysis && FitsHere(a, availableBytes))
      cheapest = std::min(cheapest, a.Predicted.Flops);
  return cheapest;
}

std::vector<RouteDecision> PlanRoutes(const std::vector<RouteAssessment>& assessments,
                                      SolverRouteKind forced, double availableBytes) {
  std::vector<RouteDecision> decisions(assessments.size());
  std::vector<std::size_t> exact;    // routes to rank by cost
  std::vector<std::size_t> pending;  // routes whose cost their analysis will tell
  // The index one past the end means that no general route is available.
  std::size_t general = assessments.size();
  bool cheaperTooLarge = false;
  for (std::size_t k = 0; k < assessments.size(); ++k) {
    const RouteAssessment& a = assessments[k];
    RouteDecision& d = decisions[k];
    // The general route is not exact and so passes this test even when another route is forced,
    // which keeps it as the last resort.
    if (forced != SolverRouteKind::None && a.Route != forced && a.Exact) {
      d.Reason = RouteReason::ForcedOther;
    } else if (!a.Applies) {
      d.Reason = a.NotApplying;
    } else if (!FitsHere(a, availableBytes)) {
      d.Reason = RouteReason::TooLarge;
    } else if (!a.Exact) {
      general = k;
    } else if (a.AwaitsAnalysis) {
      pending.push_back(k);
    } else {
      exact.push_back(k);
    }
  }
  auto time = [&](std::size_t k) {
    return assessments[k].Predicted.Flops * assessments[k].FlopWeight;
  };
  // Routes of equal predicted time keep the factory's order, so the plan is the same on every run.
  std::stable_sort(exact.begin(), exact.end(),
                   [&](std::size_t a, std::size_t b) { return time(a) < time(b); });
  // This must run before the pending routes are appended, since front() has to be a route of known
  // cost. With times 100 and 120 that fit and 50 that does not, the route of 100 is ranked first
  // and later marked CheapestFitting; had the oversized one taken 150, it would be Cheapest.
  if (!exact.empty())
    for (std::size_t k = 0; k < assessments.size(); ++k)
      if (decisions[k].Reason == RouteReason::TooLarge && assessments[k].Exact &&
          time(k) < time(exact.front()))
        cheaperTooLarge = true;
  exact.insert(exact.end(), pending.begin(), pending.end());

  int rank = 0;
  for (std::size_t k : exact) {
    decisions[k].Rank = rank;
    if (rank == 0)
      decisions[k].Reason = forced != SolverRouteKind::None ? RouteReason::Forced
                            : cheaperTooLarge               ? RouteReason::CheapestFitting
                                                            : RouteReason::Cheapest;
    else
      decisions[k].Reason = RouteReason::OnlyRouteLeft;
    ++rank;
  }
  // The rank continues from the exact routes, so the general route gets 0 when none of them was
  // ranked.
  if (general < assessments.size()) {
    decisions[general].Rank = rank;
    decisions[general].Reason =
        forced == assessments[general].Route ? RouteReason::Forced : RouteReason::OnlyRouteLeft;
  }
  return decisions;
}

RouteAssessment FirstRoute(const RouteOptions& options, double availableBytes) {
  const std::vector<RouteAssessment> assessments = AssessRoutes(options);
  // The second pass treats memory as unlimited, so a route skipped only for its size can be
  // returned and its bytes reported.
  for (double available : {availableBytes, HUGE_VAL}) {
    const std::vector<RouteDecision> plan = PlanRoutes(assessments, options.Forced, available);
    for (std::size_t k = 0; k < plan.size(); ++k)
      if (plan[k].Rank == 0) return assessments[k];
  }
  // The general route applies to every problem.
  throw std::logic_error("FirstRoute: no listed route applies");
}

RunSizeError RoutesTooLarge(const std::vector<RouteAssessment>& assessments,
                            const std::vector<RouteVerdict>& verdicts,
                            const std::vector<RouteReason>& reasons, double availableBytes,
                            long long unknowns, long long equations) {
  double least = HUGE_VAL;
  std::string routes;
  for (std::size_t k = 0; k < assessments.size(); ++k) {
    const RouteAssessment& a = assessments[k];
    // No predicted bytes means the need is not known, so the route is left out of the list and
    // cannot pull the least down to 0.
    if (a.Predicted.Bytes <= 0.0) continue;
    // Only routes skipped for their size count here; one that broke down did fit, and its smaller
    // need would mislead. If none was too large, least stays HUGE_VAL and the message says "more".
    if (reasons[k] == RouteReason::TooLarge) least = std::min(least, a.Predicted.Bytes);
    routes += std::string(routes.empty() ? "" : ", ") + RouteName(a.Route) + " " +
              FormatBytes(a.Predicted.Bytes);
    if (a.CostFromAnalysis) routes += " by its analysis";
    if (verdicts[k] == RouteVerdict::Failed) routes += " (broke down by rounding)";
  }
  std::string message = "The solver step needs ";
  message += least < HUGE_VAL ? "about " + FormatBytes(least) : std::string("more");
  message += " of memory, " + FormatBytes(availableBytes) +
             " are available: " + std::to_string(unknowns) + " unknowns, " +
             std::to_string(equations) + " equations";
  if (!routes.empty()) message += " (" + routes + ")";
  return RunSizeError(message + ". Set a larger GridSpacing to make it fit.");
}

}  // namespace stratovel
