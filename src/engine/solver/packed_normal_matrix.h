#pragma once
// Symmetric n × n matrices held as their lower triangle in LAPACK's
// rectangular full packed format (TRANSR = 'N', UPLO = 'L'): n(n+1)/2
// doubles, factorised and inverted in place by dpftrf / dpftrs / dtftri at
// the speed of the full-square routines.
//
// With n1 = n − n/2 the triangle splits into its first n1 columns, stored as
// columns of an ld × n1 array (ld = n + 1 for even n, n for odd n), and the
// trailing n2 = n/2 triangle, stored transposed in the same array:
//   column j < n1:  offset Offset1 + row + j·ld
//   column j ≥ n1:  offset Offset2 + (j − n1) + (row − n1)·ld
// Example n = 4 (ld = 5, Offset1 = 1, Offset2 = 0), the 5 × 2 array holding
// lower entries (row, column):
//   (2,2) (3,2)
//   (0,0) (3,3)
//   (1,0) (1,1)
//   (2,0) (2,1)
//   (3,0) (3,1)

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stratovel {

struct PackedLayout {
  explicit PackedLayout(int order);

  int N = 0;
  int N1 = 0;  // leading columns, stored by column
  int N2 = 0;  // trailing columns, stored transposed
  std::size_t Ld = 1;
  std::size_t Offset1 = 0;
  std::size_t Offset2 = 0;

  std::size_t Size() const { return static_cast<std::size_t>(N) * (N + 1) / 2; }
  // Offset of lower entry (row, column), row ≥ column.
  std::size_t At(int row, int column) const {
    if (column < N1) return Offset1 + static_cast<std::size_t>(row) + column * Ld;
    return Offset2 + static_cast<std::size_t>(column - N1) + (row - N1) * Ld;
  }
};

// Sparse vectors by number: vector v holds the entries Start[v] ..
// Start[v+1]-1 of Index and Value, Index ascending.
struct SparseLists {
  const std::int64_t* Start = nullptr;
  const std::int32_t* Index = nullptr;
  const double* Value = nullptr;
};

// One sparse matrix G listed both ways: ByMatrix lists, for every matrix
// index m, its entries (summation index k, value G_km); BySum lists, for every
// k, its entries (m, G_km). Mirror[a] is the position in BySum of the entry at
// position a of ByMatrix.
struct GramPattern {
  SparseLists ByMatrix;
  SparseLists BySum;
  const std::int64_t* Mirror = nullptr;
};

// Writes the lower triangle of
//   M = Σ_k weight_k · g_k·g_kᵀ + diag(diagonal),   g_k = row k of G,
// into packed (layout.Size() doubles; previous contents ignored). Entry
// M_jm, j ≥ m, is summed over k ascending as (G_km·weight_k)·G_kj, whatever the
// number of threads.
void AssemblePackedGram(const GramPattern& pattern, const std::vector<double>& weight,
                        const std::vector<double>& diagonal, const PackedLayout& layout,
                        double* packed);

// The same lower triangle in compressed form: 1-based coordinates (row ≥
// column) by columns, rows ascending, only the entries the pattern reaches
// (and the diagonal); every entry summed in the same order as above.
struct SparseTriangle {
  std::vector<int> Row, Column;
  std::vector<double> Value;
};
SparseTriangle AssembleSparseGram(const GramPattern& pattern, const std::vector<double>& weight,
                                  const std::vector<double>& diagonal, int n);

// Squared Euclidean norm of every column of the packed lower triangle.
std::vector<double> PackedColumnSquares(const PackedLayout& layout, const double* packed);

// Rows of T per panel of PackedProductSquares.
constexpr int kProductPanelRows = 64;

// |T·g_v|² for every sparse vector g_v of vectors (count of them), T the
// packed lower triangle; indices must lie below layout.N. T is copied once,
// panel by panel (kProductPanelRows rows), and each panel serves every vector
// from cache. Each square is summed panel by panel in row order, the same for
// any number of threads. Holds kProductPanelRows·N doubles of scratch.
std::vector<double> PackedProductSquares(const PackedLayout& layout, const double* packed,
                                         const SparseLists& vectors, int count);

}  // namespace stratovel
