// The order in which the solver tries its routes, from predicted costs and
// the memory available (injected, never this machine's).

#include "engine/solver/route_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace stratovel {
namespace {

using K = SolverRouteKind;
using R = RouteReason;

constexpr double kGB = 1e9;

TEST(DenseRouteBytes, PackedTriangles) {
  // P = 4, N = 5: cholesky-P 4·5/2 = 10 doubles; woodbury-N 5·6/2 + 64·5 =
  // 335 doubles; eigen 3·16 + 10 = 58 doubles.
  EXPECT_EQ(DenseRouteBytes(K::CholeskyP, 4, 5), 80.0);
  EXPECT_EQ(DenseRouteBytes(K::WoodburyN, 4, 5), 2680.0);
  EXPECT_EQ(DenseRouteBytes(K::Eigen, 4, 5), 464.0);
  EXPECT_EQ(DenseRouteBytes(K::SparseP, 4, 5), 0.0);
}

// A dense route of a hand-made shape: 2n³/3 flops, its packed arrays.
RouteCandidate Dense(K route, double unknowns, double equations) {
  const double n = route == K::WoodburyN ? equations : unknowns;
  const double flops = (route == K::Eigen ? 10.0 : 2.0) * n * n * n / 3.0;
  return {route, true, R::Cheapest, {flops, DenseRouteBytes(route, unknowns, equations)}};
}

RouteCandidate Sparse(double flops, double bytes) {
  return {K::SparseP, true, R::Cheapest, {flops, bytes}, 2.5};
}

RouteCandidate Elsewhere(RouteCandidate candidate) {
  candidate.HeldElsewhere = true;
  return candidate;
}

RouteCandidate NotApplying(K route, R reason) {
  return {route, false, reason, {}};
}

struct PlanCase {
  std::string name;
  std::vector<RouteCandidate> candidates;  // sparse, woodbury, cholesky, eigen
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
