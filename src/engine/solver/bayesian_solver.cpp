#include "engine/solver/bayesian_solver.h"

#include <cblas.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/host.h"
#include "common/machine_resources.h"
#include "engine/solver/dense_normal_solver.h"
#include "engine/solver/packed_normal_matrix.h"
#include "engine/solver/route_choice.h"
#include "engine/solver/sparse_cholesky.h"

namespace stratovel {

namespace {

// Truncated reciprocal of a diagonal covariance entry: what the SVD
// pseudoinverse of a diagonal matrix gives for it.
double TruncatedReciprocal(double value, double tol, const char* what) {
  if (!std::isfinite(value))
    throw ArithmeticError(std::string("Overflow: the variance of the ") + what + " is not finite");
  if (!(std::fabs(value) >= tol)) return 0.0;
  if (value == 0.0)
    throw ArithmeticError(std::string("Division by zero: the variance of the ") + what +
                          " is 0 and the SVD tolerance does not exclude it");
  return 1.0 / value;
}

// A negative info is an argument LAPACK rejected: a fault of this code, not
// of the data (the _work interfaces are used so that non-finite data are not
// reported as bad arguments; they surface in the finiteness checks).
lapack_int CheckedInfo(lapack_int info, const char* routine) {
  if (info < 0)
    throw std::logic_error(std::string(routine) + ": argument " + std::to_string(-info) +
                           " has an illegal value");
  return info;
}

// Everything the routes share: the unknowns' a-priori model and weights.
struct Prior {
  std::vector<double> Model;          // w
  std::vector<double> InverseWeight;  // diagonal of Cm⁺
  double DataWeight = 0.0;            // every diagonal entry of Cd⁺
};

Prior BuildPrior(const SparseSystem& system, const Settings& settings, int iterationNo,
                 const std::vector<double>& solution, const std::vector<double>& solutionStd,
                 const std::vector<double>& layerSlownessPrior) {
  const int unknowns = system.UnknownCount;
  const int thicknesses = std::clamp(system.ThicknessCount, 0, unknowns);
  Prior prior;
  prior.Model.assign(unknowns, settings.DepthPrior);
  if (thicknesses < unknowns) {
    if (settings.VelocityPrior == 0.0)
      throw ArithmeticError("Division by zero: the a-priori velocity (VelocityPrior) is 0");
    const double slowness = 1.0 / settings.VelocityPrior;
    if (!std::isfinite(slowness))
      throw ArithmeticError("Overflow: the a-priori slowness 1 / VelocityPrior is not finite");
    std::fill(prior.Model.begin() + thicknesses, prior.Model.end(), slowness);
    // A prior per velocity plane replaces the common one, block by block.
    const int planeSize =
        layerSlownessPrior.empty()
            ? 0
            : (unknowns - thicknesses) / static_cast<int>(layerSlownessPrior.size());
    for (std::size_t j = 0; planeSize > 0 && j < layerSlownessPrior.size(); ++j)
      std::fill_n(prior.Model.begin() + thicknesses + static_cast<std::ptrdiff_t>(j) * planeSize,
                  planeSize, layerSlownessPrior[j]);
  }
  if (iterationNo > 0 && settings.ReusePreviousSlowness) {
    for (int p = thicknesses; p < unknowns; ++p) {
      if (solution[p] == 0.0)
        throw ArithmeticError("Division by zero: the previous slowness of unknown " +
                              std::to_string(p) + " is 0");
      // Only a positive slowness has a relative deviation: a negative one
      // (which the run rejects as a velocity) would always pass the test.
      if (solution[p] > 0.0 && solutionStd[p] / solution[p] < Settings::MaxRelativeStd)
        prior.Model[p] = solution[p];
    }
  }

  const double tol = settings.SvdTolerance;
  const double depthWeight =
      TruncatedReciprocal(settings.DepthUncertainty * settings.DepthUncertainty, tol, "depth");
  const double slownessWeight = TruncatedReciprocal(
      settings.VelocityUncertainty * settings.VelocityUncertainty, tol, "velocity");
  prior.InverseWeight.assign(unknowns, slownessWeight);
  std::fill(prior.InverseWeight.begin(), prior.InverseWeight.begin() + thicknesses, depthWeight);
  prior.DataWeight = TruncatedReciprocal(Settings::TimeUncertainty * Settings::TimeUncertainty, tol,
                                         "arrival times");
  return prior;
}

// Gᵀ·v for the sparse G.
std::vector<double> MultiplyTransposed(const SparseSystem& system, const std::vector<double>& v) {
  std::vector<double> product(system.UnknownCount, 0.0);
  for (int i = 0; i < system.EquationCount; ++i)
    for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e)
      product[system.Column[e]] += system.Value[e] * v[i];
  return product;
}

// The step's outcome before the misfit: the update m − w and the diagonal of C.
struct Posterior {
  std::vector<double> Update;
  std::vector<double> Variance;
};

// G listed by unknowns besides by equations: column p holds the entries
// Start[p] .. Start[p+1]-1, equations ascending. RowEntry[a] is the position
// of column entry a among the system's row entries, ColumnEntry[e] the
// position of row entry e among the column entries; only the one asked for
// is filled (each takes 8 bytes per entry of G).
struct ColumnIndex {
  std::vector<std::int64_t> Start;
  std::vector<std::int32_t> Row;
  std::vector<double> Value;
  std::vector<std::int64_t> RowEntry;
  std::vector<std::int64_t> ColumnEntry;
};

enum class Mirror { RowEntry, ColumnEntry };

ColumnIndex IndexColumns(const SparseSystem& system, Mirror mirror) {
  ColumnIndex index;
  index.Start.assign(system.UnknownCount + 1, 0);
  for (std::int32_t column : system.Column) ++index.Start[column + 1];
  for (int p = 0; p < system.UnknownCount; ++p) index.Start[p + 1] += index.Start[p];
  index.Row.resize(system.Column.size());
  index.Value.resize(system.Column.size());
  (mirror == Mirror::RowEntry ? index.RowEntry : index.ColumnEntry).resize(system.Column.size());
  std::vector<std::int64_t> next(index.Start.begin(), index.Start.end() - 1);
  for (int i = 0; i < system.EquationCount; ++i)
    for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e) {
      const std::int64_t slot = next[system.Column[e]]++;
      index.Row[slot] = i;
      index.Value[slot] = system.Value[e];
      if (mirror == Mirror::RowEntry)
        index.RowEntry[slot] = e;
      else
        index.ColumnEntry[e] = slot;
    }
  return index;
}

