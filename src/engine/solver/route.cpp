/*
 * Counts the entries of an assembled system per equation and per unknown, and gives routes
 * defaults that do nothing for the optional analysis and release steps.
 */
#include "engine/solver/route.h"

#include <cstdint>

namespace stratovel {

ProblemShape ShapeOf(const SparseSystem& system) {
  ProblemShape shape;
  shape.Unknowns = system.UnknownCount;
  shape.Equations = system.EquationCount;
  for (int i = 0; i < system.EquationCount; ++i) {
    const double count = static_cast<double>(system.RowStart[i + 1] - system.RowStart[i]);
    // An equation with 3 entries adds 9, the number of index pairs its outer product touches in Q.
    shape.RowSquares += count * count;
  }
  std::vector<double> columnCount(system.UnknownCount, 0.0);
  for (std::int32_t column : system.Column) columnCount[column] += 1.0;
  for (double count : columnCount) shape.ColumnSquares += count * count;
  shape.NonZeros = static_cast<double>(system.Column.size());
  return shape;
}

void SolverRoute::Analyse(const RouteStep&, const RouteOptions&, double, SolverWorkspace&,
                          RouteAssessment&) const {}

void SolverRoute::Release(SolverWorkspace&) const {}

}  // namespace stratovel
