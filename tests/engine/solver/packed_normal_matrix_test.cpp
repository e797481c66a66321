#include "engine/solver/packed_normal_matrix.h"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace stratovel {
namespace {

// Orders that cover both parities, the smallest cases, and several 64-row
// panels of the products (ending inside a panel).
const int kOrders[] = {1, 2, 3, 4, 7, 8, 301, 600};

std::string OrderName(const ::testing::TestParamInfo<int>& info) {
  std::string name = "N";
  name += std::to_string(info.param);
  return name;
}

// Column-major dense lower triangle with entries (row + 1) + 1000·(column + 1)
// (every entry distinct).
std::vector<double> NumberedLower(int n) {
  std::vector<double> dense(static_cast<std::size_t>(n) * n, 0.0);
  for (int c = 0; c < n; ++c)
    for (int r = c; r < n; ++r)
      dense[static_cast<std::size_t>(c) * n + r] = (r + 1) + 1000.0 * (c + 1);
  return dense;
}

// A random sparse matrix G (rows × columns), listed by rows and by columns.
struct RandomSparse {
  int Rows = 0, Columns = 0;
  std::vector<std::int64_t> RowStart{0}, ColumnStart;
  std::vector<std::int32_t> RowIndex, ColumnIndex;  // column of a row entry, row of a column entry
  std::vector<double> RowValue, ColumnValue;
  std::vector<std::int64_t> RowToColumn, ColumnToRow;  // mirrors
  std::vector<double> Dense;                           // row-major

  RandomSparse(int rows, int columns, double density, unsigned seed)
      : Rows(rows), Columns(columns) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0), value(-1.0, 2.0);
    Dense.assign(static_cast<std::size_t>(rows) * columns, 0.0);
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j)
        if (uniform(generator) < density) {
          const double v = value(generator);
          Dense[static_cast<std::size_t>(i) * columns + j] = v;
          RowIndex.push_back(j);
          RowValue.push_back(v);
        }
      RowStart.push_back(static_cast<std::int64_t>(RowIndex.size()));
    }
    ColumnStart.assign(columns + 1, 0);
    for (std::int32_t j : RowIndex) ++ColumnStart[j + 1];
    for (int j = 0; j < columns; ++j) ColumnStart[j + 1] += ColumnStart[j];
    std::vector<std::int64_t> next(ColumnStart.begin(), ColumnStart.end() - 1);
    ColumnIndex.resize(RowIndex.size());
    ColumnValue.resize(RowIndex.size());
    RowToColumn.resize(RowIndex.size());
    ColumnToRow.resize(RowIndex.size());
    for (int i = 0; i < rows; ++i)
      for (std::int64_t e = RowStart[i]; e < RowStart[i + 1]; ++e) {
        const std::int64_t slot = next[RowIndex[e]]++;
        ColumnIndex[slot] = i;
        ColumnValue[slot] = RowValue[e];
        RowToColumn[e] = slot;
        ColumnToRow[slot] = e;
      }
  }
  double At(int i, int j) const { return Dense[static_cast<std::size_t>(i) * Columns + j]; }
  SparseLists ByRow() const { return {RowStart.data(), RowIndex.data(), RowValue.data()}; }
  SparseLists ByColumn() const {
    return {ColumnStart.data(), ColumnIndex.data(), ColumnValue.data()};
  }
};

class PackedOrder : public ::testing::TestWithParam<int> {};

// LAPACK's own conversion to the packed format is the oracle for the layout.
TEST_P(PackedOrder, LayoutMatchesLapackConversion) {
  const int n = GetParam();
  const PackedLayout layout(n);
  const std::vector<double> dense = NumberedLower(n);
  std::vector<double> packed(layout.Size(), -1.0);
  ASSERT_EQ(LAPACKE_dtrttf_work(LAPACK_COL_MAJOR, 'N', 'L', n, dense.data(), n, packed.data()), 0);
  for (int c = 0; c < n; ++c)
    for (int r = c; r < n; ++r)
      ASSERT_EQ(packed[layout.At(r, c)], dense[static_cast<std::size_t>(c) * n + r])
          << "entry (" << r << ", " << c << ")";
}

// M = Gᵀ·diag(w)·G + diag(d) with G summed over its rows k, against the
// brute-force sum over a dense copy of G.
TEST_P(PackedOrder, GramMatchesDenseSum) {
  const int n = GetParam();
  const RandomSparse g(n + 5, n, 0.2, 7);
  std::vector<double> weight(g.Rows), diagonal(n);
  for (int k = 0; k < g.Rows; ++k) weight[k] = 0.5 + k % 3;
  for (int m = 0; m < n; ++m) diagonal[m] = 10.0 + m;
  const PackedLayout layout(n);
  std::vector<double> packed(layout.Size(), 12345.0);  // stale contents are ignored
  AssemblePackedGram({g.ByColumn(), g.ByRow(), g.ColumnToRow.data()}, weight, diagonal, layout,
                     packed.data());
  for (int c = 0; c < n; ++c)
    for (int r = c; r < n; ++r) {
      double expected = r == c ? diagonal[c] : 0.0;
      for (int k = 0; k < g.Rows; ++k) expected += g.At(k, c) * weight[k] * g.At(k, r);
      ASSERT_NEAR(packed[layout.At(r, c)], expected, 1e-12 * (1.0 + std::abs(expected)))
          << "entry (" << r << ", " << c << ")";
    }
}

// Column norms and |T·g|² of a packed lower triangle T, against dense sums.
TEST_P(PackedOrder, SquaresMatchDenseSums) {
  const int n = GetParam();
  const PackedLayout layout(n);
  std::mt19937 generator(3);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> dense(static_cast<std::size_t>(n) * n, 0.0);
  for (int c = 0; c < n; ++c)
    for (int r = c; r < n; ++r) dense[static_cast<std::size_t>(c) * n + r] = value(generator);
  std::vector<double> packed(layout.Size());
  ASSERT_EQ(LAPACKE_dtrttf_work(LAPACK_COL_MAJOR, 'N', 'L', n, dense.data(), n, packed.data()), 0);
  auto t = [&](int r, int c) { return dense[static_cast<std::size_t>(c) * n + r]; };

  const std::vector<double> columns = PackedColumnSquares(layout, packed.data());
  for (int c = 0; c < n; ++c) {
    double expected = 0.0;
    for (int r = c; r < n; ++r) expected += t(r, c) * t(r, c);
    ASSERT_NEAR(columns[c], expected, 1e-12 * expected) << "column " << c;
  }

  // 70 sparse vectors (several blocks), some of them empty.
  const RandomSparse vectors(n, 70, 0.1, 9);
  const std::vector<double> squares =
      PackedProductSquares(layout, packed.data(), vectors.ByColumn(), 70);
  for (int v = 0; v < 70; ++v) {
    double expected = 0.0;
    for (int r = 0; r < n; ++r) {
      double y = 0.0;
      for (int i = 0; i <= r; ++i) y += t(r, i) * vectors.At(i, v);
      expected += y * y;
    }
    ASSERT_NEAR(squares[v], expected, 1e-12 * (1.0 + expected)) << "vector " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, PackedOrder, ::testing::ValuesIn(kOrders), OrderName);

}  // namespace
}  // namespace stratovel
