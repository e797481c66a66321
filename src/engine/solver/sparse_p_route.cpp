// sparse-P: Q positive definite and sparse. Its lower triangle in compressed
// form is analysed and factorised by CHOLMOD (sparse_cholesky.h), the update
// comes from its solve and diag(Q⁻¹) from selected inversion of the factor.
// The analysis predicts the cost, so it runs only where the normal matrix may
// be sparse and no dense route that fits is cheap; the workspace keeps it
// for the next iterations of the run, whose normal matrices keep its pattern.
// Where the workspace carries a SparseNormalSolver (the cluster program's
// MUMPS over its ranks), that analyses, factorises and inverts in place of
// CHOLMOD, and its analysis' cost enters the same choice.

#include <memory>
#include <stdexcept>

#include "engine/solver/normal_equations.h"
#include "engine/solver/packed_normal_matrix.h"
#include "engine/solver/route.h"
#include "engine/solver/sparse_cholesky.h"
#include "engine/solver/sparse_normal_solver.h"

namespace stratovel {

namespace {

// The sparse route is worth an analysis when the normal matrix is large and
// at most half of it can be non-zero (Σ over equations of their entries²
// bounds the entries of Q); its analysis then decides.
constexpr int kSparseMinimumUnknowns = 500;
constexpr double kSparseMaximumFill = 0.5;
// Below this many predicted dense flops (about half a minute of processor
// time here) the sparse assembly and analysis would cost more than they can
// save, in time and in memory.
constexpr double kSparseMinimumDenseFlops = 1e12;
// The sparse factorisation and selected inversion run at 40–50 % of the
// dense routes' flop rate (bench_scaling's limited-offset surveys of 200 and
// 300 m), so a sparse flop counts as 2.5 dense ones.
constexpr double kSparseFlopWeight = 2.5;
// The compressed lower triangle of Q: two indices and a value per entry.
constexpr double kSparseEntryBytes = 16.0;

SparseTriangle AssembleSparseNormalMatrix(const SparseSystem& system, const StepPrior& prior) {
  const ColumnIndex columns = IndexColumns(system, Mirror::RowEntry);
  const GramPattern pattern{ColumnLists(columns), RowLists(system), columns.RowEntry.data()};
  const std::vector<double> weight(system.EquationCount, prior.DataWeight);
  return AssembleSparseGram(pattern, weight, prior.InverseWeight, system.UnknownCount);
}

class SparsePRouteImpl final : public SolverRoute {
 public:
  SolverRouteKind Kind() const override { return SolverRouteKind::SparseP; }

  RouteAssessment Assess(const RouteOptions& options) const override {
    const ProblemShape& shape = options.Shape;
    RouteAssessment assessment;
    assessment.Route = Kind();
    assessment.Applies = options.Exact();
    assessment.NotApplying = options.Exactness;
    assessment.FlopWeight = kSparseFlopWeight;
    if (!options.Exact()) return assessment;
    if (!options.Automatic() && options.Forced != Kind()) {
      assessment.Applies = false;
      assessment.NotApplying = RouteReason::ForcedOther;
    } else if (options.Automatic() &&
               (shape.Unknowns < kSparseMinimumUnknowns ||
                shape.RowSquares > kSparseMaximumFill * shape.Unknowns * shape.Unknowns)) {
      assessment.Applies = false;
      assessment.NotApplying = RouteReason::NotSparse;
    } else {
      assessment.AwaitsAnalysis = true;
    }
    return assessment;
  }

  void Analyse(const RouteStep& step, const RouteOptions& options, double cheapestOtherFlops,
               SolverWorkspace& workspace, RouteAssessment& assessment) const override {
    assessment.AwaitsAnalysis = false;
    if (options.Automatic() && cheapestOtherFlops < kSparseMinimumDenseFlops) {
      assessment.Applies = false;
      assessment.NotApplying = RouteReason::DenseCheap;
      return;
    }
    const int unknowns = step.System.UnknownCount;
    const SparseTriangle q = AssembleSparseNormalMatrix(step.System, step.Prior);
    if (SparseNormalSolver* elsewhere = workspace.SparseSolver()) {
      const SparseAnalysis analysis = elsewhere->Analyse(unknowns, q);
      assessment.Predicted = analysis.Predicted;
      assessment.CostFromAnalysis = true;
      assessment.HeldElsewhere = analysis.Fits;
      if (!analysis.Fits) {
        assessment.Applies = false;
        assessment.NotApplying = RouteReason::TooLarge;
      }
      return;
    }
    std::shared_ptr<SparseCholesky>& factor = workspace.SparseFactor();
    // An earlier iteration's analysis serves while the pattern holds.
    if (!factor || !factor->Refill(unknowns, q.Row, q.Column, q.Value)) {
      factor.reset();
      factor = std::make_shared<SparseCholesky>(unknowns, q.Row, q.Column, q.Value);
    }
    assessment.Predicted = factor->Predicted();
    assessment.Predicted.Bytes += kSparseEntryBytes * static_cast<double>(q.Value.size());
    assessment.CostFromAnalysis = true;
  }

  void Release(SolverWorkspace& workspace) const override {
    workspace.SparseFactor().reset();
    if (SparseNormalSolver* elsewhere = workspace.SparseSolver()) elsewhere->Release();
  }

  RouteTermination Solve(const RouteStep& step, SolverWorkspace& workspace,
                         Posterior& result) const override {
    if (SparseNormalSolver* elsewhere = workspace.SparseSolver()) {
      const bool solved = elsewhere->Solve(MultiplyTransposed(step.System, step.WeightedResidual),
                                           result.Update, result.Variance);
      const auto unknowns = static_cast<std::size_t>(step.System.UnknownCount);
      if (solved && (result.Update.size() != unknowns || result.Variance.size() != unknowns))
        throw std::logic_error("SparseNormalSolver: the result has the wrong size");
      return solved ? RouteTermination::Solved : RouteTermination::NotPositiveDefinite;
    }
    SparseCholesky& factor = *workspace.SparseFactor();
    if (!factor.Factorise()) return RouteTermination::NotPositiveDefinite;
    result.Update = MultiplyTransposed(step.System, step.WeightedResidual);
    factor.Solve(result.Update);
    result.Variance = factor.InverseDiagonal();
    return RouteTermination::Solved;
  }
};

}  // namespace

const SolverRoute& SparsePRoute() {
  static const SparsePRouteImpl route;
  return route;
}

}  // namespace stratovel
