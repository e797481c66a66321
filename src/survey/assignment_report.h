#pragma once
// The layer assignment's report as text: one summary line, and a table
// with one line per shot side (tab-separated, a "#" header line first):
//
//   source  x  y  azimuth  picks  outliers  outcome  crossover1 [crossover2]
//   v1 v2 [v3]  n1 n2 [n3]  rms  own_crossover
//
// source counts from 1 in file order; x, y is the shot; azimuth (degrees
// counterclockwise from +x) is the centre of the side's sector; outcome is
// "fitted", "median" (took the survey's median crossovers), "flagged" (its
// own crossover own_crossover differed markedly from its neighbours', it
// took theirs) or "fixed" (set by the user); v<k> and n<k> are the apparent
// velocity and the number of picks of segment k ("-" for no velocity: fewer
// than two offsets, or a slope that is not positive); rms is the misfit of
// the picks about their segment lines. Distances, times and velocities are
// in the survey's units, numbers rounded to 4 significant digits.

#include <string>
#include <vector>

#include "survey/layer_assignment.h"
#include "survey/survey.h"

namespace stratovel {

// "Layers assigned: ..." with the counts of the report and the share of
// direct waves among the assigned layers, ended by LF.
std::string AssignmentSummaryLine(const LayerAssignmentReport& report,
                                  const std::vector<int>& layers);

std::string SideTable(const Survey& survey, const LayerAssignmentReport& report);

const char* OutcomeName(SideOutcome outcome);

}  // namespace stratovel
