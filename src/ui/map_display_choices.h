#pragma once
// How the "Model" page draws its map, kept from one session to the next:
// whether unconstrained values are shown hatched, and for each quantity
// whether its colour scale follows the data (2-98 % of the constrained
// values) or spans the user's own limits (file units of that quantity).

#include <map>
#include <string>

namespace stratovel {

struct ColourLimits {
  double Min = 0.0;
  double Max = 1.0;
};

struct MapDisplayChoices {
  bool ShowUnconstrained = false;
  // The user's own colour limits by quantity name ("v1", "std_v1"); a
  // quantity not listed has the automatic scale.
  std::map<std::string, ColourLimits> ColourRanges;
};

}  // namespace stratovel
