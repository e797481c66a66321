#include "engine/packed_normal_matrix.h"

#include <algorithm>
#include <tuple>

#include "engine/parallel_for.h"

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

void CopyTrailingColumns(const PackedLayout& layout, const double* packed, double* columns) {
  // Trailing entry (row n1 + a, column n1 + c), a ≥ c, lies at
  // Offset2 + c + a·ld; its column starts at c·n2 − c(c−1)/2 in columns.
  // Tiles of kTile × kTile keep both sides of the transposition in cache.
  constexpr int kTile = 64;
  const int n2 = layout.N2;
  auto columnStart = [n2](int c) {
    return static_cast<std::size_t>(c) * n2 - static_cast<std::size_t>(c) * (c - 1) / 2 -
           static_cast<std::size_t>(c);
  };
  ParallelFor((n2 + kTile - 1) / kTile, 1, [&](std::int64_t begin, std::int64_t end) {
    for (auto tileColumn = begin; tileColumn < end; ++tileColumn) {
      const int c0 = static_cast<int>(tileColumn) * kTile, c1 = std::min(n2, c0 + kTile);
      for (int a0 = c0; a0 < n2; a0 += kTile) {
        const int a1 = std::min(n2, a0 + kTile);
        for (int a = a0; a < a1; ++a) {
          const double* source = packed + layout.Offset2 + static_cast<std::size_t>(a) * layout.Ld;
          for (int c = c0; c < std::min(c1, a + 1); ++c) columns[columnStart(c) + a] = source[c];
        }
      }
    }
  });
}

std::vector<double> PackedProductSquares(const PackedLayout& layout, const double* packed,
                                         const double* trailingColumns, const SparseLists& vectors,
                                         int count) {
  const int n = layout.N, n1 = layout.N1, n2 = layout.N2;
  auto columnOf = [&](int i) {
    return i < n1 ? packed + layout.Offset1 + static_cast<std::size_t>(i) * layout.Ld + i
                  : trailingColumns + static_cast<std::size_t>(i - n1) * n2 -
                        static_cast<std::size_t>(i - n1) * (i - n1 - 1) / 2;
  };
  std::vector<double> squares(count, 0.0);
  // Blocks of vectors: their entries merged by index, so that a column of T
  // that several vectors of the block use (neighbouring cells crossed by the
  // same ray) is read from memory once while the block's products (kBlock
  // vectors of length n) stay in cache. Each product is summed over its own
  // entries in index order.
  constexpr int kBlock = 8;
  ParallelFor(count, kBlock, [&](std::int64_t begin, std::int64_t end) {
    const int blockSize = static_cast<int>(end - begin);
    struct Entry {
      int Index;
      int Vector;
      double Value;
    };
    std::vector<Entry> entries;
    std::vector<int> first(blockSize, n);
    for (int b = 0; b < blockSize; ++b) {
      const std::int64_t v = begin + b;
      for (std::int64_t a = vectors.Start[v]; a < vectors.Start[v + 1]; ++a)
        entries.push_back({vectors.Index[a], b, vectors.Value[a]});
      if (vectors.Start[v] < vectors.Start[v + 1]) first[b] = vectors.Index[vectors.Start[v]];
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
      return x.Index < y.Index || (x.Index == y.Index && x.Vector < y.Vector);
    });
    std::vector<double> products(static_cast<std::size_t>(n) * blockSize);
    for (int b = 0; b < blockSize; ++b)
      std::fill(products.begin() + static_cast<std::ptrdiff_t>(b) * n + first[b],
                products.begin() + static_cast<std::ptrdiff_t>(b + 1) * n, 0.0);
    for (const Entry& entry : entries) {
      const int i = entry.Index;
      const double* column = columnOf(i);
      double* product = products.data() + static_cast<std::size_t>(entry.Vector) * n + i;
      const double g = entry.Value;
      for (int r = 0; r < n - i; ++r) product[r] += g * column[r];
    }
    for (int b = 0; b < blockSize; ++b) {
      const double* product = products.data() + static_cast<std::size_t>(b) * n;
      double sum = 0.0;
      for (int r = first[b]; r < n; ++r) sum += product[r] * product[r];
      squares[begin + b] = sum;
    }
  });
  return squares;
}

}  // namespace stratovel
