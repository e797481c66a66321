#pragma once
// The pieces of the normal equations that several routes build: G listed by
// unknowns, Gᵀ·v, the packed normal matrix Q = Gᵀ·Cd⁺·G + Cm⁺, and LAPACK's
// status checked for faults of this code.

#include <lapacke.h>

#include <cstdint>
#include <vector>

#include "engine/solver/packed_normal_matrix.h"
#include "engine/solver/route.h"
#include "engine/solver/sparse_system.h"

namespace stratovel {

// A negative info is an argument LAPACK rejected: a fault of this code, not
// of the data (the _work interfaces are used so that non-finite data are not
// reported as bad arguments; they surface in the finiteness checks). Throws
// std::logic_error for it, returns info otherwise.
lapack_int CheckedInfo(lapack_int info, const char* routine);

// Gᵀ·v for the sparse G.
std::vector<double> MultiplyTransposed(const SparseSystem& system, const std::vector<double>& v);

// G listed by unknowns besides by equations: column p holds the entries
// Start[p] .. Start[p+1]-1, equations ascending. RowEntry[a] is the position
// of column entry a among the system's row entries, ColumnEntry[e] the
// position of row entry e among the column entries; only the one asked for
// is filled (each takes 8 bytes per entry of G).
struct ColumnIndex {
  std::vector<std::int64_t> Start;
  std::vector<std::int32_t> Row;
  std::vector<double> Value;
  std::vector<std::int64_t> RowEntry;
  std::vector<std::int64_t> ColumnEntry;
};

enum class Mirror { RowEntry, ColumnEntry };

ColumnIndex IndexColumns(const SparseSystem& system, Mirror mirror);

SparseLists RowLists(const SparseSystem& system);
SparseLists ColumnLists(const ColumnIndex& columns);

// Lower triangle of Q = Gᵀ·Cd⁺·G + Cm⁺ (P × P), packed.
void AssembleNormalMatrix(const SparseSystem& system, const ColumnIndex& columns,
                          const StepPrior& prior, const PackedLayout& layout, double* packed);

}  // namespace stratovel
