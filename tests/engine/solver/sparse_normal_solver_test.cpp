// The sparse-P route handing its analysis, factorisation and inverse
// diagonal to a SparseNormalSolver.

#include "engine/solver/sparse_normal_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/solver/bayesian_solver.h"
#include "engine/solver/solver_workspace.h"

namespace stratovel {
namespace {

// 4 unknowns (1 thickness, 3 slownesses), 6 equations, full column rank;
// unknowns 1 and 3 share no equation, so Q has a zero below its diagonal.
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

// Mirrors the triangle it is given into a full matrix and inverts it by
// Gauss-Jordan elimination: a second way to the numbers of the route's own
// sparse Cholesky.
class TriangleInverse : public SparseNormalSolver {
 public:
  bool fits = true, succeed = true;
  int analyses = 0, solves = 0, releases = 0;
  std::vector<int> rows, columns;  // the pattern of the last analysis

  SparseAnalysis Analyse(int n, const SparseTriangle& q) override {
    ++analyses;
    rows = q.Row;
    columns = q.Column;
    a_.assign(n, std::vector<double>(2 * static_cast<std::size_t>(n), 0.0));
    for (std::size_t e = 0; e < q.Value.size(); ++e) {
      a_[q.Row[e] - 1][q.Column[e] - 1] = q.Value[e];
      a_[q.Column[e] - 1][q.Row[e] - 1] = q.Value[e];
    }
    SparseAnalysis analysis;
    analysis.Predicted = {1e3, 1e3};
    analysis.Fits = fits;
    return analysis;
  }

  bool Solve(const std::vector<double>& rhs, std::vector<double>& update,
             std::vector<double>& variance) override {
    ++solves;
    if (!succeed) return false;
    const int n = static_cast<int>(a_.size());
    for (int p = 0; p < n; ++p) a_[p][n + p] = 1.0;
    for (int c = 0; c < n; ++c) {
      const double pivot = a_[c][c];
      for (double& v : a_[c]) v /= pivot;
      for (int r = 0; r < n; ++r) {
        if (r == c) continue;
        const double factor = a_[r][c];
        for (int k = 0; k < 2 * n; ++k) a_[r][k] -= factor * a_[c][k];
      }
    }
    update.assign(n, 0.0);
    variance.resize(n);
    for (int p = 0; p < n; ++p) {
      for (int k = 0; k < n; ++k) update[p] += a_[p][n + k] * rhs[k];
      variance[p] = a_[p][n + p];
    }
    return true;
  }

  void Release() override { ++releases; }

 private:
  std::vector<std::vector<double>> a_;
};

struct Step {
  std::vector<double> solution, deviation;
  SolverStepResult result;
};

Step SolveWith(SolverRouteChoice route, SparseNormalSolver* elsewhere) {
  Settings settings;
  settings.SolverRoute = route;
  SolverWorkspace workspace;
  workspace.SetSolversElsewhere({nullptr, elsewhere});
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

const RouteAttempt* AttemptOf(const SolverOutcome& outcome, SolverRouteKind route) {
  for (const RouteAttempt& attempt : outcome.Attempts)
    if (attempt.Route == route) return &attempt;
  return nullptr;
}

TEST(SparseNormalSolver, SparseRouteGivesItTheLowerTriangleOfTheNormalMatrix) {
  const Step here = SolveWith(SolverRouteChoice::SparseP, nullptr);
  TriangleInverse elsewhere;
  const Step there = SolveWith(SolverRouteChoice::SparseP, &elsewhere);
  EXPECT_EQ(elsewhere.analyses, 1);
  EXPECT_EQ(elsewhere.solves, 1);
  EXPECT_EQ(there.result.Route, "sparse-P");
  // The lower triangle, 1-based, without the entry (4, 2) that no equation
  // makes: 4 diagonal entries and 5 below.
  ASSERT_EQ(elsewhere.rows.size(), 9u);
  for (std::size_t e = 0; e < elsewhere.rows.size(); ++e) {
    EXPECT_GE(elsewhere.rows[e], elsewhere.columns[e]);
    EXPECT_FALSE(elsewhere.rows[e] == 4 && elsewhere.columns[e] == 2);
  }
  ExpectClose(there.solution, here.solution, "solution");
  ExpectClose(there.deviation, here.deviation, "deviation");
  // Its analysis' cost is what the step reports for the route.
  const RouteAttempt* sparse = AttemptOf(there.result.Outcome, SolverRouteKind::SparseP);
  ASSERT_NE(sparse, nullptr);
  EXPECT_EQ(sparse->Predicted.Flops, 1e3);
}

// Where its analysis says a machine cannot hold the factor, or the
// factorisation breaks down, the general route solves and the step says why.
TEST(SparseNormalSolver, RouteThatDoesNotFitOrBreaksDownLeavesItToTheEigenRoute) {
  const Step eigen = SolveWith(SolverRouteChoice::Eigen, nullptr);
  struct Case {
    bool fits, succeed;
    int solves;
    RouteVerdict verdict;
    RouteReason reason;
  };
  const Case cases[] = {
      {false, true, 0, RouteVerdict::Skipped, RouteReason::TooLarge},
      {true, false, 1, RouteVerdict::Failed, RouteReason::NotPositiveDefinite},
  };
  for (const Case& c : cases) {
    TriangleInverse elsewhere;
    elsewhere.fits = c.fits;
    elsewhere.succeed = c.succeed;
    const Step there = SolveWith(SolverRouteChoice::SparseP, &elsewhere);
    EXPECT_EQ(there.result.Route, "eigen");
    EXPECT_EQ(elsewhere.solves, c.solves);
    const RouteAttempt* sparse = AttemptOf(there.result.Outcome, SolverRouteKind::SparseP);
    ASSERT_NE(sparse, nullptr) << there.result.Outcome.Message;
    EXPECT_EQ(sparse->Verdict, c.verdict) << there.result.Outcome.Message;
    EXPECT_EQ(sparse->Reason, c.reason) << there.result.Outcome.Message;
    ExpectClose(there.solution, eigen.solution, "solution");
  }
}

TEST(SparseNormalSolver, OtherRoutesReleaseItWithoutAnalysing) {
  for (SolverRouteChoice route : {SolverRouteChoice::CholeskyP, SolverRouteChoice::WoodburyN}) {
    TriangleInverse elsewhere;
    SolveWith(route, &elsewhere);
    EXPECT_EQ(elsewhere.analyses, 0) << static_cast<int>(route);
    EXPECT_EQ(elsewhere.solves, 0) << static_cast<int>(route);
    EXPECT_GE(elsewhere.releases, 1) << static_cast<int>(route);
  }
}

}  // namespace
}  // namespace stratovel
