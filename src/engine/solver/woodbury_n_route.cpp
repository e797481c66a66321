// woodbury-N: equations fewer than unknowns, Cm and Cd invertible. By the
// Woodbury identity
//   C = Cm − Cm·Gᵀ·S⁻¹·G·Cm,  S = Cd + G·Cm·Gᵀ (N × N),
//   C·Gᵀ·Cd⁺·r = Cm·Gᵀ·S⁻¹·r,
// and with S = L·Lᵀ, C_pp = Cm_p − Cm_p²·|L⁻¹·g_p|² for column g_p of G.
// L⁻¹ (N³/3 flops) serves all P columns; the products then cost 2(N − i)
// flops per entry of G in equation i. Solving L·w = g_p per column instead
// would cost about P·N²/3 flops, more whenever P > N, and S⁻¹ itself another
// N³/3.

#include "engine/solver/normal_equations.h"
#include "engine/solver/packed_normal_matrix.h"
#include "engine/solver/route.h"

namespace stratovel {

namespace {

class WoodburyNRouteImpl final : public SolverRoute {
 public:
  SolverRouteKind Kind() const override { return SolverRouteKind::WoodburyN; }

  RouteAssessment Assess(const RouteOptions& options) const override {
    const ProblemShape& shape = options.Shape;
    const double n = shape.Equations;
    RouteAssessment assessment;
    assessment.Route = Kind();
    assessment.Applies = options.Exact();
    assessment.NotApplying = options.Exactness;
    // Cholesky plus triangular inverse (2N³/3), the assembly of S, and the
    // variances' 2(N − i) flops per entry of G in equation i.
    assessment.Predicted.Flops = 2.0 * n * n * n / 3.0 + shape.ColumnSquares + n * shape.NonZeros;
    // The packed N × N matrix and the row panel of its inverse factor.
    assessment.Predicted.Bytes = kBytesPerDouble * (n * (n + 1.0) / 2.0 + kProductPanelRows * n);
    assessment.DenseOrder = n;
    if (options.Exact() && n == 0) {
      assessment.Applies = false;
      assessment.NotApplying = RouteReason::NoEquations;
    } else if (options.Exact() && options.Automatic() && n >= shape.Unknowns) {
      // Never cheaper nor smaller than the P-space route here.
      assessment.Applies = false;
      assessment.NotApplying = RouteReason::MoreExpensive;
    }
    return assessment;
  }

  RouteTermination Solve(const RouteStep& step, SolverWorkspace& workspace,
                         Posterior& result) const override {
    const SparseSystem& system = step.System;
    const StepPrior& prior = step.Prior;
    const int unknowns = system.UnknownCount;
    const int n = system.EquationCount;
    const ColumnIndex columns = IndexColumns(system, Mirror::ColumnEntry);

    std::vector<double> covariance(unknowns);
    for (int p = 0; p < unknowns; ++p) covariance[p] = 1.0 / prior.InverseWeight[p];

    // The packed matrix S, overwritten by its factor and then by L⁻¹.
    const PackedLayout layout(n);
    double* s = workspace.Matrix(layout.Size());
    {
      const GramPattern pattern{RowLists(system), ColumnLists(columns), columns.ColumnEntry.data()};
      const std::vector<double> dataVariance(n, 1.0 / prior.DataWeight);
      AssemblePackedGram(pattern, covariance, dataVariance, layout, s);
    }

    if (CheckedInfo(LAPACKE_dpftrf_work(LAPACK_COL_MAJOR, 'N', 'L', n, s), "dpftrf") != 0)
      return RouteTermination::NotPositiveDefinite;
    std::vector<double> z = step.Residual;
    CheckedInfo(LAPACKE_dpftrs_work(LAPACK_COL_MAJOR, 'N', 'L', n, 1, s, z.data(), n), "dpftrs");
    result.Update = MultiplyTransposed(system, z);
    for (int p = 0; p < unknowns; ++p) result.Update[p] *= covariance[p];

    if (CheckedInfo(LAPACKE_dtftri_work(LAPACK_COL_MAJOR, 'N', 'L', 'N', n, s), "dtftri") != 0)
      return RouteTermination::NotPositiveDefinite;
    const std::vector<double> quadratic =
        PackedProductSquares(layout, s, ColumnLists(columns), unknowns);
    result.Variance.resize(unknowns);
    for (int p = 0; p < unknowns; ++p)
      result.Variance[p] = covariance[p] - covariance[p] * covariance[p] * quadratic[p];
    return RouteTermination::Solved;
  }
};

}  // namespace

const SolverRoute& WoodburyNRoute() {
  static const WoodburyNRouteImpl route;
  return route;
}

}  // namespace stratovel
