#pragma once
// The checks that tie shot sides together after each was cut on its own:
// crossovers that differ markedly from those of the same side of nearby
// shots, and reciprocal pairs of picks.

#include <cstddef>
#include <utility>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

// One shot side as the neighbour check sees it.
struct SideCrossovers {
  TCoord Shot;
  int Sector = 0;
  std::vector<double> Crossovers;  // empty: the side gives no crossover to compare
  double Spacing = 0;              // median distance between its neighbouring picks
};

// The crossovers of the same sector of a side's nearest other shots.
struct Neighbourhood {
  std::vector<std::vector<double>> Others;  // nearest first; empty when fewer than two
  std::vector<double> Medians;              // per crossover, over Others
};

// For each side (with crossovers or not), the sides of the same sector of
// the `neighbours` nearest other shots that give crossovers (by plan
// distance of the shots; equal distances in side order). All sides giving
// crossovers must give the same number of them.
std::vector<Neighbourhood> NeighbourCrossovers(const std::vector<SideCrossovers>& sides,
                                               int neighbours);

// Whether a side's crossover differs markedly from each of its neighbours'
// (at least two): for some crossover c, every neighbour's n is more than
// `ratio` times larger or smaller, and |c - n| exceeds two of the side's
// pick spacings (so that a break near the shot is not flagged for a
// geophone's difference). Comparing with each neighbour rather than with
// their median lets crossovers follow a trend along the line (a dipping
// refractor).
bool DiffersMarkedly(const SideCrossovers& side, const std::vector<std::vector<double>>& others,
                     double ratio);

// The reciprocal pairs of records (a < b): record a of shot A at a receiver
// within `tolerance` of shot B, record b of shot B within `tolerance` of
// shot A, each the nearest such record of its shot (the first in record
// order of equally near ones). One pair per pair of shots; tolerance 0
// pairs only exact positions. Shots in a cell of the tolerance's size that
// holds more than 64 of them pair with nothing (the search stays linear).
std::vector<std::pair<std::size_t, std::size_t>> ReciprocalRecordPairs(const Survey& survey,
                                                                       double tolerance);

}  // namespace stratovel
