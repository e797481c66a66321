/*
 * Walks compressed rows, entries RowStart[i] up to RowStart[i + 1], to form G·m or test one
 * equation; an empty row gives 0 or false.
 */
#include "engine/solver/sparse_system.h"

namespace stratovel {

std::vector<double> SparseSystem::Multiply(const std::vector<double>& m) const {
  std::vector<double> product(EquationCount, 0.0);
  for (int i = 0; i < EquationCount; ++i) {
    double sum = 0.0;
    for (std::int64_t e = RowStart[i]; e < RowStart[i + 1]; ++e) sum += Value[e] * m[Column[e]];
    product[i] = sum;
  }
  return product;
}

// Stored zeros do not count as coefficients.
bool SparseSystem::HasCoefficient(int i) const {
  for (std::int64_t e = RowStart[i]; e < RowStart[i + 1]; ++e)
    if (Value[e] != 0.0) return true;
  return false;
}

}  // namespace stratovel
