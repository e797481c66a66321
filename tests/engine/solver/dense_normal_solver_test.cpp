// The cholesky-P route handing its factorisation to a DenseNormalSolver.

#include "engine/solver/dense_normal_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "normal_solver_fixture.h"

namespace stratovel {
namespace {

// Forms Q = Gᵀ·(w·I)·G + diag(prior) from the arguments as given and inverts
// it by Gauss-Jordan elimination: a second way to the same numbers.
class DenseInverse : public DenseNormalSolver {
 public:
  // When false, Solve reports a failed factorisation and leaves update and variance as they were.
  bool succeed = true;
  // The answer Holds gives for every order; false stands for a matrix too large to keep.
  bool holds = true;
  // Counts calls of Solve, failed ones included; questions to Holds are not counted.
  int calls = 0;

  bool Holds(int /*unknowns*/) override { return holds; }

  bool Solve(const SparseSystem& system, double dataWeight, const std::vector<double>& priorWeight,
             const std::vector<double>& rhs, std::vector<double>& update,
             std::vector<double>& variance) override {
    ++calls;
    if (!succeed) return false;
    const int n = system.UnknownCount;
    // The full square, not one triangle, because GaussJordanSolve eliminates across whole rows.
    std::vector<std::vector<double>> q(n, std::vector<double>(n, 0.0));
    // Each equation adds the products of all ordered pairs of its entries, so both triangles fill:
    // the fixture's first row {0.8, 1.2} adds 0.96·dataWeight to q[0][1] and again to q[1][0].
    for (int i = 0; i < system.EquationCount; ++i)
      for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e)
        for (std::int64_t f = system.RowStart[i]; f < system.RowStart[i + 1]; ++f)
          q[system.Column[e]][system.Column[f]] += dataWeight * system.Value[e] * system.Value[f];
    // Must precede the elimination, which works on a copy of q and divides by its diagonal without
    // exchanging rows.
    for (int p = 0; p < n; ++p) q[p][p] += priorWeight[p];
    testing::GaussJordanSolve(q, rhs, update, variance);
    return true;
  }
};

using testing::ExpectClose;
using Step = testing::NormalStep;

// Passing nullptr keeps the factorisation in this process. The pointer is only borrowed: the
// workspace that receives it lives for this one step, so a solver on the test's stack is enough.
Step SolveWith(SolverRouteChoice route, DenseNormalSolver* elsewhere) {
  return testing::SolveSmallSystem(route, {elsewhere, nullptr});
}

TEST(DenseNormalSolver, CholeskyRouteGivesItTheNormalMatrixAndRightHandSide) {
  const Step here = SolveWith(SolverRouteChoice::CholeskyP, nullptr);
  DenseInverse elsewhere;
  const Step there = SolveWith(SolverRouteChoice::CholeskyP, &elsewhere);
  EXPECT_EQ(elsewhere.calls, 1);
  // The route keeps its name wherever the matrix is factorised, so only the call count tells the
  // two runs apart.
  EXPECT_EQ(there.result.Route, "cholesky-P");
  ExpectClose(there.solution, here.solution, "solution");
  ExpectClose(there.deviation, here.deviation, "deviation");
  EXPECT_NEAR(there.result.Rms, here.result.Rms, 1e-12 * here.result.Rms);
}

TEST(DenseNormalSolver, FailedFactorisationFallsBackToTheEigenRoute) {
  DenseInverse elsewhere;
  elsewhere.succeed = false;
  const Step there = SolveWith(SolverRouteChoice::CholeskyP, &elsewhere);
  const Step eigen = SolveWith(SolverRouteChoice::Eigen, nullptr);
  EXPECT_EQ(there.result.Route, "eigen");
  // The attempts list several routes, so one matching entry is enough. Verdict Failed marks a
  // route that was tried, unlike the reason TooLarge for one that does not fit.
  bool recordedFailure = false;
  for (const RouteAttempt& attempt : there.result.Outcome.Attempts)
    recordedFailure |=
        attempt.Route == SolverRouteKind::CholeskyP && attempt.Verdict == RouteVerdict::Failed;
  EXPECT_TRUE(recordedFailure) << there.result.Outcome.Message;
  ExpectClose(there.solution, eigen.solution, "solution");
}

// A matrix it cannot hold (the cluster's ranks lack the memory) makes the
// route not fit: a forced one leaves the step to the general route, the
// automatic choice to another exact route.
TEST(DenseNormalSolver, MatrixItCannotHoldLeavesTheStepToOtherRoutes) {
  for (SolverRouteChoice route : {SolverRouteChoice::CholeskyP, SolverRouteChoice::Auto}) {
    // A new solver for each choice, so the count starts at zero.
    DenseInverse elsewhere;
    elsewhere.holds = false;
    const Step there = SolveWith(route, &elsewhere);
    // Holds must be heeded before Solve is called; a refusal after the call would count 1 here.
    EXPECT_EQ(elsewhere.calls, 0);
    EXPECT_NE(there.result.Route, "cholesky-P");
    bool tooLarge = false;
    for (const RouteAttempt& attempt : there.result.Outcome.Attempts)
      tooLarge |=
          attempt.Route == SolverRouteKind::CholeskyP && attempt.Reason == RouteReason::TooLarge;
    EXPECT_TRUE(tooLarge) << there.result.Outcome.Message;
  }
}

TEST(DenseNormalSolver, OtherRoutesDoNotCallIt) {
  // Both routes are forced, so the solver is on offer in the workspace but cholesky-P is not the
  // route asked for.
  for (SolverRouteChoice route : {SolverRouteChoice::WoodburyN, SolverRouteChoice::Eigen}) {
    DenseInverse elsewhere;
    SolveWith(route, &elsewhere);
    EXPECT_EQ(elsewhere.calls, 0) << static_cast<int>(route);
  }
}

}  // namespace
}  // namespace stratovel
