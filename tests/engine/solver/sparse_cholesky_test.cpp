// The sparse Cholesky route's factorisation with either ordering, against a
// dense LAPACK solve and inverse.

#include "engine/solver/sparse_cholesky.h"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/solver/nested_dissection.h"

namespace stratovel {

static std::string OrderingName(SparseOrdering ordering) {
  return ordering == SparseOrdering::NestedDissection ? "Scotch" : "Library";
}

// Stays outside the unnamed namespace, where argument-dependent lookup on SparseOrdering would not
// find it.
void PrintTo(SparseOrdering ordering, std::ostream* os) {
  *os << OrderingName(ordering);
}

namespace {

// The 5-point Laplacian of a side × side grid plus 0.5·I: symmetric,
// diagonally dominant, so positive definite. Lower triangle, 1-based, by
// columns.
struct Grid {
  int n = 0;
  // Parallel to values: entry e is values[e] at (rows[e], columns[e]).
  std::vector<int> rows, columns;
  std::vector<double> values;
};

// Each column lists its diagonal, then the right neighbour, then the one a grid row further. For
// side 3, column 0 gives rows 0, 1 and 3, while column 2 gives only 2 and 5.
Grid Laplacian(int side) {
  Grid g;
  g.n = side * side;
  for (int c = 0; c < g.n; ++c) {
    auto add = [&](int r, double v) {
      g.rows.push_back(r + 1);
      g.columns.push_back(c + 1);
      g.values.push_back(v);
    };
    add(c, 4.5);
    // Without this test the last cell of a grid row would be coupled to the first cell of the
    // next.
    if (c % side + 1 < side) add(c + 1, -1.0);
    if (c + side < g.n) add(c + side, -1.0);
  }
  return g;
}

// diag(A⁻¹) by dpotrf + dpotri on the dense matrix.
std::vector<double> DenseInverseDiagonal(const Grid& g) {
  std::vector<double> dense(static_cast<std::size_t>(g.n) * g.n, 0.0);
  for (std::size_t e = 0; e < g.values.size(); ++e)
    dense[static_cast<std::size_t>(g.columns[e] - 1) * g.n + (g.rows[e] - 1)] = g.values[e];
  EXPECT_EQ(LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', g.n, dense.data(), g.n), 0);
  EXPECT_EQ(LAPACKE_dpotri(LAPACK_COL_MAJOR, 'L', g.n, dense.data(), g.n), 0);
  std::vector<double> diagonal(g.n);
  for (int k = 0; k < g.n; ++k) diagonal[k] = dense[static_cast<std::size_t>(k) * g.n + k];
  return diagonal;
}

std::vector<double> Multiply(const Grid& g, const std::vector<double>& x) {
  std::vector<double> y(g.n, 0.0);
  for (std::size_t e = 0; e < g.values.size(); ++e) {
    const int r = g.rows[e] - 1, c = g.columns[e] - 1;
    y[r] += g.values[e] * x[c];
    // Only the lower triangle is stored, so each off-diagonal entry also acts as its mirror image;
    // the diagonal must count once.
    if (r != c) y[c] += g.values[e] * x[r];
  }
  return y;
}

TEST(NestedDissectionOrder, IsTheSamePermutationEveryTime) {
  const Grid g = Laplacian(30);
  const std::vector<std::int64_t> order = NestedDissectionOrder(g.n, g.rows, g.columns);
  // Equal results from two calls in one process show that no state carries over from the first.
  EXPECT_EQ(NestedDissectionOrder(g.n, g.rows, g.columns), order);
  std::vector<std::int64_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(static_cast<int>(sorted.size()), g.n);
  // The order is 0-based, although the row and column indices passed in are 1-based.
  for (int k = 0; k < g.n; ++k) EXPECT_EQ(sorted[k], k);
}

// [[1, 2], [2, 1]] has the eigenvalue −1.
TEST(SparseCholesky, RefusesAnIndefiniteMatrix) {
  SparseCholesky factor(2, {1, 2, 2}, {1, 1, 2}, {1.0, 2.0, 1.0});
  // Eliminating the first unknown leaves the pivot 1 − 2² = −3, which has no real square root.
  EXPECT_FALSE(factor.Factorise());
}

class SparseCholeskyOrdering : public ::testing::TestWithParam<SparseOrdering> {};

TEST_P(SparseCholeskyOrdering, SolvesAndInvertsLikeDenseLapack) {
  const Grid g = Laplacian(20);  // n = 400
  SparseCholesky factor(g.n, g.rows, g.columns, g.values, GetParam());
  if (GetParam() == SparseOrdering::NestedDissection) {
    EXPECT_STREQ(factor.OrderingName(), "SCOTCH");
  }
  EXPECT_GT(factor.PredictedFactorEntries(), g.values.size());
  ASSERT_TRUE(factor.Factorise());

  // A·x = b for a known x.
  std::vector<double> x(g.n);
  for (int k = 0; k < g.n; ++k) x[k] = std::sin(0.1 * k);
  std::vector<double> b = Multiply(g, x);
  factor.Solve(b);
  for (int k = 0; k < g.n; ++k) EXPECT_NEAR(b[k], x[k], 1e-12) << k;

  // diag(A⁻¹) against dpotrf + dpotri on the dense matrix.
  const std::vector<double> expected = DenseInverseDiagonal(g);
  const std::vector<double> diagonal = factor.InverseDiagonal();
  ASSERT_EQ(static_cast<int>(diagonal.size()), g.n);
  for (int k = 0; k < g.n; ++k) EXPECT_NEAR(diagonal[k], expected[k], 1e-12 * expected[k]) << k;
}

// diag(A⁻¹) of the 20 × 20 grid's Laplacian, from the coordinates in the
// order the normal matrix is assembled (by columns).
std::vector<double> InverseDiagonalOf(const Grid& g) {
  SparseCholesky factor(g.n, g.rows, g.columns, g.values);
  EXPECT_TRUE(factor.Factorise());
  return factor.InverseDiagonal();
}

// The coordinates may come in any order, and an entry listed in two parts
// is their sum: the factor is the same as from the columns in order.
TEST(SparseCholesky, TakesTheEntriesInAnyOrder) {
  const Grid g = Laplacian(20);
  const std::vector<double> expected = InverseDiagonalOf(g);
  Grid shuffled;
  shuffled.n = g.n;
  shuffled.rows.assign(g.rows.rbegin(), g.rows.rend());
  shuffled.columns.assign(g.columns.rbegin(), g.columns.rend());
  shuffled.values.assign(g.values.rbegin(), g.values.rend());
  // The last diagonal entry 4.5 as 4 + 0.5.
  shuffled.values.front() = 4.0;
  shuffled.rows.push_back(g.n);
  shuffled.columns.push_back(g.n);
  shuffled.values.push_back(0.5);
  const std::vector<double> diagonal = InverseDiagonalOf(shuffled);
  for (int k = 0; k < g.n; ++k) EXPECT_NEAR(diagonal[k], expected[k], 1e-14 * expected[k]) << k;
}

TEST(SparseCholesky, RefusesAnEntryAboveTheDiagonal) {
  EXPECT_THROW(SparseCholesky(2, {1, 1, 2}, {1, 2, 2}, {2.0, 0.5, 2.0}), std::logic_error);
}

// A run's later steps refill the analysed factor: with A doubled, diag of the
// inverse halves. The matrix is given up by the factorisation and the
// inverse's values by the inversion, so another factorisation needs new
// values, and a matrix of another size is refused.
TEST(SparseCholesky, RefillTakesNewValuesOnTheSamePattern) {
  const Grid g = Laplacian(20);
  SparseCholesky factor(g.n, g.rows, g.columns, g.values);
  ASSERT_TRUE(factor.Factorise());
  EXPECT_THROW(factor.Factorise(), std::logic_error);
  const std::vector<double> first = factor.InverseDiagonal();
  EXPECT_LT(factor.HeldBytes(), 8.0 * factor.PredictedFactorEntries());

  std::vector<double> doubled = g.values;
  for (double& value : doubled) value *= 2.0;
  ASSERT_TRUE(factor.Refill(g.n, g.rows, g.columns, doubled));
  ASSERT_TRUE(factor.Factorise());
  const std::vector<double> second = factor.InverseDiagonal();
  for (int k = 0; k < g.n; ++k) EXPECT_NEAR(second[k], first[k] / 2, 1e-14 * first[k]) << k;

  const Grid other = Laplacian(19);
  EXPECT_FALSE(factor.Refill(g.n, other.rows, other.columns, other.values));
}

// Two grids side by side with nothing between them: the factor of the pair
// holds no entry that couples them (their elimination trees are apart), so
// a matrix with such an entry cannot take its analysis. A matrix with one
// coupling of a grid taken away lies on the factor, and its inverse
// diagonal is the dense one's.
TEST(SparseCholesky, RefillTakesWhatTheFactorHoldsAndRefusesAnEntryOffIt) {
  const Grid one = Laplacian(12);  // n = 144 each
  Grid pair = one;
  pair.n = 2 * one.n;
  for (std::size_t e = 0; e < one.values.size(); ++e) {
    pair.rows.push_back(one.rows[e] + one.n);
    pair.columns.push_back(one.columns[e] + one.n);
    pair.values.push_back(one.values[e]);
  }
  SparseCholesky factor(pair.n, pair.rows, pair.columns, pair.values);
  ASSERT_TRUE(factor.Factorise());
  factor.InverseDiagonal();

  Grid coupled = pair;
  coupled.rows.push_back(one.n + 1);  // (145, 1): the first node of each grid
  coupled.columns.push_back(1);
  coupled.values.push_back(-0.5);
  EXPECT_FALSE(factor.Refill(coupled.n, coupled.rows, coupled.columns, coupled.values));

  Grid fewer = pair;
  ASSERT_NE(fewer.rows[1], fewer.columns[1]);  // (2, 1), a coupling within the first grid
  fewer.rows.erase(fewer.rows.begin() + 1);
  fewer.columns.erase(fewer.columns.begin() + 1);
  fewer.values.erase(fewer.values.begin() + 1);
  ASSERT_TRUE(factor.Refill(fewer.n, fewer.rows, fewer.columns, fewer.values));
  ASSERT_TRUE(factor.Factorise());
  const std::vector<double> diagonal = factor.InverseDiagonal();
  const std::vector<double> expected = DenseInverseDiagonal(fewer);
  for (int k = 0; k < fewer.n; ++k) EXPECT_NEAR(diagonal[k], expected[k], 1e-12 * expected[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Orderings, SparseCholeskyOrdering,
                         ::testing::Values(SparseOrdering::NestedDissection,
                                           SparseOrdering::Library),
                         [](const auto& info) { return OrderingName(info.param); });

}  // namespace
}  // namespace stratovel
