#pragma once
// Automatic layer numbers for first-arrival picks.
//
// Around each shot the picks are split into azimuth sectors (Sectors equal
// sectors, one of them centred on the +x direction; a straight profile thus
// falls into two sectors, the two sides of the shot). In each sector the
// times are fitted against plan-view offset by Layers straight segments,
// each fitted by least squares on its own: the breakpoints are the ones with
// the smallest total squared misfit over all choices (every choice is
// tried), where each segment holds at least MinPicksPerSegment picks at
// two or more different offsets, no breakpoint separates equal offsets,
// and every segment's slowness is positive and smaller than that of the
// segment before it (apparent velocities increase outward). The picks of
// segment k get layer k + 1.
// A sector where no such choice exists (too few picks, or none meets the
// conditions) takes the survey's median crossover distances of the fitted
// sectors instead: a pick at an offset below the first crossover is layer 1,
// between the first and the second layer 2, and so on. A crossover of a
// fitted sector is where its two lines meet, kept between the last offset of
// the nearer segment and the first offset of the farther one.
// A pick at zero offset is a direct wave (layer 1) and takes no part in a
// fit. When no sector at all can be fitted, every pick keeps its layer.
// A large survey is shared out over the processor's cores by whole shots;
// the result does not depend on how.

#include <vector>

#include "survey/survey.h"

namespace stratovel {

struct LayerAssignmentOptions {
  int Layers = 2;              // 2 or 3
  int MinPicksPerSegment = 3;  // at least 2
  int Sectors = 8;             // at least 2
  // Runs of whole shots fitted concurrently, on at most one thread per core;
  // 0: one per core for a large survey, one for a small one. The result does
  // not depend on it.
  int Threads = 0;
};

struct LayerAssignmentReport {
  int FittedSectors = 0;
  int MedianSectors = 0;  // sectors that took the median crossovers
  int ZeroOffsetPicks = 0;
  std::vector<double> MedianCrossovers;  // Layers - 1 offsets; empty when nothing was fitted
};

// The new layer number of every arrival record, in record order.
std::vector<int> AssignLayers(const Survey& survey, const LayerAssignmentOptions& options,
                              LayerAssignmentReport* report = nullptr);

// The survey with the given layer of every record, derived again (layer
// count, pair list) as a load would.
Survey WithLayers(const Survey& survey, const std::vector<int>& layers);

}  // namespace stratovel
