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

#include "common/peak_memory.h"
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
    std::vector<SolverPhase>& phases = workspace.Phases();
    const PeakMeter assembly;
    SparseTriangle q = AssembleSparseNormalMatrix(step.System, step.Prior);
    phases.push_back({"assembly", assembly.Seconds(), assembly.PeakBytes(), 0.0});
    const PeakMeter analysis;
    if (SparseNormalSolver* elsewhere = workspace.SparseSolver()) {
      const SparseAnalysis there = elsewhere->Analyse(unknowns, q);
      phases.push_back(
          {"analysis or refill on the ranks", analysis.Seconds(), analysis.PeakBytes(), 0.0});
      assessment.Predicted = there.Predicted;
      assessment.CostFromAnalysis = true;
      assessment.HeldElsewhere = there.Fits;
      if (!there.Fits) {
        assessment.Applies = false;
        assessment.NotApplying = RouteReason::TooLarge;
      }
      return;
    }
    std::shared_ptr<SparseCholesky>& factor = workspace.SparseFactor();
    // An earlier iteration's analysis serves while the pattern holds.
    const bool kept = factor && factor->Refill(unknowns, q.Row, q.Column, q.Value);
    if (!kept) {
      factor.reset();
      factor = std::make_shared<SparseCholesky>(unknowns, q.Row, q.Column, q.Value);
    }
    q = {};
    phases.push_back({kept ? "refill" : "analysis", analysis.Seconds(), analysis.PeakBytes(), 0.0});
    assessment.Predicted = factor->Predicted();
    assessment.CostFromAnalysis = true;
  }

  void Release(SolverWorkspace& workspace) const override {
    workspace.SparseFactor().reset();
    if (SparseNormalSolver* elsewhere = workspace.SparseSolver()) elsewhere->Release();
  }

  RouteTermination Solve(const RouteStep& step, SolverWorkspace& workspace,
                         Posterior& result) const override {
    if (SparseNormalSolver* elsewhere = workspace.SparseSolver()) {
      const PeakMeter elsewhereSolve;
      const bool solved = elsewhere->Solve(MultiplyTransposed(step.System, step.WeightedResidual),
                                           result.Update, result.Variance);
      workspace.Phases().push_back({"factorisation, solve and inverse diagonal on the ranks",
                                    elsewhereSolve.Seconds(), elsewhereSolve.PeakBytes(), 0.0});
      const auto unknowns = static_cast<std::size_t>(step.System.UnknownCount);
      if (solved && (result.Update.size() != unknowns || result.Variance.size() != unknowns))
        throw std::logic_error("SparseNormalSolver: the result has the wrong size");
      return solved ? RouteTermination::Solved : RouteTermination::NotPositiveDefinite;
    }
    SparseCholesky& factor = *workspace.SparseFactor();
    std::vector<SolverPhase>& phases = workspace.Phases();
    // What the process holds besides the factor, on which each step's
    // predicted bytes come.
    const double base = ResidentBytes() - factor.HeldBytes();
    const SparseStepBytes predicted = factor.PredictedSteps();
    result.Update = MultiplyTransposed(step.System, step.WeightedResidual);
    const PeakMeter factorisation;
    const bool factorised = factor.Factorise();
    phases.push_back({"factorisation", factorisation.Seconds(), factorisation.PeakBytes(),
                      base + predicted.Factorisation});
    if (!factorised) return RouteTermination::NotPositiveDefinite;
    const PeakMeter solve;
    factor.Solve(result.Update);
    phases.push_back({"solve", solve.Seconds(), solve.PeakBytes(), base + predicted.Solve});
    const PeakMeter inversion;
    result.Variance = factor.InverseDiagonal();
    phases.push_back({"selected inversion", inversion.Seconds(), inversion.PeakBytes(),
                      base + predicted.Inversion});
    return RouteTermination::Solved;
  }
};

}  // namespace

const SolverRoute& SparsePRoute() {
  static const SparsePRouteImpl route;
  return route;
}

}  // namespace stratovel
