// The sparse-P route handing its analysis, factorisation and inverse
// diagonal to a SparseNormalSolver.

#include "engine/solver/sparse_normal_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "normal_solver_fixture.h"

namespace stratovel {
namespace {

// Mirrors the triangle it is given into a full matrix and inverts it by
// Gauss-Jordan elimination.
class TriangleInverse : public SparseNormalSolver {
 public:
  bool fits = true, succeed = true;
  int analyses = 0, solves = 0, releases = 0;
  std::vector<int> rows, columns;  // the pattern of the last analysis

  SparseAnalysis Analyse(int n, const SparseTriangle& q) override {
    ++analyses;
    rows = q.Row;
    columns = q.Column;
    q_.assign(n, std::vector<double>(n, 0.0));
    for (std::size_t e = 0; e < q.Value.size(); ++e) {
      q_[q.Row[e] - 1][q.Column[e] - 1] = q.Value[e];
      q_[q.Column[e] - 1][q.Row[e] - 1] = q.Value[e];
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
    testing::GaussJordanSolve(q_, rhs, update, variance);
    return true;
  }

  void Release() override { ++releases; }

 private:
  std::vector<std::vector<double>> q_;
};

using testing::ExpectClose;
using Step = testing::NormalStep;

Step SolveWith(SolverRouteChoice route, SparseNormalSolver* elsewhere) {
  return testing::SolveSmallSystem(route, {nullptr, elsewhere});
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
