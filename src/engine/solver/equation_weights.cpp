/*
 * Turns deviations given per equation into row factors and applies them to a copy of the system.
 * EquationScales comes first and may return nothing, in which case there is nothing to apply;
 * otherwise its vector, one factor per equation, goes to ScaledSystem.
 */
#include "engine/solver/equation_weights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/errors.h"
#include "engine/solver/route_choice.h"

namespace stratovel {

std::optional<std::vector<double>> EquationScales(const SparseSystem& system,
                                                  const Settings& settings) {
  const bool own = std::any_of(system.Deviation.begin(), system.Deviation.end(),
                               [](double deviation) { return deviation != 0.0; });
  if (!own) return std::nullopt;
  const double tol = settings.SvdTolerance;
  const double common = TruncatedWeight(Settings::TimeUncertainty * Settings::TimeUncertainty, tol);
  // Leaves before the division by common below; deviations are then not validated either.
  if (common == 0.0) return std::nullopt;
  std::vector<double> scales(static_cast<std::size_t>(system.EquationCount), 1.0);
  for (std::size_t i = 0; i < scales.size() && i < system.Deviation.size(); ++i) {
    const double deviation = system.Deviation[i];
    // Zero marks an equation without a deviation of its own, which keeps the factor 1.
    if (deviation == 0.0) continue;
    // Written as a negation so that NaN is rejected too.
    if (!(deviation > 0.0) || !std::isfinite(deviation))
      throw ArithmeticError("Invalid operation: equation " + std::to_string(i + 1) +
                            " has a data deviation that is not a positive number");
    // Example: with tol 1e-4 and common 100, a deviation of 0.001 counts as variance 1e-4, so the
    // weight is 1e4 and the factor 10.
    const double weight = 1.0 / std::max(deviation * deviation, tol);
    scales[i] = std::sqrt(weight / common);
    if (!std::isfinite(scales[i]))
      throw ArithmeticError("Overflow: the weight of equation " + std::to_string(i + 1));
  }
  return scales;
}

SparseSystem ScaledSystem(const SparseSystem& system, const std::vector<double>& scales) {
  // The copy keeps its Deviation entries, so scaling the result again would weigh the rows twice.
  SparseSystem scaled = system;
  for (int i = 0; i < scaled.EquationCount; ++i) {
    const double s = scales[static_cast<std::size_t>(i)];
    for (std::int64_t e = scaled.RowStart[static_cast<std::size_t>(i)];
         e < scaled.RowStart[static_cast<std::size_t>(i) + 1]; ++e)
      scaled.Value[static_cast<std::size_t>(e)] *= s;
    scaled.Data[static_cast<std::size_t>(i)] *= s;
  }
  return scaled;
}

}  // namespace stratovel
