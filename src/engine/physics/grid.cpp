/*
 * Builds a run's geometry by dividing the survey's coordinates and raw times by the grid spacing
 * and then sizing a grid over the result. Each axis gets its cell count from the scaled bounds,
 * and the scaled sources and receivers are then looked up one by one to widen the grid where
 * needed. That lookup subtracts GridXMin and GridYMin, so both must be set before it runs.
 */
#include "engine/physics/grid.h"

#include <cmath>
#include <limits>
#include <string>

#include "common/errors.h"

namespace stratovel {
namespace {

constexpr double kMaxCount = std::numeric_limits<int>::max();

// Round(maxValue) - floor(minValue) + 1, ties to even.
int CellCount(double minValue, double maxValue, const char* axis) {
  // Bounds 0.6 and 3.4 give 3 - 0 + 1 = 4 cells.
  const double count = std::nearbyint(maxValue) - std::floor(minValue) + 1.0;
  // Written as a negated range test so that a NaN count also throws, before the cast to int.
  if (!(count >= 1.0 && count <= kMaxCount))
    throw ArithmeticError(std::string("Overflow: the grid has too many cells along ") + axis + ".");
  return static_cast<int>(count);
}

TCoord Scale(const TCoord& point, double gridSpacing) {
  return {point.X / gridSpacing, point.Y / gridSpacing};
}

void Enlarge(const RunGeometry& geometry, const TCoord& scaled, int& nx, int& ny) {
  const CellIndex cell = geometry.CellOf(scaled);
  if (cell.IX >= nx) nx = cell.IX + 1;
  if (cell.IY >= ny) ny = cell.IY + 1;
}

}  // namespace

CellIndex RunGeometry::CellOf(const TCoord& scaled) const {
  return PointToCell(RelativeX(scaled.X), RelativeY(scaled.Y));
}

CellIndex PointToCell(double u, double v) {
  // Truncation, unlike floor, puts a slightly negative coordinate such as -0.3 in cell 0.
  return {static_cast<int>(std::trunc(u)), static_cast<int>(std::trunc(v))};
}

double PointDistance(double x1, double y1, double x2, double y2) {
  // Widened before subtracting, so the difference itself is taken in extended precision.
  const long double dx = static_cast<long double>(x1) - x2;
  const long double dy = static_cast<long double>(y1) - y2;
  return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

RunGeometry BuildRunGeometry(const Survey& survey, double gridSpacing) {
  RunGeometry g;
  g.GridSpacing = gridSpacing;
  g.XMin = survey.XMin;
  g.YMin = survey.YMin;
  g.SourceGrid.reserve(survey.SourceXY.size());
  for (const TCoord& p : survey.SourceXY) g.SourceGrid.push_back(Scale(p, gridSpacing));
  g.ReceiverGrid.reserve(survey.ReceiverXY.size());
  for (const TCoord& p : survey.ReceiverXY) g.ReceiverGrid.push_back(Scale(p, gridSpacing));
  g.TimeData = survey.TimeData;
  // Times shrink by the same factor as lengths, which keeps velocities in file units: with spacing
  // 10, 200 / 0.1 becomes 20 / 0.01, still 2000.
  for (std::size_t k = 0; k < g.TimeData.size() && k < survey.RawTime.size(); ++k)
    g.TimeData[k].Time = survey.RawTime[k] / gridSpacing;
  g.SourceReceiverPairs = survey.SourceReceiverPairs;

  g.GridXMin = survey.XMin / gridSpacing;
  g.GridYMin = survey.YMin / gridSpacing;
  g.GridXMax = survey.XMax / gridSpacing;
  g.GridYMax = survey.YMax / gridSpacing;
  g.GridNY = CellCount(g.GridYMin, g.GridYMax, "y");
  g.GridNX = CellCount(g.GridXMin, g.GridXMax, "x");

  // The count formula leaves at least half a cell beyond every point; the
  // check only guards against rounding so that no lookup leaves the grid.
  int nx = g.GridNX, ny = g.GridNY;
  for (const TCoord& p : g.SourceGrid) Enlarge(g, p, nx, ny);
  for (const TCoord& p : g.ReceiverGrid) Enlarge(g, p, nx, ny);
  g.GridNX = nx;
  g.GridNY = ny;
  // Multiplied as doubles because the int product could overflow before the test; passing it keeps
  // RunGeometry::CellCount() within int.
  if (static_cast<double>(nx) * ny > kMaxCount)
    throw ArithmeticError("Overflow: the grid has too many cells.");

  g.LayerCount = survey.LayerCount;
  g.SourceCount = static_cast<int>(g.SourceGrid.size());
  g.ReceiverCount = survey.ReceiverCount;
  g.ArrivalCount = static_cast<int>(g.TimeData.size());
  return g;
}

}  // namespace stratovel
