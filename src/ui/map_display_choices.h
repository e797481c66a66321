#pragma once
// How the "Model" page draws its map, kept from one session to the next:
// whether unconstrained values are shown hatched, and whether the colour
// scale follows the data (2-98 % of the constrained values) or spans the
// user's own limits (file units of the quantity shown).

namespace stratovel {

struct MapDisplayChoices {
  bool ShowUnconstrained = false;
  bool AutoColourRange = true;
  double ColourMin = 0.0;
  double ColourMax = 1.0;
};

}  // namespace stratovel