SparseLists RowLists(const SparseSystem& system) {
  return {system.RowStart.data(), system.Column.data(), system.Value.data()};
}

SparseLists ColumnLists(const ColumnIndex& columns) {
  return {columns.Start.data(), columns.Row.data(), columns.Value.data()};
}

// Lower triangle of Q = Gᵀ·Cd⁺·G + Cm⁺ (P × P), packed.
void AssembleNormalMatrix(const SparseSystem& system, const ColumnIndex& columns,
                          const Prior& prior, const PackedLayout& layout, double* packed) {
  const GramPattern pattern{ColumnLists(columns), RowLists(system), columns.RowEntry.data()};
  const std::vector<double> weight(system.EquationCount, prior.DataWeight);
  AssemblePackedGram(pattern, weight, prior.InverseWeight, layout, packed);
}

// Q = Cm⁺ (no data weight): its pseudoinverse is diagonal, and the model
// stays at the a-priori one.
Posterior SolvePriorOnly(const Settings& settings, const Prior& prior) {
  Posterior result;
  result.Update.assign(prior.InverseWeight.size(), 0.0);
  result.Variance.resize(prior.InverseWeight.size());
  for (std::size_t p = 0; p < prior.InverseWeight.size(); ++p)
    result.Variance[p] =
        TruncatedReciprocal(prior.InverseWeight[p], settings.SvdTolerance, "a-priori model");
  return result;
}

