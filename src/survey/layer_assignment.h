#pragma once
// Automatic layer numbers for first-arrival picks.
//
// Around each shot the picks are split into azimuth sectors, the shot's
// sides (Sectors equal sectors, one of them centred on the +x direction; a
// straight profile thus falls into two sectors, the two sides of the shot).
// Each side is cut into Layers segments of times against plan-view offset,
// by one of two rules:
//   - FirstBreak (the default): bad picks are set aside first
//     (pick_outliers.h), then the first clear change of slope outward from
//     the shot is taken (first_slope_breaks.h), with MinPicksPerSegment,
//     MinVelocityRatio and MaxDirectOffset as its criteria;
//   - BestFit: the cut of least total squared misfit (best_fit_breaks.h),
//     the rule of earlier versions, with MinPicksPerSegment and
//     MaxDirectOffset.
// A side's crossover is where the lines of two segments meet, kept between
// the last offset of the nearer segment and the first of the farther one;
// a pick nearer than the first crossover is layer 1, between the first and
// the second layer 2, and so on. A side that cannot be cut (too few picks,
// no break that keeps the rules) takes the median crossovers of the same
// side of its Neighbours nearest shots (FirstBreak, where at least two of
// them were cut), else the survey's median crossovers.
// Then, for the FirstBreak rule:
//   - a side whose crossover differs from that of the same side of each of
//     its nearest shots by more than NeighbourRatio times (and by more than
//     two of its own pick spacings) is flagged and takes their median;
//   - the two picks of a reciprocal pair (shot A recorded near shot B's
//     position and B near A's, within half the median pick spacing) get
//     one layer: that of the pick lying farther, relative to its side's
//     crossover, from the crossover.
// A side named in Fixed keeps the crossovers given there, whatever the
// rules say (the user locked or placed them); a reciprocal pair with one
// pick on a fixed side takes that pick's layer.
// A pick at zero offset is a direct wave and takes no part in a fit. When
// no side at all can be cut and none is fixed, every pick keeps its layer.
// A large survey is shared out over the processor's cores by whole shots;
// the result does not depend on how.
//
// Units: offsets and crossovers in file distance units, times in file time
// units, apparent velocities in distance per time (km/s for m and ms).

#include <limits>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

enum class BreakRule { FirstBreak, BestFit };

// A shot side whose crossovers the user set.
struct FixedSide {
  int Source = 0;
  int Sector = 0;
  std::vector<double> Crossovers;  // Layers - 1 offsets, rising
};

struct LayerAssignmentOptions {
  int Layers = 2;  // 2 or 3
  BreakRule Rule = BreakRule::FirstBreak;
  // At least 2; 0 takes the rule's own: 2 for FirstBreak, 3 for BestFit.
  int MinPicksPerSegment = 0;
  // FirstBreak: the least ratio of a segment's apparent velocity to the one
  // before it (above 1).
  double MinVelocityRatio = 1.3;
  // Both rules: the farthest offset of a direct wave a cut may give.
  double MaxDirectOffset = std::numeric_limits<double>::infinity();
  // FirstBreak: flag a side whose crossover differs from each of its
  // neighbours' by more than this factor (0: no check); the neighbours are
  // the same sides of the Neighbours nearest shots.
  double NeighbourRatio = 2.0;
  int Neighbours = 4;
  bool ReciprocalPairs = true;  // FirstBreak: one layer for both picks of a pair
  int Sectors = 8;              // at least 2
  std::vector<FixedSide> Fixed;
  // Runs of whole shots fitted concurrently, on at most one thread per core;
  // 0: one per core for a large survey, one for a small one. The result does
  // not depend on it.
  int Threads = 0;

  int MinPicks() const;
};

enum class SideOutcome {
  Fitted,      // cut by the rule
  Median,      // could not be cut: took its neighbours' (or the survey's) median crossovers
  Neighbours,  // cut, but flagged: took its neighbours' median crossovers
  Fixed,       // the user's crossovers
};

// What became of one shot side (every side holding a pick at non-zero offset).
struct SideReport {
  int Source = 0;
  int Sector = 0;
  double Azimuth = 0;  // degrees counterclockwise from +x of the sector's centre
  int Picks = 0;       // at non-zero offset
  int Outliers = 0;    // set aside before fitting (still numbered by offset)
  SideOutcome Outcome = SideOutcome::Fitted;
  bool Flagged = false;  // its own crossover differed markedly from its neighbours'
  // The crossover the rule found, before a flag replaced it (0 if none).
  double OwnCrossover = 0;
  std::vector<double> Crossovers;  // Layers - 1, the ones used
  // Per segment, from least squares over its picks (outliers left out):
  std::vector<int> SegmentPicks;
  std::vector<double> Velocities;              // apparent, 1 / slope; 0 where not defined
  std::vector<double> Intercepts;              // time at offset 0 of the segment's line
  std::vector<double> SegmentFrom, SegmentTo;  // offsets of its first and last pick
  double Misfit = 0;                           // RMS residual about the segment lines (time units)
};

struct LayerAssignmentReport {
  int FittedSectors = 0;
  int MedianSectors = 0;  // sides that took the median crossovers
  int FlaggedSectors = 0;
  int FixedSectors = 0;
  int ZeroOffsetPicks = 0;
  int OutlierPicks = 0;
  int ReciprocalPairs = 0;
  int ReciprocalChanges = 0;             // picks whose layer the pair rule changed
  std::vector<double> MedianCrossovers;  // Layers - 1 offsets; empty when nothing was fitted
  std::vector<SideReport> Sides;         // by source, then sector
};

// The new layer number of every arrival record, in record order.
std::vector<int> AssignLayers(const Survey& survey, const LayerAssignmentOptions& options,
                              LayerAssignmentReport* report = nullptr);

// The sector (shot side) of a receiver at (dx, dy) from its shot.
int SectorOf(double dx, double dy, int sectors);

// The layer of a pick at `offset` on a side with these crossovers (rising):
// 1 nearer than the first, 2 from the first on, and so on.
int LayerAtOffset(const std::vector<double>& crossovers, double offset);

// The records of one shot side (sector of `sectors`), at non-zero offset,
// in record order.
std::vector<std::size_t> RecordsOfSide(const Survey& survey, int source, int sector, int sectors);

// The report of one side numbered by the given crossovers (Outcome Fixed,
// no outliers): its segments' least-squares lines over the given records.
SideReport DescribeSide(const Survey& survey, int source, int sector, int sectors,
                        const std::vector<std::size_t>& records,
                        const std::vector<double>& crossovers);

// The survey with the given layer of every record, derived again (layer
// count, pair list) as a load would.
Survey WithLayers(const Survey& survey, const std::vector<int>& layers);

}  // namespace stratovel
