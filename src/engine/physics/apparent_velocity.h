#pragma once
// Survey-wide apparent velocities of the refracted layers, the start of the
// deeper layers' velocities for the physical layer equations: a refractor's
// head wave arrives at t = delay(shot) + delay(receiver) + offset / v, so the
// slope of time against offset common to all arrivals assigned to a layer,
// with a time term for every shot and every receiver, is 1 / v. Where the
// picks leave that slope undefined (each receiver with one pick of the
// layer), the slope with one intercept per shot takes its place. Offsets and
// times in file units; velocities in file velocity units (m and ms give
// km/s).

#include <vector>

#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

// Fewest arrivals of a layer whose slope is used; the offsets must also
// differ within at least one shot.
constexpr int MinPicksForApparentVelocity = 3;

// One velocity per velocity plane 0..LayerCount-1; plane p holds the
// apparent velocity of the arrivals with layer number p + 1 (plane 0, the
// direct waves, is estimated per cell elsewhere and given here only for
// completeness). A plane with too few arrivals, a slope that is not positive
// or a velocity outside [MinVelocity, MaxVelocity] gets VelocityPrior.
std::vector<double> ApparentLayerVelocities(const Survey& survey, const Settings& settings);

}  // namespace stratovel