// General route: C = V·Λ⁺·Vᵀ from the symmetric eigendecomposition of Q, with
// the same absolute truncation and zeroing of small eigenvector entries as the
// SVD pseudoinverse (for a symmetric matrix the SVD is the eigendecomposition
// with σ = |λ|).
Posterior SolveByEigen(const SparseSystem& system, const Settings& settings, const Prior& prior,
                       const std::vector<double>& weightedResidual, SolverWorkspace& workspace) {
  const int n = system.UnknownCount;
  const PackedLayout layout(n);
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  {
    double* packed = workspace.Matrix(layout.Size());
    AssembleNormalMatrix(system, IndexColumns(system, Mirror::RowEntry), prior, layout, packed);
    CheckedInfo(LAPACKE_dtfttr_work(LAPACK_COL_MAJOR, 'N', 'L', n, packed, v.data(), n), "dtfttr");
  }
  for (int c = 0; c < n; ++c)
    for (int r = c; r < n; ++r)
      if (!std::isfinite(v[static_cast<std::size_t>(c) * n + r]))
        throw ArithmeticError("Overflow: the normal matrix has an entry that is not finite");
  std::vector<double> lambda(n);
  const lapack_int info = CheckedInfo(
      LAPACKE_dsyevd(LAPACK_COL_MAJOR, 'V', 'L', n, v.data(), n, lambda.data()), "dsyevd");
  if (info != 0)
    throw ArithmeticError("Invalid operation: the eigendecomposition of the normal matrix failed");

  std::vector<double> inverse(n, 0.0);
  for (int k = 0; k < n; ++k) {
    if (!(std::fabs(lambda[k]) >= settings.SvdTolerance)) continue;
    if (lambda[k] == 0.0)
      throw ArithmeticError("Division by zero: a singular value of 0 passes the SVD tolerance");
    inverse[k] = 1.0 / lambda[k];
  }
  for (double& entry : v)
    if (std::fabs(entry) < settings.NumericZero) entry = 0.0;

  Posterior result;
  result.Variance.assign(n, 0.0);
  for (int k = 0; k < n; ++k) {
    if (inverse[k] == 0.0) continue;
    const double* column = v.data() + static_cast<std::size_t>(k) * n;
    for (int p = 0; p < n; ++p) result.Variance[p] += column[p] * column[p] * inverse[k];
  }

  const std::vector<double> b = MultiplyTransposed(system, weightedResidual);
  std::vector<double> projected(n);
  cblas_dgemv(CblasColMajor, CblasTrans, n, n, 1.0, v.data(), n, b.data(), 1, 0.0, projected.data(),
              1);
  for (int k = 0; k < n; ++k) projected[k] *= inverse[k];
  result.Update.assign(n, 0.0);
  cblas_dgemv(CblasColMajor, CblasNoTrans, n, n, 1.0, v.data(), n, projected.data(), 1, 0.0,
              result.Update.data(), 1);
  return result;
}

// Q positive definite: Q = L·Lᵀ in the packed triangle, the update by two
// triangular solves and diag(Q⁻¹)_p = squared norm of column p of L⁻¹.
// Returns false when rounding makes the factorisation fail.
bool SolveByCholesky(const SparseSystem& system, const Prior& prior,
                     const std::vector<double>& weightedResidual, SolverWorkspace& workspace,
                     Posterior& result) {
  if (DenseNormalSolver* elsewhere = workspace.DenseSolver()) {
    const bool solved = elsewhere->Solve(system, prior.DataWeight, prior.InverseWeight,
                                         MultiplyTransposed(system, weightedResidual),
                                         result.Update, result.Variance);
    if (solved && (result.Update.size() != prior.InverseWeight.size() ||
                   result.Variance.size() != prior.InverseWeight.size()))
      throw std::logic_error("DenseNormalSolver: the result has the wrong size");
    return solved;
  }
  const int n = system.UnknownCount;
  const PackedLayout layout(n);
  double* q = workspace.Matrix(layout.Size());
  AssembleNormalMatrix(system, IndexColumns(system, Mirror::RowEntry), prior, layout, q);
  if (CheckedInfo(LAPACKE_dpftrf_work(LAPACK_COL_MAJOR, 'N', 'L', n, q), "dpftrf") != 0)
    return false;

  result.Update = MultiplyTransposed(system, weightedResidual);
  CheckedInfo(LAPACKE_dpftrs_work(LAPACK_COL_MAJOR, 'N', 'L', n, 1, q, result.Update.data(), n),
              "dpftrs");
  if (CheckedInfo(LAPACKE_dtftri_work(LAPACK_COL_MAJOR, 'N', 'L', 'N', n, q), "dtftri") != 0)
    return false;
  result.Variance = PackedColumnSquares(layout, q);
  return true;
}

