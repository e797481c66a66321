#pragma once
// Which sources share the thicknesses of a receiver. A source whose nearest
// receiver lies within the tie distance (plan view, file units, distance <=
// tieDistance) is tied to it; of receivers at equal distance the lower
// receiver number wins. Ties never chain: only sources are tied, and only to
// receivers, so a receiver's unknowns stay its own.
//
// Example: receivers 0 at (0, 0) and 1 at (2, 0), tie distance 1.5: a source
// at (1, 0) is tied to receiver 0 (both 1 away), one at (2.5, 0) to
// receiver 1, one at (5, 0) to none.

#include <vector>

#include "survey/survey.h"

namespace stratovel {

// One entry per source: the receiver number it is tied to, or -1. Empty when
// tieDistance is not above 0 (no source is tied).
std::vector<int> TieSourcesToReceivers(const std::vector<TCoord>& sources,
                                       const std::vector<TCoord>& receivers, double tieDistance);

}  // namespace stratovel
