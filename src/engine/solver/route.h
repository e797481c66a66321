#pragma once
// One route of the built-in solver step (solver_route.h names them): it
// assesses itself from the problem's sizes and sparsity, before anything is
// assembled, and it solves
//   m − w = C·Gᵀ·Cd⁺·(d − G·w),  diag(C),  C = (Gᵀ·Cd⁺·G + Cm⁺)⁺.
// Every route is listed once in the factory (route_factory.h); the step's
// plan (route_choice.h) and the run's size check both ask these assessments,
// so they name the same route for the same problem.

#include <vector>

#include "engine/solver/solver_route.h"
#include "engine/solver/solver_workspace.h"
#include "engine/solver/sparse_system.h"
#include "survey/settings.h"

namespace stratovel {

inline constexpr double kBytesPerDouble = 8.0;

// The sizes and sparsity of G (P unknowns, N equations) that the routes'
// predictions use: exact for an assembled system (ShapeOf), estimated before
// a run.
struct ProblemShape {
  double Unknowns = 0.0;       // P
  double Equations = 0.0;      // N
  double NonZeros = 0.0;       // entries of G
  double RowSquares = 0.0;     // Σ over equations of (entries)², bounds the entries of Q
  double ColumnSquares = 0.0;  // Σ over unknowns of (entries)²
};

ProblemShape ShapeOf(const SparseSystem& system);

// What a route assesses itself for.
struct RouteOptions {
  ProblemShape Shape;
  // Cheapest when nothing is truncated and C = Q⁻¹ exactly, so that the
  // exact routes apply; otherwise why they do not (ExactnessOf).
  RouteReason Exactness = RouteReason::Cheapest;
  SolverRouteKind Forced = SolverRouteKind::None;  // None: the automatic choice
  // A DenseNormalSolver or a SparseNormalSolver factorises Q outside this
  // process (the cluster program's ranks).
  bool DenseSolverElsewhere = false;
  bool SparseSolverElsewhere = false;
  // The DenseNormalSolver can hold Q now (DenseNormalSolver::Holds).
  bool DenseSolverElsewhereHolds = true;

  bool Exact() const { return Exactness == RouteReason::Cheapest; }
  bool Automatic() const { return Forced == SolverRouteKind::None; }
};

// A route's view of itself before it runs.
struct RouteAssessment {
  SolverRouteKind Route = SolverRouteKind::None;
  bool Applies = true;
  RouteReason NotApplying = RouteReason::Cheapest;  // why not, when !Applies
  RouteCost Predicted;
  // Processor time per predicted flop relative to the dense routes.
  double FlopWeight = 1.0;
  // Its work arrays are held outside this process (a cluster's ranks), so
  // they do not count against the memory available here.
  bool HeldElsewhere = false;
  // C = Q⁻¹ without truncation. The one route that is not exact applies the
  // truncated pseudoinverse literally: it always applies, is tried last, and
  // is reported only when it ran.
  bool Exact = true;
  // Its cost is known only from an analysis of the assembled matrix
  // (SolverRoute::Analyse); until then Predicted is 0 and the route ranks
  // after those whose cost is known.
  bool AwaitsAnalysis = false;
  bool CostFromAnalysis = false;  // Predicted comes from that analysis
  // Order of the dense matrix it holds (P or N), 0 for none.
  double DenseOrder = 0.0;
};

// The a-priori model and weights every route shares.
struct StepPrior {
  std::vector<double> Model;          // w
  std::vector<double> InverseWeight;  // diagonal of Cm⁺
  double DataWeight = 0.0;            // every diagonal entry of Cd⁺
};

// The step as a route solves it.
struct RouteStep {
  const SparseSystem& System;
  const Settings& StepSettings;  // SvdTolerance, NumericZero
  const StepPrior& Prior;
  const std::vector<double>& Residual;          // d − G·w
  const std::vector<double>& WeightedResidual;  // Cd⁺·(d − G·w)
};

// The step's outcome before the misfit: the update m − w and the diagonal of C.
struct Posterior {
  std::vector<double> Update;
  std::vector<double> Variance;
};

enum class RouteTermination {
  Solved,
  NotPositiveDefinite,  // rounding broke the factorisation; another route may run
};

class SolverRoute {
 public:
  virtual ~SolverRoute() = default;

  virtual SolverRouteKind Kind() const = 0;

  // Whether the route applies and what it would cost, from the sizes alone.
  virtual RouteAssessment Assess(const RouteOptions& options) const = 0;

  // For an assessment that AwaitsAnalysis: looks at the assembled matrix and
  // sets the cost (or why the route does not apply after all), keeping what
  // the analysis holds in the workspace. cheapestOtherFlops: the fewest
  // predicted flops of the exact routes that apply and fit. The default does
  // nothing.
  virtual void Analyse(const RouteStep& step, const RouteOptions& options,
                       double cheapestOtherFlops, SolverWorkspace& workspace,
                       RouteAssessment& assessment) const;

  // Frees what this route keeps in the workspace, before another route
  // solves and needs the memory. The default does nothing.
  virtual void Release(SolverWorkspace& workspace) const;

  // Fills result (size P each). Throws ArithmeticError for non-finite
  // entries where it checks them, std::bad_alloc when memory runs out and
  // std::logic_error when LAPACK or CHOLMOD rejects an argument.
  virtual RouteTermination Solve(const RouteStep& step, SolverWorkspace& workspace,
                                 Posterior& result) const = 0;
};

}  // namespace stratovel