// Equations fewer than unknowns, Cm and Cd invertible: the Woodbury identity
//   C = Cm − Cm·Gᵀ·S⁻¹·G·Cm,  S = Cd + G·Cm·Gᵀ (N × N),
//   C·Gᵀ·Cd⁺·r = Cm·Gᵀ·S⁻¹·r,
// and with S = L·Lᵀ, C_pp = Cm_p − Cm_p²·|L⁻¹·g_p|² for column g_p of G.
// L⁻¹ (N³/3 flops) serves all P columns; the products then cost 2(N − i)
// flops per entry of G in equation i. Solving L·w = g_p per column instead
// would cost about P·N²/3 flops, more whenever P > N, and S⁻¹ itself another
// N³/3.
// Returns false when rounding makes the factorisation fail.
bool SolveByWoodbury(const SparseSystem& system, const Prior& prior,
                     const std::vector<double>& residual, SolverWorkspace& workspace,
                     Posterior& result) {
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
    return false;
  std::vector<double> z = residual;
  CheckedInfo(LAPACKE_dpftrs_work(LAPACK_COL_MAJOR, 'N', 'L', n, 1, s, z.data(), n), "dpftrs");
  result.Update = MultiplyTransposed(system, z);
  for (int p = 0; p < unknowns; ++p) result.Update[p] *= covariance[p];

  if (CheckedInfo(LAPACKE_dtftri_work(LAPACK_COL_MAJOR, 'N', 'L', 'N', n, s), "dtftri") != 0)
    return false;
  const std::vector<double> quadratic =
      PackedProductSquares(layout, s, ColumnLists(columns), unknowns);
  result.Variance.resize(unknowns);
  for (int p = 0; p < unknowns; ++p)
    result.Variance[p] = covariance[p] - covariance[p] * covariance[p] * quadratic[p];
  return true;
}

// Q positive definite and sparse: its lower triangle in compressed form,
// factorised by CHOLMOD (analysed already), the update by its solve and
// diag(Q⁻¹) by selected inversion of the factor. Returns false when rounding makes the
// factorisation fail.
bool SolveBySparse(const SparseSystem& system, const std::vector<double>& weightedResidual,
                   SparseCholesky& factor, Posterior& result) {
  if (!factor.Factorise()) return false;
  result.Update = MultiplyTransposed(system, weightedResidual);
  factor.Solve(result.Update);
  result.Variance = factor.InverseDiagonal();
  return true;
}

SparseTriangle AssembleSparseNormalMatrix(const SparseSystem& system, const Prior& prior) {
  const ColumnIndex columns = IndexColumns(system, Mirror::RowEntry);
  const GramPattern pattern{ColumnLists(columns), RowLists(system), columns.RowEntry.data()};
  const std::vector<double> weight(system.EquationCount, prior.DataWeight);
  return AssembleSparseGram(pattern, weight, prior.InverseWeight, system.UnknownCount);
}

// The sparse route is worth an analysis when the normal matrix is large and
// at most half of it can be non-zero (Σ over equations of their entries²
// bounds the entries of Q); its analysis then decides.
constexpr int kSparseMinimumUnknowns = 500;
// Below this many predicted dense flops (about half a minute of processor
// time here) the sparse assembly and analysis would cost more than they can
// save, in time and in memory.
constexpr double kSparseMinimumDenseFlops = 1e12;
// The sparse factorisation and selected inversion run at 40–50 % of the
// dense routes' flop rate (bench_scaling's limited-offset surveys of 200 and
// 300 m), so a sparse flop counts as 2.5 dense ones.
constexpr double kSparseFlopWeight = 2.5;
constexpr double kSparseMaximumFill = 0.5;
// The compressed lower triangle of Q: two indices and a value per entry.
constexpr double kSparseEntryBytes = 16.0;

