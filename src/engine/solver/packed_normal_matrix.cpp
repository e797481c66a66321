#include "engine/solver/packed_normal_matrix.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "common/parallel_for.h"

namespace stratovel {

PackedLayout::PackedLayout(int order) : N(order), N1(order - order / 2), N2(order / 2) {
  if (order % 2 == 0) {
    Ld = static_cast<std::size_t>(order) + 1;
    Offset1 = 1;
    Offset2 = 0;
  } else {
    Ld = static_cast<std::size_t>(order);
    Offset1 = 0;
    Offset2 = static_cast<std::size_t>(order);
  }
}

void AssemblePackedGram(const GramPattern& pattern, const std::vector<double>& weight,
                        const std::vector<double>& diagonal, const PackedLayout& layout,
                        double* packed) {
  const SparseLists& byMatrix = pattern.ByMatrix;
  const SparseLists& bySum = pattern.BySum;
  const int n1 = layout.N1;
  // Position of the first entry of every g_k with matrix index n1 or more:
  // where the transposed trailing part of a row begins.
  std::vector<std::int64_t> trailing(weight.size());
  for (std::size_t k = 0; k < weight.size(); ++k)
    trailing[k] =
        std::lower_bound(bySum.Index + bySum.Start[k], bySum.Index + bySum.Start[k + 1], n1) -
        bySum.Index;

  // Leading columns m < n1 are contiguous by row j ≥ m; trailing rows j ≥ n1
  // are contiguous by column n1 ≤ m ≤ j. Either way one thread owns the span.
  ParallelFor(layout.N, 16, [&](std::int64_t begin, std::int64_t end) {
    for (auto index = begin; index < end; ++index) {
      const int m = static_cast<int>(index);
      if (m < n1) {
        double* column = packed + layout.Offset1 + static_cast<std::size_t>(m) * layout.Ld;
        std::fill(column + m, column + layout.N, 0.0);
        for (std::int64_t a = byMatrix.Start[m]; a < byMatrix.Start[m + 1]; ++a) {
          const int k = byMatrix.Index[a];
          const double weighted = byMatrix.Value[a] * weight[k];
          for (std::int64_t e = pattern.Mirror[a]; e < bySum.Start[k + 1]; ++e)
            column[bySum.Index[e]] += weighted * bySum.Value[e];
        }
        column[m] += diagonal[m];
      } else {
        // Row j = m of the trailing part: entries (j, c) for n1 ≤ c ≤ j.
        double* row = packed + layout.Offset2 + static_cast<std::size_t>(m - n1) * layout.Ld;
        std::fill(row, row + (m - n1 + 1), 0.0);
        for (std::int64_t a = byMatrix.Start[m]; a < byMatrix.Start[m + 1]; ++a) {
          const int k = byMatrix.Index[a];
          const double value = byMatrix.Value[a];
          for (std::int64_t e = trailing[k]; e <= pattern.Mirror[a]; ++e)
            row[bySum.Index[e] - n1] += bySum.Value[e] * weight[k] * value;
        }
        row[m - n1] += diagonal[m];
      }
    }
  });
}

SparseTriangle AssembleSparseGram(const GramPattern& pattern, const std::vector<double>& weight,
                                  const std::vector<double>& diagonal, int n) {
  const SparseLists& byMatrix = pattern.ByMatrix;
  const SparseLists& bySum = pattern.BySum;
  SparseTriangle triangle;
  std::vector<double> sum(n, 0.0);
  std::vector<int> seenIn(n, -1), touched;
  for (int m = 0; m < n; ++m) {
    touched.assign(1, m);
    seenIn[m] = m;
    sum[m] = 0.0;
    for (std::int64_t a = byMatrix.Start[m]; a < byMatrix.Start[m + 1]; ++a) {
      const int k = byMatrix.Index[a];
      const double weighted = byMatrix.Value[a] * weight[k];
      for (std::int64_t e = pattern.Mirror[a]; e < bySum.Start[k + 1]; ++e) {
        const int j = bySum.Index[e];
        if (seenIn[j] != m) {
          seenIn[j] = m;
          sum[j] = 0.0;
          touched.push_back(j);
        }
        sum[j] += weighted * bySum.Value[e];
      }
    }
    sum[m] += diagonal[m];
    std::sort(touched.begin(), touched.end());
    for (int j : touched) {
      triangle.Row.push_back(j + 1);
      triangle.Column.push_back(m + 1);
      triangle.Value.push_back(sum[j]);
    }
  }
  return triangle;
}

std::vector<double> PackedColumnSquares(const PackedLayout& layout, const double* packed) {
  std::vector<double> squares(layout.N, 0.0);
  const int n1 = layout.N1;
  ParallelFor(n1, 64, [&](std::int64_t begin, std::int64_t end) {
    for (auto j = begin; j < end; ++j) {
      const double* column = packed + layout.Offset1 + static_cast<std::size_t>(j) * layout.Ld;
      double sum = 0.0;
      for (int r = static_cast<int>(j); r < layout.N; ++r) sum += column[r] * column[r];
      squares[j] = sum;
    }
  });
  for (int j = n1; j < layout.N; ++j) {
    const double* row = packed + layout.Offset2 + static_cast<std::size_t>(j - n1) * layout.Ld;
    for (int c = 0; c <= j - n1; ++c) squares[n1 + c] += row[c] * row[c];
  }
  return squares;
}

namespace {

// The kPanelRows sums of one product stay in vector registers while the
// vector's entries are read.
constexpr int kPanelRows = kProductPanelRows;
constexpr int kLaneWidth = 8;
constexpr int kLaneCount = kPanelRows / kLaneWidth;
using Lanes = double __attribute__((vector_size(kLaneWidth * sizeof(double))));

// Rows r0 .. r0 + kPanelRows − 1 of T, columns 0 .. r1 − 1, copied into
// panel by columns (rows past the diagonal or past n being 0): a compact block
// that the products read from cache.
void CopyRowPanel(const PackedLayout& layout, const double* packed, int r0, int r1, double* panel) {
  const int n1 = layout.N1;
  // Leading columns left of the diagonal block hold all the panel's rows.
  const int whole = r0 + kPanelRows <= layout.N ? std::min(r0, n1) : 0;
  for (int i = 0; i < whole; ++i)
    std::copy_n(packed + layout.Offset1 + static_cast<std::size_t>(i) * layout.Ld + r0, kPanelRows,
                panel + static_cast<std::size_t>(i) * kPanelRows);
  for (int i = whole; i < r1; ++i) {
    double* target = panel + static_cast<std::size_t>(i) * kPanelRows;
    std::fill_n(target, kPanelRows, 0.0);
    if (i < n1) {
      const double* source = packed + layout.Offset1 + static_cast<std::size_t>(i) * layout.Ld;
      for (int r = std::max(r0, i); r < r1; ++r) target[r - r0] = source[r];
    }
  }
  // Columns n1 and beyond lie in the trailing part, stored transposed: row r
  // holds its entries of columns n1 .. r contiguously.
  for (int r = std::max(r0, n1); r < r1; ++r) {
    const double* source = packed + layout.Offset2 + static_cast<std::size_t>(r - n1) * layout.Ld;
    for (int i = n1; i <= r; ++i)
      panel[static_cast<std::size_t>(i) * kPanelRows + (r - r0)] = source[i - n1];
  }
}

// GCC on x86-64 builds the products for the wider vector units as well and
// runs the widest the processor has.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define STRATOVEL_WIDEST_VECTORS \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define STRATOVEL_WIDEST_VECTORS
#endif

// For vectors begin .. end−1: advances reached[v] past the entries with
// index below r1 and adds |panel·g_v|² over those entries to squares[v].
STRATOVEL_WIDEST_VECTORS void AddPanelSquares(const double* panel, const SparseLists& vectors,
                                              int r1, std::int64_t begin, std::int64_t end,
                                              std::int64_t* reached, double* squares) {
  for (auto v = begin; v < end; ++v) {
    std::int64_t stop = reached[v];
    while (stop < vectors.Start[v + 1] && vectors.Index[stop] < r1) ++stop;
    reached[v] = stop;
    Lanes product[kLaneCount] = {};
    for (std::int64_t a = vectors.Start[v]; a < stop; ++a) {
      const double g = vectors.Value[a];
      const double* column = panel + static_cast<std::size_t>(vectors.Index[a]) * kPanelRows;
      for (int k = 0; k < kLaneCount; ++k) {
        Lanes part;
        std::memcpy(&part, column + k * kLaneWidth, sizeof part);
        product[k] += g * part;
      }
    }
    Lanes lanes = product[0] * product[0];
    for (int k = 1; k < kLaneCount; ++k) lanes += product[k] * product[k];
    double sum = 0.0;
    for (int r = 0; r < kLaneWidth; ++r) sum += lanes[r];
    squares[v] += sum;
  }
}

}  // namespace

std::vector<double> PackedProductSquares(const PackedLayout& layout, const double* packed,
                                         const SparseLists& vectors, int count) {
  const int n = layout.N;
  std::vector<double> squares(count, 0.0);
  std::vector<double> panel(static_cast<std::size_t>(kPanelRows) * n);
  // End of the entries of each vector with index below the current panel's end.
  std::vector<std::int64_t> reached(vectors.Start, vectors.Start + count);
  for (int r0 = 0; r0 < n; r0 += kPanelRows) {
    const int r1 = std::min(n, r0 + kPanelRows);
    CopyRowPanel(layout, packed, r0, r1, panel.data());
    ParallelFor(count, 64, [&](std::int64_t begin, std::int64_t end) {
      AddPanelSquares(panel.data(), vectors, r1, begin, end, reached.data(), squares.data());
    });
  }
  return squares;
}

}  // namespace stratovel
