/*
 * Builds the column view of the sparse G, applies Gᵀ to a vector and feeds the assembly of the
 * packed normal matrix. IndexColumns turns the equation-wise lists into unknown-wise ones, and
 * AssembleNormalMatrix hands both listings to AssemblePackedGram. The SparseLists views borrow the
 * vectors' storage, so the system and the column index must outlive them unchanged.
 */
#include "engine/solver/normal_equations.h"

#include <stdexcept>
#include <string>

namespace stratovel {

lapack_int CheckedInfo(lapack_int info, const char* routine) {
  if (info < 0)
    throw std::logic_error(std::string(routine) + ": argument " + std::to_string(-info) +
                           " has an illegal value");
  return info;
}

std::vector<double> MultiplyTransposed(const SparseSystem& system, const std::vector<double>& v) {
  std::vector<double> product(system.UnknownCount, 0.0);
  for (int i = 0; i < system.EquationCount; ++i)
    for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e)
      product[system.Column[e]] += system.Value[e] * v[i];
  return product;
}

ColumnIndex IndexColumns(const SparseSystem& system, Mirror mirror) {
  ColumnIndex index;
  index.Start.assign(system.UnknownCount + 1, 0);
  for (std::int32_t column : system.Column) ++index.Start[column + 1];
  // The counts sit one place to the right, so a running sum turns them into starts: for columns of
  // 2, 0 and 3 entries, 0,2,0,3 becomes 0,2,2,5, and the empty column gets an empty span.
  for (int p = 0; p < system.UnknownCount; ++p) index.Start[p + 1] += index.Start[p];
  index.Row.resize(system.Column.size());
  index.Value.resize(system.Column.size());
  (mirror == Mirror::RowEntry ? index.RowEntry : index.ColumnEntry).resize(system.Column.size());
  std::vector<std::int64_t> next(index.Start.begin(), index.Start.end() - 1);
  for (int i = 0; i < system.EquationCount; ++i)
    for (std::int64_t e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e) {
      // Each column's cursor advances while the equations ascend, which leaves Row ordered without
      // a sort.
      const std::int64_t slot = next[system.Column[e]]++;
      index.Row[slot] = i;
      index.Value[slot] = system.Value[e];
      if (mirror == Mirror::RowEntry)
        index.RowEntry[slot] = e;
      else
        index.ColumnEntry[e] = slot;
    }
  return index;
}

SparseLists RowLists(const SparseSystem& system) {
  return {system.RowStart.data(), system.Column.data(), system.Value.data()};
}

SparseLists ColumnLists(const ColumnIndex& columns) {
  return {columns.Start.data(), columns.Row.data(), columns.Value.data()};
}

void AssembleNormalMatrix(const SparseSystem& system, const ColumnIndex& columns,
                          const StepPrior& prior, const PackedLayout& layout, double* packed) {
  // The columns must come from IndexColumns with Mirror::RowEntry; otherwise RowEntry is empty and
  // the assembly has no valid positions to read.
  const GramPattern pattern{ColumnLists(columns), RowLists(system), columns.RowEntry.data()};
  const std::vector<double> weight(system.EquationCount, prior.DataWeight);
  AssemblePackedGram(pattern, weight, prior.InverseWeight, layout, packed);
}

}  // namespace stratovel
