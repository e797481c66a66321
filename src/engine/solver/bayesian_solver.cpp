/*
 * Solves one step of a least-squares inversion that weighs arrival-time equations against an
 * a-priori model. The step scales the equations where needed, builds the prior, takes the residual
 * of the data against it, and gets from a solver route an update and variances, which are added to
 * the prior to give the new solution. Routes are assessed, analysed, planned and tried in that
 * order, sharing a workspace that may outlive the step. With no data weight the routes are
 * bypassed and the prior is the answer. Pseudoinverse is a separate dense calculation built on a
 * singular value decomposition.
 */
#include "engine/solver/bayesian_solver.h"

#include <cblas.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/host.h"
#include "common/machine_resources.h"
#include "engine/solver/dense_normal_solver.h"
#include "engine/solver/equation_weights.h"
#include "engine/solver/route.h"
#include "engine/solver/route_choice.h"
#include "engine/solver/route_factory.h"
#include "engine/solver/sparse_cholesky.h"

namespace stratovel {

namespace {

// TruncatedWeight of a diagonal covariance entry, refusing a variance that
// is not finite, or 0 where the tolerance keeps it.
double TruncatedReciprocal(double value, double tol, const char* what) {
  if (!std::isfinite(value))
    throw ArithmeticError(std::string("Overflow: the variance of the ") + what + " is not finite");
  // Only a tolerance of 0 or below keeps a variance of 0, and its reciprocal does not exist. With
  // a positive tolerance the 0 goes on to TruncatedWeight.
  if (value == 0.0 && 0.0 >= tol)
    throw ArithmeticError(std::string("Division by zero: the variance of the ") + what +
                          " is 0 and the SVD tolerance does not exclude it");
  return TruncatedWeight(value, tol);
}

// The unknowns are ordered thicknesses first, then slownesses plane by plane, and Model and
// InverseWeight both follow that order. Slownesses are filled in rising precedence: the common
// value, the value per plane, then a well-determined previous slowness.
StepPrior BuildPrior(const SparseSystem& system, const Settings& settings, int iterationNo,
                     const std::vector<double>& solution, const std::vector<double>& solutionStd,
                     const std::vector<double>& layerSlownessPrior) {
  const int unknowns = system.UnknownCount;
  // The clamp keeps every fill below inside the vectors, whatever ThicknessCount holds.
  const int thicknesses = std::clamp(system.ThicknessCount, 0, unknowns);
  StepPrior prior;
  prior.Model.assign(unknowns, settings.DepthPrior);
  if (thicknesses < unknowns) {
    // Checked whenever there are slowness unknowns, even if layerSlownessPrior then replaces the
    // common value.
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
    // With 200 slowness unknowns and 2 planes, planeSize is 100 and plane 1 starts 100 past the
    // thicknesses. The division rounds down, so unknowns left over at the end keep the common
    // slowness.
    for (std::size_t j = 0; planeSize > 0 && j < layerSlownessPrior.size(); ++j)
      std::fill_n(prior.Model.begin() + thicknesses + static_cast<std::ptrdiff_t>(j) * planeSize,
                  planeSize, layerSlownessPrior[j]);
  }
  // Iteration 0 must not read solution, whose size is checked only for later iterations.
  // Thicknesses are not carried over: they start from DepthPrior in each iteration.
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
  // The settings give standard deviations, the weights come from variances: a depth uncertainty of
  // 2 has variance 4 and, if the tolerance keeps it, weight 0.25.
  const double depthWeight =
      TruncatedReciprocal(settings.DepthUncertainty * settings.DepthUncertainty, tol, "depth");
  const double slownessWeight = TruncatedReciprocal(
      settings.VelocityUncertainty * settings.VelocityUncertainty, tol, "velocity");
  prior.InverseWeight.assign(unknowns, slownessWeight);
  std::fill(prior.InverseWeight.begin(), prior.InverseWeight.begin() + thicknesses, depthWeight);
  // One weight serves all rows, which is why equations with deviations of their own must be scaled
  // before this point. A weight of exactly 0 sends the step to SolvePriorOnly.
  prior.DataWeight = TruncatedReciprocal(Settings::TimeUncertainty * Settings::TimeUncertainty, tol,
                                         "arrival times");
  return prior;
}

// Q = Cm⁺ (no data weight): its pseudoinverse is diagonal, and the model
// stays at the a-priori one.
Posterior SolvePriorOnly(const Settings& settings, const StepPrior& prior) {
  Posterior result;
  // A zero update leaves the solution equal to prior.Model once the caller adds the two.
  result.Update.assign(prior.InverseWeight.size(), 0.0);
  result.Variance.resize(prior.InverseWeight.size());
  // Inverting a weight gives its variance back, for example 0.25 becomes 4. The tolerance is
  // applied a second time here, now to the weight instead of the variance.
  for (std::size_t p = 0; p < prior.InverseWeight.size(); ++p)
    result.Variance[p] =
        TruncatedReciprocal(prior.InverseWeight[p], settings.SvdTolerance, "a-priori model");
  return result;
}

// Bytes the step's work arrays may take: what the system has available plus
// the work array the caller already holds, unless the caller set a limit.
double AvailableBytes(const SolverWorkspace& workspace) {
  // A limit set by the caller is taken as it stands; memory already held is not added to it.
  if (workspace.MemoryLimit()) return static_cast<double>(*workspace.MemoryLimit());
  const SparseCholesky* kept = workspace.SparseFactor();
  // Memory the workspace holds no longer counts as available to the system, yet this step can
  // reuse or release it. With 10 GB available and 2 GB held, the routes may plan for 12 GB.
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

// sqrt(sum((G·m − d)²) / N); m empty: the misfit of d alone.
// The a-priori equations at the end (known depths) are left out.
double MisfitOf(const SparseSystem& system, const std::vector<double>& solution) {
  // The sum and its divisor cover the same leading rows: of 3050 equations with 50 a-priori ones,
  // the first 3000 count.
  const int equations =
      system.EquationCount - std::clamp(system.PriorEquationCount, 0, system.EquationCount);
  const std::vector<double> fitted =
      solution.empty() ? std::vector<double>(system.EquationCount, 0.0) : system.Multiply(solution);
  double sum = 0.0;
  for (int i = 0; i < equations; ++i) {
    const double misfit = fitted[i] - system.Data[i];
    sum += misfit * misfit;
  }
  // Without equations the misfit is 0, which avoids 0 / 0. A NaN or infinity in any term carries
  // through the sum, so one check of the result is enough.
  const double rms = equations > 0 ? std::sqrt(sum / equations) : 0.0;
  if (!std::isfinite(rms))
    throw ArithmeticError("Overflow: the misfit of the solver step is not finite");
  return rms;
}

void Record(SolverOutcome& outcome, const RouteAttempt& attempt) {
  outcome.Attempts.push_back(attempt);
  // Failed and skipped attempts are only listed; the one marked Used also sets the route and
  // reason of the whole outcome.
  if (attempt.Verdict == RouteVerdict::Used) {
    outcome.Route = attempt.Route;
    outcome.Reason = attempt.Reason;
  }
}

// The listed routes for a step with data weight: each assessed, analysed
// where its cost needs it, planned, then tried in the plan's order until one
// solves. Records every route considered in outcome.
Posterior SolveByRoutes(const RouteStep& step, SolverWorkspace& work, SolverOutcome& outcome) {
  const SparseSystem& system = step.System;
  const Settings& settings = step.StepSettings;
  RouteOptions options;
  options.Shape = ShapeOf(system);
  // A single prior weight that is not usable makes this condition false for the whole step.
  options.Exactness = ExactnessOf(
      settings,
      std::all_of(step.Prior.InverseWeight.begin(), step.Prior.InverseWeight.end(),
                  [&](double weight) { return UsablePriorWeight(weight, settings.SvdTolerance); }));
  options.Forced = ForcedRoute(settings.SolverRoute);
  options.DenseSolverElsewhere = work.DenseSolver() != nullptr;
  options.SparseSolverElsewhere = work.SparseSolver() != nullptr;
  // Without an external dense solver this is true, so the condition then rules nothing out.
  options.DenseSolverElsewhereHolds =
      work.DenseSolver() == nullptr || work.DenseSolver()->Holds(system.UnknownCount);
  // Read once, before any route allocates or releases, so that the analysis, the plan and the
  // refusal message all work from the same figure.
  const double available = AvailableBytes(work);
  // The workspace may come from an earlier step, whose phases must not be reported with this one.
  work.Phases().clear();

  const std::vector<const SolverRoute*>& routes = SolverRoutes();
  // The routes, assessments, plan, verdicts and reasons are parallel lists: index k means the same
  // route in each, so their order must agree.
  std::vector<RouteAssessment> assessments = AssessRoutes(options);
  // The cheapest fitting cost is worked out anew for each route analysed, since an earlier
  // analysis may have changed the assessments.
  for (std::size_t k = 0; k < routes.size(); ++k)
    if (assessments[k].Applies && assessments[k].AwaitsAnalysis)
      routes[k]->Analyse(step, options, CheapestFittingFlops(assessments, available), work,
                         assessments[k]);

  // Planning has to follow the analysis, as only then are the costs of the awaiting routes known.
  const std::vector<RouteDecision> plan = PlanRoutes(assessments, options.Forced, available);
  std::vector<RouteVerdict> verdicts(routes.size(), RouteVerdict::Skipped);
  std::vector<RouteReason> reasons(routes.size());
  for (std::size_t k = 0; k < plan.size(); ++k) reasons[k] = plan[k].Reason;

  Posterior posterior;
  // An index of routes.size() means that no route has solved yet; it ends the loop below and
  // triggers the refusal after it.
  std::size_t used = routes.size();
  // Ranks are tried from 0 upwards. If rank 0 breaks down, rank 1 is next, and the first rank that
  // no route has ends the search.
  for (int rank = 0; used == routes.size(); ++rank) {
    const auto at = std::find_if(plan.begin(), plan.end(),
                                 [&](const RouteDecision& d) { return d.Rank == rank; });
    if (at == plan.end()) break;
    const auto k = static_cast<std::size_t>(at - plan.begin());
    // The route about to solve needs the memory the others keep.
    for (std::size_t other = 0; other < routes.size(); ++other)
      if (other != k) routes[other]->Release(work);
    if (routes[k]->Solve(step, work, posterior) == RouteTermination::Solved) {
      verdicts[k] = RouteVerdict::Used;
      used = k;
    } else {
      verdicts[k] = RouteVerdict::Failed;
      // The breakdown replaces the reason the plan gave, so the report tells why the route was
      // left.
      reasons[k] = RouteReason::NotPositiveDefinite;
    }
  }
  // Nothing fits, or rounding broke every factorisation that fits and the
  // general route does not fit: refused with every route's need.
  if (used == routes.size())
    throw RoutesTooLarge(assessments, verdicts, reasons, available, system.UnknownCount,
                         system.EquationCount);

  for (std::size_t k = 0; k < routes.size(); ++k) {
    // The general route is reported only when it ran.
    if (!assessments[k].Exact && k != used) continue;
    RouteReason reason = reasons[k];
    // A rank of 0 or more means the route was in line but not needed: it cost more in an automatic
    // choice, or gave way to the forced route. Routes without a rank keep the plan's reason.
    if (verdicts[k] == RouteVerdict::Skipped && plan[k].Rank >= 0)
      reason = options.Automatic() ? RouteReason::MoreExpensive : RouteReason::ForcedOther;
    Record(outcome, {assessments[k].Route, verdicts[k], reason, assessments[k].Predicted});
  }
  outcome.Phases = work.Phases();
  return posterior;
}

}  // namespace

// solution and solutionStd carry the previous iteration in and this step's result out. Without a
// workspace a local one is used, and nothing is kept for the next step.
SolverStepResult SolveBayesianStep(const SparseSystem& given, const Settings& settings,
                                   int iterationNo, std::vector<double>& solution,
                                   std::vector<double>& solutionStd,
                                   const std::vector<double>& layerSlownessPrior,
                                   SolverWorkspace* workspace) {
  // Equations with deviations of their own are solved as scaled rows; the
  // misfit is that of the equations as given.
  const std::optional<std::vector<double>> scales = EquationScales(given, settings);
  const SparseSystem scaled = scales ? ScaledSystem(given, *scales) : SparseSystem{};
  // A reference, so unscaled equations are not copied; scaled must live as long as system does.
  const SparseSystem& system = scales ? scaled : given;
  SolverWorkspace local;
  SolverWorkspace& work = workspace != nullptr ? *workspace : local;
  const int unknowns = system.UnknownCount;
  SolverStepResult stepResult;
  SolverOutcome& outcome = stepResult.Outcome;

  if (unknowns <= 0) {
    Record(outcome, {SolverRouteKind::None, RouteVerdict::Used, RouteReason::NoUnknowns, {}});
    // The empty solution makes MisfitOf below return the misfit of the data alone.
    solution.clear();
    solutionStd.clear();
  } else {
    // BuildPrior indexes both vectors by unknown without checking, so their sizes are settled
    // first. In iteration 0 their content is ignored.
    if (iterationNo > 0 && (static_cast<int>(solution.size()) != unknowns ||
                            static_cast<int>(solutionStd.size()) != unknowns))
      throw std::invalid_argument("SolveBayesianStep: previous solution has the wrong size");

    const StepPrior prior =
        BuildPrior(system, settings, iterationNo, solution, solutionStd, layerSlownessPrior);
    const std::vector<double> predicted = system.Multiply(prior.Model);
    std::vector<double> residual(system.EquationCount), weightedResidual(system.EquationCount);
    for (int i = 0; i < system.EquationCount; ++i) {
      // The residual is taken against the prior model, not the previous solution, so the update is
      // also relative to the prior. Data 2.0 and prediction 1.9 leave 0.1, which a data weight of
      // 100 turns into 10.
      residual[i] = system.Data[i] - predicted[i];
      weightedResidual[i] = prior.DataWeight * residual[i];
    }

    Posterior posterior;
    if (prior.DataWeight == 0.0) {
      posterior = SolvePriorOnly(settings, prior);
      Record(outcome,
             {SolverRouteKind::PriorOnly, RouteVerdict::Used, RouteReason::NoDataWeight, {}});
    } else {
      const RouteStep step{system, settings, prior, residual, weightedResidual};
      posterior = SolveByRoutes(step, work, outcome);
    }

    solution.resize(unknowns);
    solutionStd.resize(unknowns);
    for (int p = 0; p < unknowns; ++p) {
      solution[p] = prior.Model[p] + posterior.Update[p];
      // Rounding can push a tiny variance below 0, where the square root would be NaN; it is
      // reported as 0.
      solutionStd[p] = posterior.Variance[p] > 0.0 ? std::sqrt(posterior.Variance[p]) : 0.0;
    }
    RequireFinite(solution, "solution");
    // The variance is tested rather than solutionStd, because the comparison above turns a NaN
    // variance into a deviation of 0 and would hide it.
    RequireFinite(posterior.Variance, "covariance");
  }

  stepResult.Rms = MisfitOf(given, solution);
  outcome.Message = DescribeOutcome(outcome);
  stepResult.Route = RouteName(outcome.Route);
  return stepResult;
}

// The result is square, of order rows. A matrix that is not square is reported to the host and, if
// that call returns, still processed: 3 x 2 gains a zero column, 2 x 3 loses its last column.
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
  // The LAPACK drivers overwrite their input, so the original is kept in a for the second attempt.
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

