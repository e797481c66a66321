#pragma once
// The least-squares rule for cutting a shot side's picks into straight
// segments (the rule of earlier versions, kept as an option): of every cut
// into `segments` runs of at least minPicks picks, with no cut between equal
// offsets and slopes positive and falling outward (apparent velocities
// increasing), and the last pick before the first break no farther out
// than maxFirstOffset, the one of smallest total squared misfit; among
// equal misfits the one with the nearest breaks.
//
// On times that curve (velocity growing with depth) the best fit of two
// lines puts the break far from the shot, where no interpreter would: see
// first_slope_breaks.h for the rule that looks for the first clear break.

#include <cstddef>
#include <vector>

#include "survey/pick_series.h"

namespace stratovel {

// Work arrays kept from side to side.
struct BestFitWork {
  std::vector<FittedLine> head, tail;   // lines through picks [0, k) and [k, m)
  std::vector<double> lastMisfit;       // +inf where no last segment can start
  std::vector<double> lastMisfitSoFar;  // running minimum of lastMisfit
};

// The first pick of each segment after the first (segments - 1 indices,
// rising), or empty when no cut keeps the rules. segments is 2 or 3.
std::vector<std::size_t> BestFitBreaks(const PickSeries& series, int segments, std::size_t minPicks,
                                       double maxFirstOffset, BestFitWork& work);

}  // namespace stratovel
