#pragma once
// Picks read back onto the shot records they were made on (a .sgt file
// saved by this program, or a person's picks of the same line), so that
// picking can go on another day.
//
// Each pick of the survey goes to the trace whose source and receiver (plan
// view, x and y) both lie within the tolerance of its own, the nearest such
// trace where several do; a trace takes one pick, so a repeated shot at the
// same place takes the second pick of a pair. The tolerance is a tenth of
// the smallest distance between two receivers of one record (0.5 m for
// geophones 5 m apart): positions written to a file and read back, or
// rounded to centimetres by another program, still match, neighbours never.
// A pick keeps its time, its uncertainty (the survey's TimeDeviation; where
// none is given or it is 0, defaultUncertaintyMs) and its origin.

#include <cstddef>
#include <vector>

#include "records/pick_table.h"
#include "records/shot_record.h"

namespace stratovel {

struct MatchedPicks {
  // Beside the gathers, one entry per trace; only traces that took a pick
  // hold one.
  std::vector<GatherPicks> Picks;
  std::size_t Matched = 0;
  // Arrival records of the survey that found no trace, in record order.
  std::vector<std::size_t> Unmatched;
  double Tolerance = 0.0;  // file distance units
};

// The tolerance above; 1e-3 where no record has two receivers apart.
double PositionTolerance(const std::vector<ShotGather>& gathers);

MatchedPicks MatchPicks(const PickSurvey& picks, const std::vector<ShotGather>& gathers,
                        double defaultUncertaintyMs);

}  // namespace stratovel
