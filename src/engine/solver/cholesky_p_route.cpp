// cholesky-P: Q positive definite, Q = L·Lᵀ in the packed triangle, the
// update by two triangular solves and diag(Q⁻¹)_p = squared norm of column p
// of L⁻¹. Where the workspace carries a DenseNormalSolver (the cluster
// program's ScaLAPACK one), that factorises Q in place of this process.

#include <stdexcept>

#include "engine/solver/dense_normal_solver.h"
#include "engine/solver/normal_equations.h"
#include "engine/solver/packed_normal_matrix.h"
#include "engine/solver/route.h"

namespace stratovel {

namespace {

// Stateless, so one shared instance can serve every step. Solve works in place: the one packed
// array holds Q, then L, then L⁻¹, and each stage destroys the previous one, which fixes the order
// of the calls.
class CholeskyPRouteImpl final : public SolverRoute {
 public:
  SolverRouteKind Kind() const override { return SolverRouteKind::CholeskyP; }

  RouteAssessment Assess(const RouteOptions& options) const override {
    // Held as a double because p·p·p would overflow an int: P = 2000 already gives 8e9.
    const double p = options.Shape.Unknowns;
    RouteAssessment assessment;
    assessment.Route = Kind();
    assessment.Applies = options.Exact();
    assessment.NotApplying = options.Exactness;
    // Cholesky plus triangular inverse (2P³/3) and the assembly of Q.
    assessment.Predicted.Flops = 2.0 * p * p * p / 3.0 + options.Shape.RowSquares;
    assessment.Predicted.Bytes = kBytesPerDouble * (p * (p + 1.0) / 2.0);
    assessment.HeldElsewhere = options.DenseSolverElsewhere;
    assessment.DenseOrder = p;
    // Tested only while the route still applies, so that an earlier reason from Exactness is not
    // replaced by TooLarge.
    if (assessment.Applies && options.DenseSolverElsewhere && !options.DenseSolverElsewhereHolds) {
      assessment.Applies = false;
      assessment.NotApplying = RouteReason::TooLarge;
    }
    return assessment;
  }

  RouteTermination Solve(const RouteStep& step, SolverWorkspace& workspace,
                         Posterior& result) const override {
    const SparseSystem& system = step.System;
    const StepPrior& prior = step.Prior;
    // This branch leaves the workspace's array untouched; the replacement assembles and factorises
    // Q itself and writes straight into result.
    if (DenseNormalSolver* elsewhere = workspace.DenseSolver()) {
      const bool solved = elsewhere->Solve(system, prior.DataWeight, prior.InverseWeight,
                                           MultiplyTransposed(system, step.WeightedResidual),
                                           result.Update, result.Variance);
      // Sizes are checked only on success. A mismatch throws, since returning NotPositiveDefinite
      // would pass a programming fault off as rounding.
      if (solved && (result.Update.size() != prior.InverseWeight.size() ||
                     result.Variance.size() != prior.InverseWeight.size()))
        throw std::logic_error("DenseNormalSolver: the result has the wrong size");
      return solved ? RouteTermination::Solved : RouteTermination::NotPositiveDefinite;
    }
    const int n = system.UnknownCount;
    const PackedLayout layout(n);
    // The array may still hold an earlier step's factor; the assembly zeroes each span of the
    // triangle before adding to it.
    double* q = workspace.Matrix(layout.Size());
    AssembleNormalMatrix(system, IndexColumns(system, Mirror::RowEntry), prior, layout, q);
    if (CheckedInfo(LAPACKE_dpftrf_work(LAPACK_COL_MAJOR, 'N', 'L', n, q), "dpftrf") != 0)
      return RouteTermination::NotPositiveDefinite;

    result.Update = MultiplyTransposed(system, step.WeightedResidual);
    // Needs L, so it must run before dtftri overwrites the factor with its inverse.
    CheckedInfo(LAPACKE_dpftrs_work(LAPACK_COL_MAJOR, 'N', 'L', n, 1, q, result.Update.data(), n),
                "dpftrs");
    if (CheckedInfo(LAPACKE_dtftri_work(LAPACK_COL_MAJOR, 'N', 'L', 'N', n, q), "dtftri") != 0)
      return RouteTermination::NotPositiveDefinite;
    // Example: Q = [4 2; 2 5] has L = [2 0; 1 2] and L⁻¹ = [0.5 0; −0.25 0.5], so the variances
    // are 0.25 + 0.0625 = 0.3125 and 0.25.
    result.Variance = PackedColumnSquares(layout, q);
    return RouteTermination::Solved;
  }
};

}  // namespace

const SolverRoute& CholeskyPRoute() {
  static const CholeskyPRouteImpl route;
  return route;
}

}  // namespace stratovel
