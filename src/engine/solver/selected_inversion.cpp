#include "engine/solver/selected_inversion.h"

#include <cblas.h>
#include <lapacke.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace stratovel {

namespace {

// One supernode's place in the factor: Columns own columns from First, Rows
// rows (own columns first), values at Block, leading dimension Rows.
struct Supernode {
  std::int64_t First = 0;
  std::int64_t Columns = 0;
  std::int64_t Rows = 0;
  const std::int64_t* RowIndex = nullptr;
  double* Block = nullptr;

  std::int64_t Below() const { return Rows - Columns; }
};

Supernode At(const SupernodalFactor& factor, std::int64_t s) {
  Supernode node;
  node.First = factor.FirstColumn[s];
  node.Columns = factor.FirstColumn[s + 1] - node.First;
  node.Rows = factor.RowStart[s + 1] - factor.RowStart[s];
  node.RowIndex = factor.RowIndex + factor.RowStart[s];
  node.Block = factor.Values + factor.ValueStart[s];
  return node;
}

// Columns per product of the diagonal block's lower triangle: wide enough for
// the matrix product's full speed, narrow enough that little above the
// diagonal is computed.
constexpr std::int64_t kPanelColumns = 256;

int BlasInt(std::int64_t value) {
  return static_cast<int>(value);
}

// The largest blocks of any supernode: rows below it, and rows below times
// its columns.
struct LargestBlocks {
  std::size_t Below = 0;
  std::size_t Product = 0;
};

LargestBlocks LargestOf(const SupernodalFactor& factor) {
  LargestBlocks largest;
  for (std::int64_t s = 0; s < factor.SupernodeCount; ++s) {
    const Supernode node = At(factor, s);
    largest.Below = std::max(largest.Below, static_cast<std::size_t>(node.Below()));
    largest.Product =
        std::max(largest.Product, static_cast<std::size_t>(node.Below() * node.Columns));
  }
  return largest;
}

// Work arrays sized once for the largest supernode: Z_RR (r × r), U (r × s)
// and the positions of R in the supernodes that own its columns. Z_RJ and
// Z_JJ are written straight into the supernode's block, whose L_RJ and L_JJ
// are no longer needed once U is formed.
struct Workspace {
  std::vector<double> Zrr, U;
  std::vector<std::int64_t> Position;

