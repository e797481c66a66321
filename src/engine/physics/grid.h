#pragma once
// The plan-view grid of a run and the survey scaled to grid units.
//
// Grid units: every horizontal coordinate and every arrival time is divided
// by the grid spacing (velocities are unchanged). Grid-relative coordinates
// of a scaled point (xg, yg) are u = xg - GridXMin, v = yg - GridYMin; cell
// (ix, iy) covers ix <= u < ix + 1, iy <= v < iy + 1.
//
// Two orders of cells, each with one owner: the model's grids and the result
// tables go by x, then y within (Grid3::PlanIndex, survey/model.h); the
// unknowns of the delay-time problem and the ray segments number their cells
// by rows of x, one row after the other by y (CellNumber below). The solver
// script's exchange files carry the latter as their column order, which is
// why it stays.

#include <vector>

#include "survey/survey.h"

namespace stratovel {

struct CellIndex {
  int IX = 0;
  int IY = 0;
};

// The number of cell (ix, iy) among a grid's cells: GridNX·iy + ix. In
// doubles so that a ray tracer may number a point off the grid and reject it
// by the number's range.
inline double CellNumber(double gridNX, double ix, double iy) {
  return gridNX * iy + ix;
}

struct RunGeometry {
  double GridSpacing = 1.0;          // file units per cell
  double XMin = 0.0, YMin = 0.0;     // file units, the survey's lower bounding corner
  std::vector<TCoord> SourceGrid;    // SourceXY / GridSpacing
  std::vector<TCoord> ReceiverGrid;  // ReceiverXY / GridSpacing, one per arrival record
  TTimeData TimeData;                // the survey's records with Time = RawTime / GridSpacing
  TOdpGf SourceReceiverPairs;
  // Per source the receiver whose thicknesses it shares, or -1; empty: no
  // ties (station_ties.h). BuildRunGeometry leaves it empty.
  std::vector<int> SourceTies;
  // The survey's known depths in grid units (position, depth and deviation,
  // the deviation never 0). BuildRunGeometry leaves it empty.
  std::vector<KnownDepth> KnownDepths;
  // Per arrival the deviation of its time in grid units (0: the common
  // TimeUncertainty), when the run weighs picks by their uncertainties;
  // empty otherwise. BuildRunGeometry leaves it empty.
  std::vector<double> TimeDeviation;
  double GridXMin = 0.0, GridYMin = 0.0, GridXMax = 0.0, GridYMax = 0.0;  // grid units
  int GridNX = 0, GridNY = 0;
  int LayerCount = 0, SourceCount = 0, ReceiverCount = 0, ArrivalCount = 0;

  int CellCount() const { return GridNX * GridNY; }
  // The cell's number among the unknowns' cells (CellNumber above).
  int CellNumberOf(int ix, int iy) const { return GridNX * iy + ix; }
  int CellNumberOf(const CellIndex& cell) const { return CellNumberOf(cell.IX, cell.IY); }
  // Grid-relative coordinates of a scaled point.
  double RelativeX(double xg) const { return xg - GridXMin; }
  double RelativeY(double yg) const { return yg - GridYMin; }
  // Cell of a scaled survey point (always inside the grid for the survey's
  // own sources and receivers).
  CellIndex CellOf(const TCoord& scaled) const;
};

// Scales the survey and lays the grid over it:
//   GridNX = Round(GridXMax) - floor(GridXMin) + 1 (Round: ties to even),
//   likewise GridNY; should a source or receiver still fall past the last
//   column (row), the grid is enlarged to hold it.
// gridSpacing > 0. Throws ArithmeticError when the grid would have more cells
// than a 32-bit index can number.
RunGeometry BuildRunGeometry(const Survey& survey, double gridSpacing);

// Point to cell by truncation toward zero of grid-relative (u, v).
CellIndex PointToCell(double u, double v);

// Euclidean distance, computed in extended precision and rounded to double.
double PointDistance(double x1, double y1, double x2, double y2);

}  // namespace stratovel
