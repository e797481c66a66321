#include "engine/solver/route_choice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/machine_resources.h"
#include "engine/solver/packed_normal_matrix.h"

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

double DenseRouteBytes(SolverRouteKind route, double unknowns, double equations) {
  constexpr double kDouble = 8.0;
  const double packedP = unknowns * (unknowns + 1.0) / 2.0;
  switch (route) {
    case SolverRouteKind::CholeskyP:
      return kDouble * packedP;
    case SolverRouteKind::WoodburyN:
      // The packed N × N matrix and the row panel of its inverse factor.
      return kDouble * (equations * (equations + 1.0) / 2.0 + kProductPanelRows * equations);
    case SolverRouteKind::Eigen:
      // The square matrix, the driver's work array of 2P² and the triangle.
      return kDouble * (3.0 * unknowns * unknowns + packedP);
    default:
      return 0.0;
  }
}

bool FitsHere(const RouteCandidate& candidate, double availableBytes) {
  return candidate.HeldElsewhere || candidate.Predicted.Bytes <= availableBytes;
}

std::vector<RouteDecision> PlanRoutes(const std::vector<RouteCandidate>& candidates,
                                      SolverRouteKind forced, double availableBytes) {
  std::vector<RouteDecision> decisions(candidates.size());
  std::vector<std::size_t> exact;  // routes to rank by cost
  std::size_t eigen = candidates.size();
  bool cheaperTooLarge = false;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const RouteCandidate& c = candidates[k];
    RouteDecision& d = decisions[k];
    const bool isEigen = c.Route == SolverRouteKind::Eigen;
    if (forced != SolverRouteKind::None && c.Route != forced && !isEigen) {
      d.Reason = RouteReason::ForcedOther;
    } else if (!c.Applies) {
      d.Reason = c.NotApplying;
    } else if (!FitsHere(c, availableBytes)) {
      d.Reason = RouteReason::TooLarge;
    } else if (isEigen) {
      eigen = k;
    } else {
      exact.push_back(k);
    }
  }
  auto time = [&](std::size_t k) {
    return candidates[k].Predicted.Flops * candidates[k].FlopWeight;
  };
  std::stable_sort(exact.begin(), exact.end(),
                   [&](std::size_t a, std::size_t b) { return time(a) < time(b); });
  if (!exact.empty())
    for (std::size_t k = 0; k < candidates.size(); ++k)
      if (decisions[k].Reason == RouteReason::TooLarge &&
          candidates[k].Route != SolverRouteKind::Eigen && time(k) < time(exact.front()))
        cheaperTooLarge = true;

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
  if (eigen < candidates.size()) {
    decisions[eigen].Rank = rank;
    decisions[eigen].Reason =
        forced == SolverRouteKind::Eigen ? RouteReason::Forced : RouteReason::OnlyRouteLeft;
  }
  return decisions;
}

RunSizeError RoutesTooLarge(const std::vector<RouteAttempt>& attempts, double availableBytes,
                            long long unknowns, long long equations) {
  double least = HUGE_VAL;
  std::string routes;
  for (const RouteAttempt& attempt : attempts) {
    if (attempt.Predicted.Bytes <= 0.0) continue;
    if (attempt.Reason == RouteReason::TooLarge) least = std::min(least, attempt.Predicted.Bytes);
    routes += std::string(routes.empty() ? "" : ", ") + RouteName(attempt.Route) + " " +
              FormatBytes(attempt.Predicted.Bytes);
    if (attempt.Route == SolverRouteKind::SparseP) routes += " by its analysis";
    if (attempt.Verdict == RouteVerdict::Failed) routes += " (broke down by rounding)";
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
