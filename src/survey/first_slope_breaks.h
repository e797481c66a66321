#pragma once
// Where a shot side's times first change slope clearly, as an interpreter
// picks it: the default rule of the layer assignment.
//
// Walking outward from the shot, each possible break k (picks [a, k) before
// it, a = 0 for the first break) is tested with two least-squares lines: the
// near one through [a, k) and a far one through the next picks, as many as
// the near line has but at least MinPicks. The break is clear when
//   - the far line's apparent velocity is at least MinVelocityRatio times
//     the near line's (slopes positive), and
//   - the slopes differ by at least 3 standard errors, from the side's
//     picking noise (pick_outliers.h) and the spread of the offsets.
// The first clear break found fixes a window: from a to the end of twice
// that far line. Inside it the break is placed where two lines (each of
// MinPicks or more, keeping the velocity ratio) fit best. So a curved
// near-surface branch (velocity growing with depth) does not pull the
// break far out, as the best fit of two lines over the whole side does,
// and a near segment of two picks is enough where the change is clear.
// The first break's last direct wave lies no farther than
// MaxFirstBreakOffset. A third segment's break is found the same way from
// the first break on.
//
// Worked example: picks at 1, 2, ..., 10 m, t = x (1 km/s in m and ms) up
// to 3 m and t = 2 + x / 3 after (3 km/s). At k = 2 the near line has slope
// 1 and the far one (picks 3 and 4, 3 and 3.33 ms) 1/3: ratio 3, clear. The
// window spans picks 1..6; the best split in it is after 3 m (both lines
// exact), so picks at 1, 2, 3 m are direct waves.

#include <cstddef>
#include <limits>
#include <vector>

#include "survey/pick_series.h"

namespace stratovel {

struct BreakCriteria {
  std::size_t MinPicks = 2;       // per segment, at least 2
  double MinVelocityRatio = 1.3;  // of each segment to the one before, above 1
  // The farthest offset of a direct wave (file distance units).
  double MaxFirstBreakOffset = std::numeric_limits<double>::infinity();
};

// The first pick of each segment after the first (segments - 1 indices,
// rising), or empty when the side shows no clear break. segments is 2 or 3;
// noise is the picking noise of the side (time units, PickNoise).
std::vector<std::size_t> FirstSlopeBreaks(const PickSeries& series, int segments,
                                          const BreakCriteria& criteria, double noise);

}  // namespace stratovel