// Predicted cost of every route that factorises: the dense factorisations'
// flops plus the assembly of the matrix, and the bytes of the dense arrays.
struct RouteCosts {
  double RowSquares = 0.0;  // Σ over equations of (entries)², bounds the entries of Q
  RouteCost UnknownSpace;   // cholesky-P
  RouteCost EquationSpace;  // woodbury-N
  RouteCost Eigen;
};

RouteCosts EstimateCosts(const SparseSystem& system) {
  const double p = system.UnknownCount, n = system.EquationCount;
  RouteCosts costs;
  double rowSquares = 0.0;
  for (int i = 0; i < system.EquationCount; ++i) {
    const double count = static_cast<double>(system.RowStart[i + 1] - system.RowStart[i]);
    rowSquares += count * count;
  }
  std::vector<double> columnCount(system.UnknownCount, 0.0);
  for (std::int32_t column : system.Column) columnCount[column] += 1.0;
  double columnSquares = 0.0;
  for (double count : columnCount) columnSquares += count * count;
  costs.RowSquares = rowSquares;
  const double nonZeros = static_cast<double>(system.Column.size());
  // Cholesky plus triangular inverse: 2n³/3 for either space.
  costs.UnknownSpace.Flops = 2.0 * p * p * p / 3.0 + rowSquares;
  costs.UnknownSpace.Bytes = DenseRouteBytes(SolverRouteKind::CholeskyP, p, n);
  // The variances add 2(N − i) flops per entry of G in equation i.
  costs.EquationSpace.Flops = 2.0 * n * n * n / 3.0 + columnSquares + n * nonZeros;
  costs.EquationSpace.Bytes = DenseRouteBytes(SolverRouteKind::WoodburyN, p, n);
  // Tridiagonal reduction (4n³/3) and the back-transformation of the
  // divide-and-conquer eigenvectors (about 2n³).
  costs.Eigen.Flops = 10.0 * p * p * p / 3.0 + rowSquares;
  costs.Eigen.Bytes = DenseRouteBytes(SolverRouteKind::Eigen, p, n);
  return costs;
}

// Bytes the step's work arrays may take: what the system has available plus
// the work array the caller already holds, unless the caller set a limit.
double AvailableBytes(const SolverWorkspace& workspace) {
  if (workspace.MemoryLimit()) return static_cast<double>(*workspace.MemoryLimit());
  const SparseCholesky* kept = workspace.SparseFactor();
  return static_cast<double>(AvailableMemoryBytes()) +
         sizeof(double) * static_cast<double>(workspace.Capacity()) +
         (kept != nullptr ? kept->HeldBytes() : 0.0);
}

void RequireFinite(const std::vector<double>& values, const char* what) {
  for (double v : values)
    if (!std::isfinite(v))
      throw ArithmeticError(std::string("Invalid floating-point result: the ") + what +
                            " of the solver step is not finite (overflow or invalid operation)");
}

}  // namespace

