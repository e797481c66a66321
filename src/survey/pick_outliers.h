#pragma once
// The picking noise of a shot side and the picks that fit none of their
// neighbours (a mis-pick, a noisy trace), found before any segment is
// fitted so that one bad pick cannot make or move a break.

#include <cstdint>
#include <vector>

#include "survey/pick_series.h"

namespace stratovel {

// A robust standard deviation of the picking error (time units): the median
// absolute deviation of each inner pick from the straight line through its
// two neighbours, scaled to a standard deviation of the picks themselves. A
// slope break adds to one deviation only, so the median ignores it. At least
// 1e-9 of the largest time (noise-free data); 0 for fewer than 3 picks.
double PickNoise(const PickSeries& series);

// 1 for each pick (in series order) that is a spike: an inner pick whose
// deviation from the line through its two neighbours is opposite to, and
// larger than, that of each inner neighbour (a slope break bends two
// neighbouring picks the same way), and that lies farther than
// max(5 noise, 3 % of its own time) from every straight line through two
// of its nearest neighbours: (p-2, p-1), (p-1, p+1), (p+1, p+2), and for
// the second pick the line from the shot (offset 0, time 0) through the
// first. A pick at a slope break lies on the line of one side, so it is not
// taken for an outlier. The first and last picks are never flagged (nothing
// tells them from a break), nor any on sides of fewer than 5 picks, nor any
// when more than a quarter would be (then the side is too scattered to
// tell).
std::vector<std::uint8_t> OutlierPicks(const PickSeries& series, double noise);

}  // namespace stratovel
