// The cholesky-P route handing its factorisation to a DenseNormalSolver.

#include "engine/solver/dense_normal_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/solver/bayesian_solver.h"
#include "engine/solver/solver_workspace.h"

namespace stratovel {
namespace {

// 4 unknowns (1 thickness, 3 slownesses), 6 equations, full column rank.
SparseSystem SmallSystem() {
  SparseSystem s;
  s.UnknownCount = 4;
  s.EquationCount = 6;
  s.ThicknessCount = 1;
  s.ArrivalCount = 6;
  const std::vector<std::vector<std::pair<int, double>>> rows = {
      {{0, 0.8}, {1, 1.2}}, {{0, 0.7}, {2, 1.5}, {3, 0.3}}, {{1, 0.4}, {2, 0.9}},
      {{0, 0.9}, {3, 1.1}}, {{2, 0.6}, {3, 0.8}},           {{0, 0.5}, {1, 0.5}, {2, 0.5}}};
  for (const auto& row : rows) {
    for (const auto& [column, value] : row) {
      s.Column.push_back(column);
      s.Value.push_back(value);
    }
    s.RowStart.push_back(static_cast<std::int64_t>(s.Column.size()));
  }
  s.Data = s.Multiply({2.5, 0.45, 0.5, 0.4});
  s.Data[2] += 0.03;
  return s;
}

// Forms Q = Gᵀ·(w·I)·G + diag(prior) from the arguments as given and inverts
// it by Gauss-Jordan elimination: a second way to the same numbers.
class DenseInverse : public DenseNormalSolver {
 public:
  bool succeed = true;
  bool holds = true;
  int calls = 0;

  bool Holds(int /*unknowns*/) override { return holds; }

  bool Solve(const SparseSystem& system, double dataWeight, const std::vector<double>& priorWeight,
             const std::vector<double>& rhs, std::vector<double>& update,
             std::vector<double>& variance) override {
    ++calls;
    if (!succeed) return false;
    const int n = system.UnknownCount;
    std::vector<std::vector<double>> a(n, std::vector<double>(2 * n, 0.0));
    for (int i = 0; i < system.EquationCount; ++i)
      for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e)
        for (std::int64_t f = system.RowStart[i]; f < system.RowStart[i + 1]; ++f)
          a[system.Column[e]][system.Column[f]] += dataWeight * system.Value[e] * system.Value[f];
    for (int p = 0; p < n; ++p) {
      a[p][p] += priorWeight[p];
      a[p][n + p] = 1.0;
    }
    for (int c = 0; c < n; ++c) {
      const double pivot = a[c][c];
      for (double& v : a[c]) v /= pivot;
      for (int r = 0; r < n; ++r) {
        if (r == c) continue;
        const double factor = a[r][c];
        for (int k = 0; k < 2 * n; ++k) a[r][k] -= factor * a[c][k];
      }
    }
    update.assign(n, 0.0);
    variance.resize(n);
    for (int p = 0; p < n; ++p) {
      for (int k = 0; k < n; ++k) update[p] += a[p][n + k] * rhs[k];
      variance[p] = a[p][n + p];
    }
    return true;
  }
};

struct Step {
  std::vector<double> solution, deviation;
  SolverStepResult result;
};

Step SolveWith(SolverRouteChoice route, DenseNormalSolver* elsewhere) {
  Settings settings;
  settings.SolverRoute = route;
  SolverWorkspace workspace;
  workspace.SetSolversElsewhere({elsewhere, nullptr});
  Step step;
  step.result =
      SolveBayesianStep(SmallSystem(), settings, 0, step.solution, step.deviation, {}, &workspace);
  return step;
}

void ExpectClose(const std::vector<double>& actual, const std::vector<double>& expected,
                 const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(actual[k], expected[k], 1e-12 * std::fabs(expected[k])) << what << " " << k;
}

TEST(DenseNormalSolver, CholeskyRouteGivesItTheNormalMatrixAndRightHandSide) {
  const Step here = SolveWith(SolverRouteChoice::CholeskyP, nullptr);
  DenseInverse elsewhere;
  const Step there = SolveWith(SolverRouteChoice::CholeskyP, &elsewhere);
  EXPECT_EQ(elsewhere.calls, 1);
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
    DenseInverse elsewhere;
    elsewhere.holds = false;
    const Step there = SolveWith(route, &elsewhere);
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
  for (SolverRouteChoice route : {SolverRouteChoice::WoodburyN, SolverRouteChoice::Eigen}) {
    DenseInverse elsewhere;
    SolveWith(route, &elsewhere);
    EXPECT_EQ(elsewhere.calls, 0) << static_cast<int>(route);
  }
}

}  // namespace
}  // namespace stratovel