SolverStepResult SolveBayesianStep(const SparseSystem& system, const Settings& settings,
                                   int iterationNo, std::vector<double>& solution,
                                   std::vector<double>& solutionStd,
                                   const std::vector<double>& layerSlownessPrior,
                                   SolverWorkspace* workspace) {
  SolverWorkspace local;
  SolverWorkspace& work = workspace != nullptr ? *workspace : local;
  const int unknowns = system.UnknownCount;
  const int equations = system.EquationCount;
  SolverStepResult stepResult;

  if (unknowns <= 0) {
    stepResult.Outcome.Attempts.push_back(
        {SolverRouteKind::None, RouteVerdict::Used, RouteReason::NoUnknowns, {}});
    stepResult.Outcome.Message = DescribeOutcome(stepResult.Outcome);
    stepResult.Route = RouteName(SolverRouteKind::None);
    solution.clear();
    solutionStd.clear();
    double sum = 0.0;
    for (int i = 0; i < equations; ++i) sum += system.Data[i] * system.Data[i];
    stepResult.Rms = equations > 0 ? std::sqrt(sum / equations) : 0.0;
    if (!std::isfinite(stepResult.Rms))
      throw ArithmeticError("Overflow: the misfit of the solver step is not finite");
    return stepResult;
  }
  if (iterationNo > 0 && (static_cast<int>(solution.size()) != unknowns ||
                          static_cast<int>(solutionStd.size()) != unknowns))
    throw std::invalid_argument("SolveBayesianStep: previous solution has the wrong size");

  const Prior prior =
      BuildPrior(system, settings, iterationNo, solution, solutionStd, layerSlownessPrior);

  const std::vector<double> predicted = system.Multiply(prior.Model);
  std::vector<double> residual(equations);
  for (int i = 0; i < equations; ++i) residual[i] = system.Data[i] - predicted[i];
  std::vector<double> weightedResidual(equations);
  for (int i = 0; i < equations; ++i) weightedResidual[i] = prior.DataWeight * residual[i];

  Posterior posterior;
  SolverOutcome& outcome = stepResult.Outcome;
  auto record = [&](SolverRouteKind route, RouteVerdict verdict, RouteReason reason,
                    const RouteCost& cost) {
    outcome.Attempts.push_back({route, verdict, reason, cost});
    if (verdict == RouteVerdict::Used) {
      outcome.Route = route;
      outcome.Reason = reason;
    }
  };
  if (prior.DataWeight == 0.0) {
    posterior = SolvePriorOnly(settings, prior);
    record(SolverRouteKind::PriorOnly, RouteVerdict::Used, RouteReason::NoDataWeight, {});
  } else {
    const RouteCosts costs = EstimateCosts(system);
    // Every a-priori weight at least the tolerance keeps every eigenvalue of Q
    // at or above it (Q = Gᵀ·Cd⁺·G + Cm⁺, the first term semi-definite), so no
    // truncation happens and C = Q⁻¹ exactly.
    RouteReason exactSkipped = RouteReason::Cheapest;
    if (settings.NumericZero > kFastRouteNumericZeroLimit)
      exactSkipped = RouteReason::CoarseNumericZero;
    else if (!std::all_of(
                 prior.InverseWeight.begin(), prior.InverseWeight.end(),
                 [&](double weight) { return weight >= settings.SvdTolerance && weight > 0; }))
      exactSkipped = RouteReason::PriorBelowTolerance;
    const bool exact = exactSkipped == RouteReason::Cheapest;
    const SolverRouteKind forced = ForcedRoute(settings.SolverRoute);
    const bool automatic = forced == SolverRouteKind::None;
    const double available = AvailableBytes(work);

    // Candidates in the order they are reported.
    enum { kSparse, kWoodbury, kCholesky, kEigen };
    std::vector<RouteCandidate> candidates(4);
    candidates[kSparse] = {SolverRouteKind::SparseP, exact, exactSkipped, {}, kSparseFlopWeight};
    candidates[kWoodbury] = {SolverRouteKind::WoodburyN, exact, exactSkipped, costs.EquationSpace};
    candidates[kCholesky] = {SolverRouteKind::CholeskyP, exact, exactSkipped, costs.UnknownSpace};
    candidates[kEigen] = {SolverRouteKind::Eigen, true, RouteReason::Cheapest, costs.Eigen};
    candidates[kCholesky].HeldElsewhere = work.DenseSolver() != nullptr;
    if (exact && equations == 0) {
      candidates[kWoodbury].Applies = false;
      candidates[kWoodbury].NotApplying = RouteReason::NoEquations;
    } else if (exact && automatic && equations >= unknowns) {
      // Never cheaper nor smaller than the P-space route here.
      candidates[kWoodbury].Applies = false;
      candidates[kWoodbury].NotApplying = RouteReason::MoreExpensive;
    }

    // Sparse Cholesky: forced, or where Q may be sparse and no dense route
    // that fits is cheap; its analysis predicts the cost.
    std::shared_ptr<SparseCholesky>& factor = work.SparseFactor();
    RouteCandidate& sparse = candidates[kSparse];
    if (exact && (automatic || forced == SolverRouteKind::SparseP)) {
      double cheapestDense = HUGE_VAL;
      for (int k : {kWoodbury, kCholesky})
        if (candidates[k].Applies && FitsHere(candidates[k], available))
          cheapestDense = std::min(cheapestDense, candidates[k].Predicted.Flops);
      if (automatic &&
          (unknowns < kSparseMinimumUnknowns ||
           costs.RowSquares > kSparseMaximumFill * static_cast<double>(unknowns) * unknowns)) {
        sparse.Applies = false;
        sparse.NotApplying = RouteReason::NotSparse;
      } else if (automatic && cheapestDense < kSparseMinimumDenseFlops) {
        sparse.Applies = false;
        sparse.NotApplying = RouteReason::DenseCheap;
      } else {
        const SparseTriangle q = AssembleSparseNormalMatrix(system, prior);
        // An earlier iteration's analysis serves while the pattern holds.
        if (!factor || !factor->Refill(unknowns, q.Row, q.Column, q.Value)) {
          factor.reset();
          factor = std::make_shared<SparseCholesky>(unknowns, q.Row, q.Column, q.Value);
        }
        sparse.Predicted = factor->Predicted();
        sparse.Predicted.Bytes += kSparseEntryBytes * static_cast<double>(q.Value.size());
      }
    } else if (exact) {
      sparse.Applies = false;
      sparse.NotApplying = RouteReason::ForcedOther;
    }

    const std::vector<RouteDecision> plan = PlanRoutes(candidates, forced, available);
    std::vector<RouteVerdict> verdicts(candidates.size(), RouteVerdict::Skipped);
    std::vector<RouteReason> reasons(candidates.size());
    for (std::size_t k = 0; k < plan.size(); ++k) reasons[k] = plan[k].Reason;
    // No route left that fits: refused with every route's need.
    auto refuse = [&] {
      std::vector<RouteAttempt> attempts;
      for (std::size_t k = 0; k < candidates.size(); ++k)
        attempts.push_back({candidates[k].Route, verdicts[k], reasons[k], candidates[k].Predicted});
      return RoutesTooLarge(attempts, available, unknowns, equations);
    };
    if (std::none_of(plan.begin(), plan.end(), [](const RouteDecision& d) { return d.Rank >= 0; }))
      throw refuse();
    bool solved = false;
    int used = -1;
    for (int rank = 0; !solved; ++rank) {
      const auto at = std::find_if(plan.begin(), plan.end(),
                                   [&](const RouteDecision& d) { return d.Rank == rank; });
      if (at == plan.end()) break;
      const int k = static_cast<int>(at - plan.begin());
      // The dense routes need the memory the sparse analysis holds.
      if (k != kSparse) factor.reset();
      switch (k) {
        case kSparse:
          solved = SolveBySparse(system, weightedResidual, *factor, posterior);
          break;
        case kWoodbury:
          solved = SolveByWoodbury(system, prior, residual, work, posterior);
          break;
        case kCholesky:
          solved = SolveByCholesky(system, prior, weightedResidual, work, posterior);
          break;
        default:
          posterior = SolveByEigen(system, settings, prior, weightedResidual, work);
          solved = true;
          break;
      }
      verdicts[k] = solved ? RouteVerdict::Used : RouteVerdict::Failed;
      if (!solved) reasons[k] = RouteReason::NotPositiveDefinite;
      if (solved) used = k;
    }
    // Rounding broke every factorisation that fits, and the general route
    // does not fit.
    if (!solved) throw refuse();
    for (int k = 0; k < static_cast<int>(candidates.size()); ++k) {
      // The general route is reported only when it ran.
      if (k == kEigen && k != used) continue;
      RouteReason reason = reasons[k];
      if (verdicts[k] == RouteVerdict::Skipped && plan[k].Rank >= 0)
        reason = automatic ? RouteReason::MoreExpensive : RouteReason::ForcedOther;
      record(candidates[k].Route, verdicts[k], reason, candidates[k].Predicted);
    }
  }

  solution.resize(unknowns);
  solutionStd.resize(unknowns);
  for (int p = 0; p < unknowns; ++p) {
    solution[p] = prior.Model[p] + posterior.Update[p];
    solutionStd[p] = posterior.Variance[p] > 0.0 ? std::sqrt(posterior.Variance[p]) : 0.0;
  }
  RequireFinite(solution, "solution");
  RequireFinite(posterior.Variance, "covariance");

  const std::vector<double> fitted = system.Multiply(solution);
  double sum = 0.0;
  for (int i = 0; i < equations; ++i) {
    const double misfit = fitted[i] - system.Data[i];
    sum += misfit * misfit;
  }
  stepResult.Rms = equations > 0 ? std::sqrt(sum / equations) : 0.0;
  if (!std::isfinite(stepResult.Rms))
    throw ArithmeticError("Overflow: the misfit of the solver step is not finite");
  outcome.Message = DescribeOutcome(outcome);
  stepResult.Route = RouteName(outcome.Route);
  return stepResult;
}

