#pragma once
// Two checks of first-break picks that need no second set of picks to
// compare them with. A person's picks can be checked the same way, so the
// figures also say how far a person's picks can serve as the measure of an
// automatic picker.
//
// Phase between neighbours. Two neighbouring picked traces on one side of a
// shot (next to each other by offset) that record the same wave should be
// picked on the same phase of it. Their lag is the shift of the second
// trace's window that best matches the first's, both windows running from
// kLagWindowBeforeMs before to kLagWindowAfterMs after the pick (mean
// removed), the shift sought within kLagSearchMs either way: 0 where both
// picks lie on the same phase, -1 ms where the second pick lies 1 ms later
// on the wave than the first. A pair counts as alike (and its lag is kept)
// where the best normalised correlation reaches kLagAlikeCorrelation; other
// pairs record different waves and say nothing about phase.
//
// Reciprocity. The time from a shot at A to a receiver at B equals the
// time from a shot at B to a receiver at A. For every two shots each of
// whose positions lies inside the other's spread, the time at the other
// shot is read from the two receivers around it (plan view: the shot within
// a quarter of their distance of the straight line between them, and
// neither receiver farther from it than the spread's receiver spacing, the
// median distance from each receiver to its nearest neighbour), linearly
// between them. Worked example: shot A at x = 0 with receivers at 7.5 m
// (20 ms) and 12.5 m (30 ms) gives 25 ms at x = 10; shot B at x = 10 with
// receivers at -2.5 m (24 ms) and 2.5 m (28 ms) gives 26 ms at x = 0; their
// reciprocal difference is 25 - 26 = -1 ms.
//
// Times in milliseconds, positions in the file's distance unit.

#include <cstddef>
#include <string>
#include <vector>

#include "records/pick_table.h"
#include "records/shot_record.h"

namespace stratovel {

constexpr double kLagWindowBeforeMs = 2.0;
constexpr double kLagWindowAfterMs = 6.0;
constexpr double kLagSearchMs = 3.0;
constexpr double kLagAlikeCorrelation = 0.8;

// The lags of one set of picks: those of the alike pairs, and how many
// neighbouring picked pairs there were.
struct NeighbourLags {
  std::vector<double> AlikeLagsMs;
  std::size_t Pairs = 0;
};

// Adds the neighbouring pairs of one gather. picks has one entry per trace
// of gather; a pair whose windows do not fit in the traces, or whose sample
// intervals differ, counts as a pair but not as alike.
void AddNeighbourLags(const ShotGather& gather, const GatherPicks& picks, NeighbourLags& lags);

struct ReciprocalPair {
  RecordPosition First, Second;  // the two shots, in order of first pick
  double DifferenceMs = 0.0;     // time First -> Second minus time Second -> First
};

// Shots are told apart by their positions (SamePosition of shot_record.h, as in
// SurveyFromPicks).
std::vector<ReciprocalPair> ReciprocalPairs(const std::vector<PickedTrace>& picks);

// The checks as lines for a log:
//   "Neighbour phase: 167 of 190 neighbouring pairs alike, median |lag| 0.50 ms, 22 % over 1 ms"
//   "Reciprocal times: 5 shot pairs, rms difference 1.01 ms, largest 1.62 ms (shots at 27.5,
//   0 and 57.5, 0)"
// or, where a check had nothing to measure, a line that says so.
std::vector<std::string> PickCheckLines(const NeighbourLags& lags,
                                        const std::vector<ReciprocalPair>& reciprocal);

}  // namespace stratovel
