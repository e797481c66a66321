#pragma once
// Equations with a data deviation of their own (SparseSystem::Deviation)
// enter the solver step as rows scaled to the common deviation: equation i
// with deviation s_i and weight w_i = 1 / max(s_i², SvdTolerance) becomes
// sqrt(w_i / w) · (g_i · m = d_i), w the common weight of
// Settings::TimeUncertainty (TruncatedWeight). Weighted least squares with
// weights w_i and one common data weight w on the scaled rows are the same
// problem, so every solver route (and the solver script, which weighs all
// its rows alike) solves it unchanged. A variance below SvdTolerance counts
// as SvdTolerance: the truncated pseudoinverse would drop the most precise
// equations.
//
// Example: TimeUncertainty 0.1 (w = 100), a pick of deviation 0.05 grid time
// units (w_i = 400): its row and datum are doubled.

#include <optional>

#include "engine/solver/sparse_system.h"
#include "survey/settings.h"

namespace stratovel {

// The factor of every equation, or nothing when every equation takes the
// common deviation (or the common weight is truncated away, when no data
// weigh at all). Throws ArithmeticError for a deviation that is negative or
// not finite.
std::optional<std::vector<double>> EquationScales(const SparseSystem& system,
                                                  const Settings& settings);

// system with every equation i multiplied by scales[i].
SparseSystem ScaledSystem(const SparseSystem& system, const std::vector<double>& scales);

}  // namespace stratovel
