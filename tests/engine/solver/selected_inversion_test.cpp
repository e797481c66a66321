// Selected inversion of hand-made supernodal factors against the dense
// inverse from LAPACK's dpotrf + dpotri: every entry on the factor's pattern.

#include "engine/solver/selected_inversion.h"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace stratovel {
namespace {

// A symmetric positive definite matrix (dense, column-major) and the
// partition of its factor's columns into supernodes with their rows. Each
// pattern is closed under fill, so the entries of L off it are exact zeros.
struct Case {
  std::string Name;
  int N = 0;
  std::vector<double> A;
  std::vector<std::vector<std::int64_t>> SupernodeRows;  // own columns first
};

double& At(std::vector<double>& a, int n, int row, int column) {
  return a[static_cast<std::size_t>(column) * n + row];
}

// Dense n × n: A = B·Bᵀ + n·I, B(i, j) = sin(i + 2j); supernodes starting
// at the given columns, each holding every row from its first column on.
Case DenseCase(const std::string& name, int n, const std::vector<int>& firstColumns) {
  Case c{name, n, std::vector<double>(static_cast<std::size_t>(n) * n, 0.0), {}};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sum = i == j ? n : 0.0;
      for (int k = 0; k < n; ++k) sum += std::sin(i + 2.0 * k) * std::sin(j + 2.0 * k);
      At(c.A, n, i, j) = sum;
    }
  for (int first : firstColumns) {
    std::vector<std::int64_t> rows;
    for (int row = first; row < n; ++row) rows.push_back(row);
    c.SupernodeRows.push_back(rows);
  }
  return c;
}

// 6 × 6 in supernodes {0, 1}, {2}, {3, 4, 5}.
Case Dense() {
  return DenseCase("DenseThreeSupernodes", 6, {0, 2, 3});
}

// 600 × 600 in supernodes of 10, 300 and 290 columns: the rows below the
// first come from two supernodes in runs of more than one gathered panel.
Case WideDense() {
  return DenseCase("DenseWideSupernodes", 600, {0, 10, 310});
}

// Arrow 6 × 6: diagonal 4 + j, last row and column 1: L's column j < 5 has
// rows j and 5 only. Supernodes {0} .. {3} with rows {j, 5}, then {4, 5}.
Case Arrow() {
  Case c{"Arrow", 6, std::vector<double>(36, 0.0), {}};
  for (int j = 0; j < 6; ++j) At(c.A, 6, j, j) = 4.0 + j;
  for (int j = 0; j < 5; ++j) At(c.A, 6, 5, j) = At(c.A, 6, j, 5) = 1.0;
  c.SupernodeRows = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
  return c;
}

// Two leaves joined by a separator: columns 0, 1 and 2, 3 couple only with
// the separator 4, 5, which is dense. Rows below each leaf: the separator.
Case Separator() {
  Case c{"TwoLeavesAndASeparator", 6, std::vector<double>(36, 0.0), {}};
  for (int j = 0; j < 6; ++j) At(c.A, 6, j, j) = 5.0;
  auto couple = [&](int i, int j, double v) { At(c.A, 6, i, j) = At(c.A, 6, j, i) = v; };
  couple(1, 0, 1.0);
  couple(3, 2, -1.0);
  couple(4, 0, 0.5);
  couple(5, 1, 0.7);
  couple(4, 3, -0.3);
  couple(5, 2, 0.2);
  couple(5, 4, 1.1);
  c.SupernodeRows = {{0, 1, 4, 5}, {2, 3, 4, 5}, {4, 5}};
  return c;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Name;
}

class SelectedInversionCase : public ::testing::TestWithParam<Case> {};

TEST_P(SelectedInversionCase, EqualsTheDenseInverseOnThePattern) {
  const Case& c = GetParam();
  const int n = c.N;
  std::vector<double> factorDense = c.A, inverse = c.A;
  ASSERT_EQ(LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', n, factorDense.data(), n), 0);
  ASSERT_EQ(LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', n, inverse.data(), n), 0);
  ASSERT_EQ(LAPACKE_dpotri(LAPACK_COL_MAJOR, 'L', n, inverse.data(), n), 0);

  // The factor in supernodal layout.
  std::vector<std::int64_t> first{0}, rowStart{0}, rowIndex, valueStart;
  std::vector<double> values;
  for (const auto& rows : c.SupernodeRows) {
    // A supernode's own columns end where the next one's begin.
    const std::int64_t next = &rows == &c.SupernodeRows.back() ? n : (&rows + 1)->front();
    const std::int64_t columns = next - rows[0];
    first.push_back(next);
    valueStart.push_back(static_cast<std::int64_t>(values.size()));
    for (std::int64_t j = 0; j < columns; ++j)
      for (std::int64_t row : rows)
        values.push_back(row >= rows[0] + j ? At(factorDense, n, static_cast<int>(row),
                                                 static_cast<int>(rows[0] + j))
                                            : -999.0);  // above the diagonal: never read
    rowIndex.insert(rowIndex.end(), rows.begin(), rows.end());
    rowStart.push_back(static_cast<std::int64_t>(rowIndex.size()));
  }
  SupernodalFactor factor;
  factor.SupernodeCount = static_cast<std::int64_t>(c.SupernodeRows.size());
  factor.FirstColumn = first.data();
  factor.RowStart = rowStart.data();
  factor.RowIndex = rowIndex.data();
  factor.ValueStart = valueStart.data();
  factor.Values = values.data();

  const std::vector<double> diagonal = SelectedInversion(factor);
  ASSERT_EQ(static_cast<int>(diagonal.size()), n);
  for (int j = 0; j < n; ++j) EXPECT_NEAR(diagonal[j], At(inverse, n, j, j), 1e-13) << j;
  for (std::size_t s = 0; s < c.SupernodeRows.size(); ++s) {
    const auto& rows = c.SupernodeRows[s];
    for (std::int64_t j = first[s]; j < first[s + 1]; ++j)
      for (std::size_t k = 0; k < rows.size(); ++k) {
        if (rows[k] < j) continue;
        const double z = values[static_cast<std::size_t>(valueStart[s]) +
                                static_cast<std::size_t>(j - first[s]) * rows.size() + k];
        EXPECT_NEAR(z, At(inverse, n, static_cast<int>(rows[k]), static_cast<int>(j)), 1e-13)
            << "row " << rows[k] << ", column " << j;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, SelectedInversionCase,
                         ::testing::Values(Dense(), WideDense(), Arrow(), Separator()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace stratovel