  // Entries this small are treated as rounding noise; cleared here, they cannot be magnified by a
  // large 1 / sigma below.
  for (double& entry : u)
    if (std::fabs(entry) < numericZero) entry = 0.0;
  for (double& entry : vt)
    if (std::fabs(entry) < numericZero) entry = 0.0;
  // V·Σ⁺·Uᵀ: the pseudoinverse of any square matrix; for a symmetric one it
  // equals U·Σ⁺·Vᵀ.
  for (int k = 0; k < n; ++k) {
    // A singular value below the tolerance keeps the inverse 0, which drops its direction. With a
    // tolerance of 1e-6, sigma 4 gives 0.25 and sigma 1e-9 gives 0.
    double inverse = 0.0;
    if (sigma[k] >= tol) {
      if (sigma[k] == 0.0)
        throw ArithmeticError("Division by zero: a singular value of 0 passes the SVD tolerance");
      inverse = 1.0 / sigma[k];
    }
    cblas_dscal(n, inverse, vt.data() + static_cast<std::size_t>(k) * size, 1);  // row k of Vᵀ
  }
  std::vector<double> result(size * size);
  // The scaled rows make vt hold Σ⁺·Vᵀ. Transposing both factors therefore gives V·Σ⁺·Uᵀ without
  // forming either transpose.
  cblas_dgemm(CblasRowMajor, CblasTrans, CblasTrans, n, n, n, 1.0, vt.data(), n, u.data(), n, 0.0,
              result.data(), n);
  // A tiny singular value that passes the tolerance can still overflow when inverted.
  for (double v : result)
    if (!std::isfinite(v))
      throw ArithmeticError("Overflow: the pseudoinverse has an entry that is not finite");
  return result;
}

}  // namespace stratovel
