// The order in which the solver tries its routes, from predicted costs and
// the memory available (injected, never this machine's).

#include "engine/solver/route_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/solver/route_factory.h"

namespace stratovel {
namespace {

using K = SolverRouteKind;
using R = RouteReason;

constexpr double kGB = 1e9;

RouteOptions ExactOptions(double unknowns, double equations) {
  RouteOptions options;
  options.Shape.Unknowns = unknowns;
  options.Shape.Equations = equations;
  return options;
}

RouteAssessment AssessmentOf(K route, const RouteOptions& options) {
  for (const RouteAssessment& assessment : AssessRoutes(options))
    if (assessment.Route == route) return assessment;
  ADD_FAILURE() << RouteName(route) << " is not listed";
  return {};
}

TEST(RouteAssessment, DenseRoutesNeedTheirPackedTriangles) {
  // P = 4, N = 5: cholesky-P 4·5/2 = 10 doubles; woodbury-N 5·6/2 + 64·5 =
  // 335 doubles; eigen 3·16 + 10 = 58 doubles; sparse-P awaits its analysis.
  RouteOptions options = ExactOptions(4, 5);
  options.Forced = K::WoodburyN;  // automatic, N >= P leaves it out
  EXPECT_EQ(AssessmentOf(K::CholeskyP, options).Predicted.Bytes, 80.0);
  EXPECT_EQ(AssessmentOf(K::WoodburyN, options).Predicted.Bytes, 2680.0);
  EXPECT_EQ(AssessmentOf(K::Eigen, options).Predicted.Bytes, 464.0);
  EXPECT_EQ(AssessmentOf(K::SparseP, options).Predicted.Bytes, 0.0);
  EXPECT_EQ(AssessmentOf(K::WoodburyN, options).DenseOrder, 5.0);
  EXPECT_EQ(AssessmentOf(K::CholeskyP, options).DenseOrder, 4.0);
}

// Every listed route assesses itself as the kind it is listed for, once, and
// exactly one of them is the general route the plan keeps as the last resort.
TEST(RouteAssessment, FactoryListsEachRouteOnceWithOneGeneralRoute) {
  const std::vector<RouteAssessment> assessments = AssessRoutes(ExactOptions(1000, 800));
  ASSERT_EQ(assessments.size(), SolverRoutes().size());
  int general = 0;
  for (std::size_t k = 0; k < assessments.size(); ++k) {
    EXPECT_EQ(assessments[k].Route, SolverRoutes()[k]->Kind());
    EXPECT_EQ(FindRoute(assessments[k].Route), SolverRoutes()[k]);
    general += assessments[k].Exact ? 0 : 1;
  }
  EXPECT_EQ(general, 1);
  EXPECT_EQ(FindRoute(K::None), nullptr);
  EXPECT_EQ(FindRoute(K::PriorOnly), nullptr);
}

// Inexact weights leave only the general route; a route forced on an
// inexact problem still ends in it.
TEST(FirstRoute, FollowsExactnessForcingAndMemory) {
  RouteOptions options = ExactOptions(1000, 800);
  // woodbury-N (3.4e8 flops) is cheaper than cholesky-P (6.7e8).
  EXPECT_EQ(FirstRoute(options, HUGE_VAL).Route, K::WoodburyN);
  options.Forced = K::CholeskyP;
  EXPECT_EQ(FirstRoute(options, HUGE_VAL).Route, K::CholeskyP);
  options.Exactness = R::PriorBelowTolerance;
  EXPECT_EQ(FirstRoute(options, HUGE_VAL).Route, K::Eigen);
  // Too full for the sparse route, nothing fits 1 kB: the route it would
  // take with memory to spare, whose bytes show what is missing.
  options = ExactOptions(1000, 800);
  options.Shape.RowSquares = 1e6;
  const RouteAssessment tooLarge = FirstRoute(options, 1000);
  EXPECT_EQ(tooLarge.Route, K::WoodburyN);
  EXPECT_GT(tooLarge.Predicted.Bytes, 1000);
  // The sparse route awaits its analysis: it counts nothing and comes after
  // the dense routes that fit, before the general one.
  options = ExactOptions(20000, 30000);
  options.Shape.RowSquares = 1e5;
  const double cholesky = AssessmentOf(K::CholeskyP, options).Predicted.Bytes;
  EXPECT_EQ(FirstRoute(options, cholesky).Route, K::CholeskyP);
  EXPECT_EQ(FirstRoute(options, cholesky / 2).Route, K::SparseP);
}

// A dense route of a hand-made shape, as the route assesses its bytes (its
// own applicability aside): 2n³/3 flops.
RouteAssessment Dense(K route, double unknowns, double equations) {
  const double n = route == K::WoodburyN ? equations : unknowns;
  RouteOptions options = ExactOptions(unknowns, equations);
  options.Forced = route;
  RouteAssessment assessment = AssessmentOf(route, options);
  assessment.Predicted.Flops = (route == K::Eigen ? 10.0 : 2.0) * n * n * n / 3.0;
  return assessment;
}

RouteAssessment Sparse(double flops, double bytes) {
  RouteAssessment assessment{K::SparseP, true, R::Cheapest, {flops, bytes}, 2.5};
  assessment.CostFromAnalysis = true;
  return assessment;
}

RouteAssessment Elsewhere(RouteAssessment candidate) {
  candidate.HeldElsewhere = true;
  return candidate;
}

RouteAssessment NotApplying(K route, R reason) {
  return {route, false, reason, {}};
}

struct PlanCase {
  std::string name;
  std::vector<RouteAssessment> candidates;  // sparse, woodbury, cholesky, eigen
  K forced;
  double available;
  std::vector<std::pair<int, R>> expected;  // rank and reason per candidate
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

class PlanRoutesTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanRoutesTest, RanksCheapestThatFits) {
  const PlanCase& c = GetParam();
  const std::vector<RouteDecision> plan = PlanRoutes(c.candidates, c.forced, c.available);
  ASSERT_EQ(plan.size(), c.expected.size());
  for (std::size_t k = 0; k < plan.size(); ++k) {
    EXPECT_EQ(plan[k].Rank, c.expected[k].first) << RouteName(c.candidates[k].Route);
    EXPECT_EQ(plan[k].Reason, c.expected[k].second) << RouteName(c.candidates[k].Route);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PlanRoutesTest,
    ::testing::Values(
        // P = 10,000, N = 30,000: only the P-space route is exact (6.7e11
        // flops, 0.4 GB); the eigen route (2.8 GB) stays as the last resort.
        PlanCase{
            "TallTakesCholesky",
            {NotApplying(K::SparseP, R::NotSparse), NotApplying(K::WoodburyN, R::MoreExpensive),
             Dense(K::CholeskyP, 1e4, 3e4), Dense(K::Eigen, 1e4, 3e4)},
            K::None,
            24 * kGB,
            {{-1, R::NotSparse}, {-1, R::MoreExpensive}, {0, R::Cheapest}, {1, R::OnlyRouteLeft}}},
        // P = 40,000, N = 8,000: woodbury-N 3.4e11 flops (0.32 GB) beats
        // sparse-P 2e11 × 2.5 and cholesky-P 4.3e13 (6.4 GB); eigen needs 45 GB.
        PlanCase{
            "WideTakesWoodburyThenSparseThenCholesky",
            {Sparse(2e11, 2 * kGB), Dense(K::WoodburyN, 4e4, 8e3), Dense(K::CholeskyP, 4e4, 8e3),
             Dense(K::Eigen, 4e4, 8e3)},
            K::None,
            24 * kGB,
            {{1, R::OnlyRouteLeft}, {0, R::Cheapest}, {2, R::OnlyRouteLeft}, {-1, R::TooLarge}}},
        // P = 100,000, N = 90,000 within offsets: both dense triangles need
        // 40 GB; the sparse factor (5e12 flops, 6 GB) fits in 24 GB.
        PlanCase{"LimitedOffsetTakesSparse",
                 {Sparse(5e12, 6 * kGB), Dense(K::WoodburyN, 1e5, 9e4),
                  Dense(K::CholeskyP, 1e5, 9e4), Dense(K::Eigen, 1e5, 9e4)},
                 K::None,
                 24 * kGB,
                 {{0, R::Cheapest}, {-1, R::TooLarge}, {-1, R::TooLarge}, {-1, R::TooLarge}}},
        // The same survey in 4 GB: nothing fits, nothing is ranked.
        PlanCase{"NothingFits",
                 {Sparse(5e12, 6 * kGB), Dense(K::WoodburyN, 1e5, 9e4),
                  Dense(K::CholeskyP, 1e5, 9e4), Dense(K::Eigen, 1e5, 9e4)},
                 K::None,
                 4 * kGB,
                 {{-1, R::TooLarge}, {-1, R::TooLarge}, {-1, R::TooLarge}, {-1, R::TooLarge}}},
        // P = 30,000, N = 40,000: the sparse factor is cheap (1e12 × 2.5) but
        // needs 30 GB; cholesky-P (1.8e13 flops, 3.6 GB) fits.
        PlanCase{"CheapSparseTooLargeTakesCholesky",
                 {Sparse(1e12, 30 * kGB), NotApplying(K::WoodburyN, R::MoreExpensive),
                  Dense(K::CholeskyP, 3e4, 4e4), Dense(K::Eigen, 3e4, 4e4)},
                 K::None,
                 24 * kGB,
                 {{-1, R::TooLarge},
                  {-1, R::MoreExpensive},
                  {0, R::CheapestFitting},
                  {-1, R::TooLarge}}},
        // Weights below the tolerance: only the eigen route (P = 2,000, 0.1 GB).
        PlanCase{"InexactTakesEigen",
                 {NotApplying(K::SparseP, R::PriorBelowTolerance),
                  NotApplying(K::WoodburyN, R::PriorBelowTolerance),
                  NotApplying(K::CholeskyP, R::PriorBelowTolerance), Dense(K::Eigen, 2e3, 1e3)},
                 K::None,
                 24 * kGB,
                 {{-1, R::PriorBelowTolerance},
                  {-1, R::PriorBelowTolerance},
                  {-1, R::PriorBelowTolerance},
                  {0, R::OnlyRouteLeft}}},
        // Forced cholesky-P although woodbury-N is cheaper; eigen stays the
        // last resort.
        PlanCase{
            "ForcedCholesky",
            {NotApplying(K::SparseP, R::ForcedOther), Dense(K::WoodburyN, 1e4, 2e3),
             Dense(K::CholeskyP, 1e4, 2e3), Dense(K::Eigen, 1e4, 2e3)},
            K::CholeskyP,
            24 * kGB,
            {{-1, R::ForcedOther}, {-1, R::ForcedOther}, {0, R::Forced}, {1, R::OnlyRouteLeft}}},
        // A forced route must fit too: cholesky-P of P = 100,000 in 24 GB.
        PlanCase{
            "ForcedCholeskyTooLarge",
            {NotApplying(K::SparseP, R::ForcedOther), Dense(K::WoodburyN, 1e5, 9e4),
             Dense(K::CholeskyP, 1e5, 9e4), Dense(K::Eigen, 1e5, 9e4)},
            K::CholeskyP,
            24 * kGB,
            {{-1, R::ForcedOther}, {-1, R::ForcedOther}, {-1, R::TooLarge}, {-1, R::TooLarge}}},
        // The P-space matrix spread over a cluster's ranks: its 40 GB do not
        // count against this process's 24 GB, and its 6.7e14 flops are fewer
        // than the sparse route's 4e14 × 2.5.
        PlanCase{
            "ClusterCholeskyHeldElsewhere",
            {Sparse(4e14, 6 * kGB), NotApplying(K::WoodburyN, R::MoreExpensive),
             Elsewhere(Dense(K::CholeskyP, 1e5, 2e5)), Dense(K::Eigen, 1e5, 2e5)},
            K::None,
            24 * kGB,
            {{1, R::OnlyRouteLeft}, {-1, R::MoreExpensive}, {0, R::Cheapest}, {-1, R::TooLarge}}},
        PlanCase{
            "ForcedEigen",
            {NotApplying(K::SparseP, R::ForcedOther), Dense(K::WoodburyN, 1e4, 2e3),
             Dense(K::CholeskyP, 1e4, 2e3), Dense(K::Eigen, 1e4, 2e3)},
            K::Eigen,
            24 * kGB,
            {{-1, R::ForcedOther}, {-1, R::ForcedOther}, {-1, R::ForcedOther}, {0, R::Forced}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace stratovel
