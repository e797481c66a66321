/*
 * Turns the typed record of a solver step into English text. Switches map each enum value to a
 * fixed phrase, and DescribeOutcome and DescribePhases join those phrases with formatted numbers
 * into a single line. Nothing here keeps state or changes the record it is given.
 */
#include "engine/solver/solver_route.h"

#include <cstdio>

#include "common/machine_resources.h"

namespace stratovel {

namespace {

// The phrases follow a colon in DescribeOutcome, hence lower case and no full stop. The switch has
// no default, so a compiler that checks enum switches can point out an enumerator added without a
// phrase.
const char* ReasonText(RouteReason reason) {
  switch (reason) {
    case RouteReason::NoUnknowns:
      return "no unknowns";
    case RouteReason::NoDataWeight:
      return "the data variance is below the SVD tolerance";
    case RouteReason::Cheapest:
      return "fewest predicted flops";
    case RouteReason::CheapestFitting:
      return "fewest predicted flops of the routes that fit in memory";
    case RouteReason::Forced:
      return "forced by the SolverRoute setting";
    case RouteReason::ForcedOther:
      return "another route is forced";
    case RouteReason::OnlyRouteLeft:
      return "no other route applies";
    case RouteReason::MoreExpensive:
      return "more predicted flops";
    case RouteReason::PriorBelowTolerance:
      return "an a-priori weight is below the SVD tolerance, so truncation may apply";
    case RouteReason::CoarseNumericZero:
      return "NumericZero is large enough to change the result";
    case RouteReason::NoEquations:
      return "no equations";
    case RouteReason::NotSparse:
      return "the normal matrix is too full";
    case RouteReason::DenseCheap:
      return "a dense route is cheap enough";
    case RouteReason::TooLarge:
      return "needs more memory than is available";
    case RouteReason::NotPositiveDefinite:
      return "the factorisation broke down by rounding";
  }
  // Reached only by a value that is none of the enumerators above.
  return "";
}

const char* VerdictText(RouteVerdict verdict) {
  switch (verdict) {
    case RouteVerdict::Used:
      return "used";
    case RouteVerdict::Skipped:
      return "skipped";
    case RouteVerdict::Failed:
      return "failed";
  }
  return "";
}

// Starts with a space so that it can be appended directly: 1.2e9 flops and 47185920 bytes give "
// (1.2e+09 flops, 45 MB)", a MB being 1048576 bytes.
std::string CostText(const RouteCost& cost) {
  // One positive figure is enough to print both; the other then shows as 0.
  if (cost.Flops <= 0.0 && cost.Bytes <= 0.0) return "";
  char text[64];
  std::snprintf(text, sizeof text, " (%.2g flops, %.0f MB)", cost.Flops, cost.Bytes / 1048576.0);
  return text;
}

}  // namespace

const char* RouteName(SolverRouteKind route) {
  switch (route) {
    case SolverRouteKind::None:
      return "none";
    case SolverRouteKind::PriorOnly:
      return "prior-only";
    case SolverRouteKind::CholeskyP:
      return "cholesky-P";
    case SolverRouteKind::WoodburyN:
      return "woodbury-N";
    case SolverRouteKind::SparseP:
      return "sparse-P";
    case SolverRouteKind::Eigen:
      return "eigen";
  }
  return "";
}

std::string DescribeOutcome(const SolverOutcome& outcome) {
  std::string text = std::string(RouteName(outcome.Route)) + ": " + ReasonText(outcome.Reason);
  // The cost comes from the first attempt marked Used for the chosen route; without such an
  // attempt the line simply has no cost.
  for (const RouteAttempt& attempt : outcome.Attempts) {
    if (attempt.Route == outcome.Route && attempt.Verdict == RouteVerdict::Used) {
      text += CostText(attempt.Predicted);
      break;
    }
  }
  // The rest follow in recorded order, for example "; sparse-P failed: the factorisation broke
  // down by rounding" and then its cost, if any.
  for (const RouteAttempt& attempt : outcome.Attempts) {
    if (attempt.Verdict == RouteVerdict::Used) continue;
    text += std::string("; ") + RouteName(attempt.Route) + " " + VerdictText(attempt.Verdict) +
            ": " + ReasonText(attempt.Reason) + CostText(attempt.Predicted);
  }
  return text;
}

std::string DescribePhases(const std::vector<SolverPhase>& phases) {
  // Without this the heading would be returned with nothing after it.
  if (phases.empty()) return "";
  std::string text = "Solver phases (time, peak resident memory):";
  for (std::size_t k = 0; k < phases.size(); ++k) {
    const SolverPhase& phase = phases[k];
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", phase.Seconds);
    text += std::string(k == 0 ? " " : "; ") + phase.Name + " " + seconds + ", " +
            FormatBytes(phase.PeakBytes);
    if (phase.PredictedBytes > 0.0)
      text += " (predicted " + FormatBytes(phase.PredictedBytes) + ")";
  }
  return text;
}

}  // namespace stratovel
