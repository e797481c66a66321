#pragma once
// The linearised system G·m = d of one iteration, stored by equation
// (compressed rows). Unknown layout, j = 0..nL-2 a layer plane:
//   thickness of plane j under source s         NS*j + s
//   thickness of plane j under receiver r       NS*(nL-1) + NR*j + r
//   slowness of plane j+1 in cell c             (nL-1)*(NS+NR) + NC*j + c
// where sources tied to receivers have no thicknesses of their own and NS
// counts the untied ones (engine/physics/unknown_layout.h owns the mapping).
// Equation order: arrivals (file order), source-receiver pairs, known
// velocities, known depths. Lengths and times are in grid units.

#include <cstdint>
#include <vector>

namespace stratovel {

struct SparseSystem {
  int UnknownCount = 0;    // P
  int EquationCount = 0;   // N
  int ThicknessCount = 0;  // H = (nL-1)*(NS+NR), the first unknowns (NS: untied sources)
  int ArrivalCount = 0;    // NA, the first equations
  int SourceCount = 0;     // sources of the survey, tied ones included
  int ReceiverCount = 0;   // NR
  int LayerCount = 0;      // nL

  // Equation i holds the entries RowStart[i] .. RowStart[i+1]-1 of Column and
  // Value, in ascending unknown order, each unknown at most once. A delay
  // coefficient keeps its place when it is 0 (so that later iterations can
  // update it in place); every other entry is non-zero.
  std::vector<std::int64_t> RowStart{0};
  std::vector<std::int32_t> Column;
  std::vector<double> Value;

  std::vector<double> Data;  // d, one per equation

  // The data deviation of each equation (grid units) where it has one of its
  // own: an arrival's pick uncertainty, a known depth's deviation. 0, or an
  // empty list for all of them, means Settings::TimeUncertainty
  // (equation_weights.h turns them into weights).
  std::vector<double> Deviation;
  // The last equations are a-priori information (known depths), not data:
  // they weigh in the solution but not in the misfit.
  int PriorEquationCount = 0;

  // The builder whose fixed layout the entries follow (0: none).
  std::uint64_t LayoutId = 0;

  // True when equation i has a non-zero coefficient.
  bool HasCoefficient(int i) const;

  // G·m for every equation.
  std::vector<double> Multiply(const std::vector<double>& m) const;
};

}  // namespace stratovel
