/*
 * Checks the truncated pseudoinverse against 2 × 2 results worked out by hand, non-square shapes,
 * a random rank-deficient matrix and a NaN entry. Matrices go in and come back as flat row-major
 * vectors, so the checks index them directly. Messages to the user land in a FakeHost, and its
 * error list tells whether a call complained. Size checks use ASSERT because the element loops
 * after them would otherwise read past the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/solver/bayesian_solver.h"
#include "support/fake_host.h"

namespace stratovel {
namespace {

struct PseudoinverseCase {
  std::string name;
  std::vector<double> matrix;  // 2 × 2, row-major
  // Singular values below this are dropped instead of inverted; it is not scaled by the largest
  // one.
  double tol;
  // Singular-vector entries smaller in magnitude than this are set to 0 before the product is
  // formed.
  double numericZero;
  std::vector<double> expected;
};

class PseudoinverseHandSolved : public ::testing::TestWithParam<PseudoinverseCase> {};

TEST_P(PseudoinverseHandSolved, MatchesHandSolution) {
  const PseudoinverseCase& c = GetParam();
  testing::FakeHost host;
  const std::vector<double> result = Pseudoinverse(c.matrix, 2, 2, c.tol, c.numericZero, host);
  ASSERT_EQ(result.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(result[k], c.expected[k], 1e-12) << "entry " << k;
  EXPECT_TRUE(host.errors.empty());
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PseudoinverseCase; failures then print the case name.
void PrintTo(const PseudoinverseCase& c, std::ostream* os) {
  *os << c.name;
}

// [[4,2],[2,1]] = 5·u·uᵀ with u = (2,1)/√5: rank 1, σ = 5 and 0, so its
// pseudoinverse is u·uᵀ/5 = [[4,2],[2,1]]/25. With numericZero 0.5 the entry
// 1/√5 ≈ 0.447 of u is zeroed and only (2/√5)²/5 = 0.16 survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, PseudoinverseHandSolved,
    ::testing::Values(
        // Diagonal: 1/2 kept, 0.0005 below the absolute tolerance dropped.
        PseudoinverseCase{"DiagonalTruncated", {2, 0, 0, 0.0005}, 1e-3, 1e-9, {0.5, 0, 0, 0}},
        // Invertible, non-symmetric: the ordinary inverse (det = −2).
        PseudoinverseCase{"Invertible", {1, 2, 3, 4}, 1e-3, 1e-9, {-2, 1, 1.5, -0.5}},
        PseudoinverseCase{"RankOne", {4, 2, 2, 1}, 1e-3, 1e-9, {0.16, 0.08, 0.08, 0.04}},
        PseudoinverseCase{"ZeroedVectorEntries", {4, 2, 2, 1}, 1e-3, 0.5, {0.16, 0, 0, 0}},
        // The tolerance is absolute: σ = 5 < 6 is dropped too.
        PseudoinverseCase{"AllDropped", {4, 2, 2, 1}, 6.0, 1e-9, {0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(Pseudoinverse, NonSquareShowsMessageAndUsesLeadingSquareBlock) {
  testing::FakeHost host;
  // 2 × 3: the leading 2 × 2 block diag(2, 4) is inverted.
  const std::vector<double> matrix = {2, 0, 9, 0, 4, 9};
  // The 9s sit in the third column: they would leak into the result if rows were read with a
  // stride of 2 instead of 3.
  const std::vector<double> result = Pseudoinverse(matrix, 2, 3, 1e-3, 1e-9, host);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Error: Pseudoinverse, M <> N.");
  ASSERT_EQ(result.size(), 4u);
  const double expected[] = {0.5, 0, 0, 0.25};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(result[k], expected[k], 1e-12);

  // 3 × 2: n = 3, the missing third column counts as 0.
  const std::vector<double> tall = {2, 0, 0, 4, 0, 0};
  const std::vector<double> tallResult = Pseudoinverse(tall, 3, 2, 1e-3, 1e-9, host);
  // The same host serves both calls, so the count includes the first message.
  EXPECT_EQ(host.errors.size(), 2u);
  ASSERT_EQ(tallResult.size(), 9u);
  // Padding gives diag(2, 4, 0); its zero singular value is dropped, so the last diagonal entry is
  // 0 and not 1/0.
  const double tallExpected[] = {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(tallResult[k], tallExpected[k], 1e-12);
}

// Moore–Penrose conditions A·A⁺·A = A and A⁺·A·A⁺ = A⁺ on a random rank-3
// 6 × 6 matrix (product of 6 × 3 and 3 × 6 factors), checked by plain loops.
TEST(Pseudoinverse, RankDeficientSatisfiesPenroseConditions) {
  constexpr int n = 6, rank = 3;
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> left(n * rank), right(rank * n), a(n * n, 0.0);
  for (double& v : left) v = uniform(generator);
  for (double& v : right) v = uniform(generator);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < rank; ++k) a[i * n + j] += left[i * rank + k] * right[k * n + j];

  testing::FakeHost host;
  // The tolerance must lie between the three real singular values and the three that are zero up
  // to rounding. Inverting one of about 1e-16 would swamp the result with entries near 1e16.
  const std::vector<double> pinv = Pseudoinverse(a, n, n, 1e-8, 1e-15, host);
  auto multiply = [](const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<double> z(n * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) z[i * n + j] += x[i * n + k] * y[k * n + j];
    return z;
  };
  const std::vector<double> aPinvA = multiply(multiply(a, pinv), a);
  const std::vector<double> pinvAPinv = multiply(multiply(pinv, a), pinv);
  for (int k = 0; k < n * n; ++k) {
    EXPECT_NEAR(aPinvA[k], a[k], 1e-10);
    // Entries of the pseudoinverse grow with 1/σ, so the bound grows with them.
    EXPECT_NEAR(pinvAPinv[k], pinv[k], 1e-8 * (1.0 + std::abs(pinv[k])));
  }
}

TEST(Pseudoinverse, NonFiniteEntryIsAnArithmeticError) {
  testing::FakeHost host;
  const std::vector<double> matrix = {1, std::numeric_limits<double>::quiet_NaN(), 0, 1};
  EXPECT_THROW(Pseudoinverse(matrix, 2, 2, 1e-3, 1e-9, host), ArithmeticError);
}

}  // namespace
}  // namespace stratovel