  explicit Workspace(const LargestBlocks& largest)
      : Zrr(largest.Below * largest.Below), U(largest.Product), Position(largest.Below) {}
};

// Z_RR, the entries of Z among the rows R below supernode J, gathered into
// the lower triangle of an r × r array from the (already inverted)
// supernodes that own R's columns. R is ascending, so the columns owned by
// one supernode K form a run; each row of R at or after the run lies on K's
// pattern, and its position there is found once for the whole run.
void GatherTrailingInverse(const SupernodalFactor& factor, const std::vector<std::int64_t>& owner,
                           const Supernode& node, Workspace& work) {
  const std::int64_t r = node.Below();
  const std::int64_t* rows = node.RowIndex + node.Columns;
  std::int64_t* position = work.Position.data();
  double* zrr = work.Zrr.data();
  for (std::int64_t k = 0; k < r;) {
    const Supernode owning = At(factor, owner[static_cast<std::size_t>(rows[k])]);
    const std::int64_t ownEnd = owning.First + owning.Columns;
    std::int64_t runEnd = k;
    while (runEnd < r && rows[runEnd] < ownEnd) ++runEnd;
    const std::int64_t* searchFrom = owning.RowIndex + owning.Columns;
    const std::int64_t* searchEnd = owning.RowIndex + owning.Rows;
    for (std::int64_t i = k; i < r; ++i) {
      if (rows[i] < ownEnd) {
        position[i] = rows[i] - owning.First;
      } else {
        searchFrom = std::lower_bound(searchFrom, searchEnd, rows[i]);
        position[i] = searchFrom - owning.RowIndex;
      }
    }
    for (std::int64_t column = k; column < runEnd; ++column) {
      const double* source = owning.Block + (rows[column] - owning.First) * owning.Rows;
      double* target = zrr + column * r;
      for (std::int64_t i = column; i < r; ++i) target[i] = source[position[i]];
    }
    k = runEnd;
  }
}

void InvertDiagonalBlock(double* block, std::int64_t columns, std::int64_t ld) {
  const int info = LAPACKE_dpotri_work(LAPACK_COL_MAJOR, 'L', BlasInt(columns), block, BlasInt(ld));
  if (info != 0) throw std::logic_error("selected inversion: dpotri failed");
}

void InvertSupernode(const SupernodalFactor& factor, const std::vector<std::int64_t>& owner,
                     const Supernode& node, Workspace& work) {
  const std::int64_t s = node.Columns, m = node.Rows, r = node.Below();
  double* block = node.Block;
  if (r == 0) {
    InvertDiagonalBlock(block, s, m);
    return;
  }
  double* u = work.U.data();
  double* zrj = block + s;  // Z_RJ in place of L_RJ, leading dimension m
  for (std::int64_t j = 0; j < s; ++j) std::copy_n(block + j * m + s, r, u + j * r);
  // U = L_RJ · L_JJ⁻¹
  cblas_dtrsm(CblasColMajor, CblasRight, CblasLower, CblasNoTrans, CblasNonUnit, BlasInt(r),
              BlasInt(s), 1.0, block, BlasInt(m), u, BlasInt(r));
  GatherTrailingInverse(factor, owner, node, work);
  // Z_RJ = −Z_RR · U
  cblas_dsymm(CblasColMajor, CblasLeft, CblasLower, BlasInt(r), BlasInt(s), -1.0, work.Zrr.data(),
              BlasInt(r), u, BlasInt(r), 0.0, zrj, BlasInt(m));
  // Z_JJ = L_JJ⁻ᵀ·L_JJ⁻¹ − Uᵀ·Z_RJ in place of L_JJ, symmetric: its lower
  // triangle by panels of columns, each from its diagonal down.
  InvertDiagonalBlock(block, s, m);
  for (std::int64_t j = 0; j < s; j += kPanelColumns) {
    const std::int64_t width = std::min(kPanelColumns, s - j);
    cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, BlasInt(s - j), BlasInt(width), BlasInt(r),
                -1.0, u + j * r, BlasInt(r), zrj + j * m, BlasInt(m), 1.0, block + j * m + j,
                BlasInt(m));
  }
}

}  // namespace

double SelectedInversionBytes(const SupernodalFactor& factor) {
  const LargestBlocks largest = LargestOf(factor);
  const double below = static_cast<double>(largest.Below);
  const double n = static_cast<double>(factor.FirstColumn[factor.SupernodeCount]);
  // Z_RR, U and the positions; the owners of the columns and the diagonal.
  return static_cast<double>(sizeof(double)) *
         (below * below + static_cast<double>(largest.Product) + below + 2.0 * n);
}

std::vector<double> SelectedInversion(const SupernodalFactor& factor) {
  const std::int64_t n = factor.FirstColumn[factor.SupernodeCount];
  std::vector<std::int64_t> owner(static_cast<std::size_t>(n));
  for (std::int64_t s = 0; s < factor.SupernodeCount; ++s)
    std::fill(owner.begin() + factor.FirstColumn[s], owner.begin() + factor.FirstColumn[s + 1], s);
  Workspace work(LargestOf(factor));
  for (std::int64_t s = factor.SupernodeCount - 1; s >= 0; --s)
    InvertSupernode(factor, owner, At(factor, s), work);

  std::vector<double> diagonal(static_cast<std::size_t>(n));
  for (std::int64_t s = 0; s < factor.SupernodeCount; ++s) {
    const Supernode node = At(factor, s);
    for (std::int64_t j = 0; j < node.Columns; ++j)
      diagonal[static_cast<std::size_t>(node.First + j)] = node.Block[j * node.Rows + j];
  }
  return diagonal;
}

}  // namespace stratovel
