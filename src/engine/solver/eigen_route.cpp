// eigen, the general route: C = V·Λ⁺·Vᵀ from the symmetric eigendecomposition
// of Q, with the same absolute truncation (SvdTolerance) and zeroing of small
// eigenvector entries (NumericZero) as the SVD pseudoinverse (for a symmetric
// matrix the SVD is the eigendecomposition with σ = |λ|).

#include <cblas.h>

#include <cmath>
#include <cstddef>

#include "common/errors.h"
#include "engine/solver/normal_equations.h"
#include "engine/solver/packed_normal_matrix.h"
#include "engine/solver/route.h"

namespace stratovel {

namespace {

class EigenRouteImpl final : public SolverRoute {
 public:
  SolverRouteKind Kind() const override { return SolverRouteKind::Eigen; }

  RouteAssessment Assess(const RouteOptions& options) const override {
    const double p = options.Shape.Unknowns;
    RouteAssessment assessment;
    assessment.Route = Kind();
    assessment.Exact = false;
    // Tridiagonal reduction (4P³/3) and the back-transformation of the
    // divide-and-conquer eigenvectors (about 2P³), and the assembly of Q.
    assessment.Predicted.Flops = 10.0 * p * p * p / 3.0 + options.Shape.RowSquares;
    // The square matrix, the driver's work array of 2P² and the triangle.
    assessment.Predicted.Bytes = kBytesPerDouble * (3.0 * p * p + p * (p + 1.0) / 2.0);
    assessment.DenseOrder = p;
    return assessment;
  }

  RouteTermination Solve(const RouteStep& step, SolverWorkspace& workspace,
                         Posterior& result) const override {
    const SparseSystem& system = step.System;
    const Settings& settings = step.StepSettings;
    const int n = system.UnknownCount;
    const PackedLayout layout(n);
    std::vector<double> v(static_cast<std::size_t>(n) * n);
    {
      double* packed = workspace.Matrix(layout.Size());
      AssembleNormalMatrix(system, IndexColumns(system, Mirror::RowEntry), step.Prior, layout,
                           packed);
      CheckedInfo(LAPACKE_dtfttr_work(LAPACK_COL_MAJOR, 'N', 'L', n, packed, v.data(), n),
                  "dtfttr");
    }
    for (int c = 0; c < n; ++c)
      for (int r = c; r < n; ++r)
        if (!std::isfinite(v[static_cast<std::size_t>(c) * n + r]))
          throw ArithmeticError("Overflow: the normal matrix has an entry that is not finite");
    std::vector<double> lambda(n);
    const lapack_int info = CheckedInfo(
        LAPACKE_dsyevd(LAPACK_COL_MAJOR, 'V', 'L', n, v.data(), n, lambda.data()), "dsyevd");
    if (info != 0)
      throw ArithmeticError(
          "Invalid operation: the eigendecomposition of the normal matrix failed");

    std::vector<double> inverse(n, 0.0);
    for (int k = 0; k < n; ++k) {
      if (!(std::fabs(lambda[k]) >= settings.SvdTolerance)) continue;
      if (lambda[k] == 0.0)
        throw ArithmeticError("Division by zero: a singular value of 0 passes the SVD tolerance");
      inverse[k] = 1.0 / lambda[k];
    }
    for (double& entry : v)
      if (std::fabs(entry) < settings.NumericZero) entry = 0.0;

    result.Variance.assign(n, 0.0);
    for (int k = 0; k < n; ++k) {
      if (inverse[k] == 0.0) continue;
      const double* column = v.data() + static_cast<std::size_t>(k) * n;
      for (int p = 0; p < n; ++p) result.Variance[p] += column[p] * column[p] * inverse[k];
    }

    const std::vector<double> b = MultiplyTransposed(system, step.WeightedResidual);
    std::vector<double> projected(n);
    cblas_dgemv(CblasColMajor, CblasTrans, n, n, 1.0, v.data(), n, b.data(), 1, 0.0,
                projected.data(), 1);
    for (int k = 0; k < n; ++k) projected[k] *= inverse[k];
    result.Update.assign(n, 0.0);
    cblas_dgemv(CblasColMajor, CblasNoTrans, n, n, 1.0, v.data(), n, projected.data(), 1, 0.0,
                result.Update.data(), 1);
    return RouteTermination::Solved;
  }
};

}  // namespace

const SolverRoute& EigenRoute() {
  static const EigenRouteImpl route;
  return route;
}

}  // namespace stratovel
