#pragma once
// Selected inversion of a supernodal Cholesky factor: the entries of
// Z = A⁻¹ = L⁻ᵀ·L⁻¹ on the pattern of L, computed in place of L.
//
// Column j's block of Z·L = L⁻ᵀ (upper triangular, diagonal 1/L_jj) gives,
// for a supernode J with its diagonal block L_JJ and the rows R below it,
//   U    = L_RJ · L_JJ⁻¹
//   Z_RJ = −Z_RR · U
//   Z_JJ = L_JJ⁻ᵀ·L_JJ⁻¹ − Uᵀ·Z_RJ
// Z_RR needs only entries on the pattern of L in columns after J, so going
// from the last supernode to the first every term is known when needed
// (Takahashi's equations). The cost is about twice the factorisation's flops,
// in dense triangular solves and products (BLAS level 3).
//
// Layout (that of CHOLMOD's supernodal factor): supernode s holds columns
// FirstColumn[s] .. FirstColumn[s+1]−1; its rows are
// RowIndex[RowStart[s] .. RowStart[s+1]−1], ascending, its own columns first;
// its values are the column-major (rows × columns) block at
// Values + ValueStart[s], lower trapezoidal (the upper part of its diagonal
// block is not read). Example: a 3 × 3 matrix with L = [a; b c; d 0 e] as
// two supernodes {0} with rows 0, 1, 2 and {1, 2} with rows 1, 2:
//   FirstColumn {0, 1, 3}, RowStart {0, 3, 5}, RowIndex {0, 1, 2, 1, 2},
//   ValueStart {0, 3}, Values {a, b, d,  c, 0, ·, e}.

#include <cstdint>
#include <vector>

namespace stratovel {

struct SupernodalFactor {
  std::int64_t SupernodeCount = 0;
  const std::int64_t* FirstColumn = nullptr;  // SupernodeCount + 1
  const std::int64_t* RowStart = nullptr;     // SupernodeCount + 1
  const std::int64_t* RowIndex = nullptr;
  const std::int64_t* ValueStart = nullptr;  // SupernodeCount
  double* Values = nullptr;
};

// Bytes of work space SelectedInversion needs for this factor's pattern.
double SelectedInversionBytes(const SupernodalFactor& factor);

// Overwrites the factor's values with the entries of A⁻¹ on its pattern and
// returns the diagonal of A⁻¹ in the factor's (permuted) column order. The
// factor's diagonal must be positive. Throws std::bad_alloc when the work
// space cannot be had.
std::vector<double> SelectedInversion(const SupernodalFactor& factor);

}  // namespace stratovel