std::vector<double> Pseudoinverse(const std::vector<double>& matrix, int rows, int cols, double tol,
                                  double numericZero, Host& host) {
  if (rows > 0 && cols > 0 &&
      matrix.size() < static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols))
    throw std::invalid_argument("Pseudoinverse: the matrix has fewer than rows * cols entries");
  if (rows != cols) host.ShowError("Error: Pseudoinverse, M <> N.");
  const int n = std::max(rows, 0);
  const std::size_t size = n;
  if (n == 0) return {};

  // The leading n × n block; columns the matrix lacks count as 0.
  std::vector<double> a(size * size, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < std::min(n, cols); ++j)
      a[static_cast<std::size_t>(i) * size + j] = matrix[static_cast<std::size_t>(i) * cols + j];
  for (double v : a)
    if (!std::isfinite(v))
      throw ArithmeticError(
          "Invalid operation: pseudoinverse of a matrix with NaN or infinite entries");

  std::vector<double> sigma(size), u(size * size), vt(size * size);
  std::vector<double> copy = a;
  lapack_int info = LAPACKE_dgesdd(LAPACK_ROW_MAJOR, 'A', n, n, copy.data(), n, sigma.data(),
                                   u.data(), n, vt.data(), n);
  if (info > 0) {
    // The divide-and-conquer driver did not converge; the QR-iteration one
    // is slower but more robust.
    std::vector<double> superb(size);
    copy = a;
    info = LAPACKE_dgesvd(LAPACK_ROW_MAJOR, 'A', 'A', n, n, copy.data(), n, sigma.data(), u.data(),
                          n, vt.data(), n, superb.data());
  }
  if (info != 0)
    throw ArithmeticError("Invalid operation: the singular value decomposition did not converge");

  for (double& entry : u)
    if (std::fabs(entry) < numericZero) entry = 0.0;
  for (double& entry : vt)
    if (std::fabs(entry) < numericZero) entry = 0.0;
  // V·Σ⁺·Uᵀ: the pseudoinverse of any square matrix; for a symmetric one it
  // equals U·Σ⁺·Vᵀ.
  for (int k = 0; k < n; ++k) {
    double inverse = 0.0;
    if (sigma[k] >= tol) {
      if (sigma[k] == 0.0)
        throw ArithmeticError("Division by zero: a singular value of 0 passes the SVD tolerance");
      inverse = 1.0 / sigma[k];
    }
    cblas_dscal(n, inverse, vt.data() + static_cast<std::size_t>(k) * size, 1);  // row k of Vᵀ
  }
  std::vector<double> result(size * size);
  cblas_dgemm(CblasRowMajor, CblasTrans, CblasTrans, n, n, n, 1.0, vt.data(), n, u.data(), n, 0.0,
              result.data(), n);
  for (double v : result)
    if (!std::isfinite(v))
      throw ArithmeticError("Overflow: the pseudoinverse has an entry that is not finite");
  return result;
}

}  // namespace stratovel
