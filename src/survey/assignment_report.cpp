/*
 * Formats a finished layer assignment as text for people and for table readers, computing nothing
 * beyond the share of direct waves. AssignmentSummaryLine condenses the report's counts into one
 * line, and SideTable writes a header and then a row per side, with OutcomeName supplying the
 * outcome word. The number of median crossovers fixes the table's columns, so the sides' own lists
 * must agree with it.
 */
#include "survey/assignment_report.h"

#include <algorithm>
#include <cstdio>

#include "common/format_real.h"

namespace stratovel {
namespace {

// Four significant digits, with an exponent for large values: 0.33333 gives 0.3333 and 123456
// gives 1.235e+05.
std::string Rounded(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

}  // namespace

const char* OutcomeName(SideOutcome outcome) {
  switch (outcome) {
    case SideOutcome::Fitted:
      return "fitted";
    case SideOutcome::Median:
      return "median";
    case SideOutcome::Neighbours:
      return "flagged";
    case SideOutcome::Fixed:
      return "fixed";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

std::string AssignmentSummaryLine(const LayerAssignmentReport& report,
                                  const std::vector<int>& layers) {
  // Layer numbers start at 1, which stands for the direct wave.
  const auto direct = std::count(layers.begin(), layers.end(), 1);
  // An empty list counts as 0 %, avoiding 0/0; one direct pick among three gives 33.33 after
  // rounding.
  const double percent =
      layers.empty() ? 0 : 100.0 * static_cast<double>(direct) / static_cast<double>(layers.size());
  std::string line = "Layers assigned: " + std::to_string(report.FittedSectors) +
                     " shot sides fitted, " + std::to_string(report.FlaggedSectors) +
                     " flagged (took their neighbours' crossover), " +
                     std::to_string(report.FixedSectors) + " fixed, " +
                     std::to_string(report.MedianSectors) + " took the median crossover distance";
  for (double crossover : report.MedianCrossovers) line += ' ' + FormatReal(crossover);
  line += ", " + std::to_string(report.ZeroOffsetPicks) +
          " picks at zero offset kept as direct waves, " + std::to_string(report.OutlierPicks) +
          " outlier picks set aside, " + std::to_string(report.ReciprocalChanges) + " of " +
          std::to_string(report.ReciprocalPairs) + " reciprocal pairs made equal; " +
          Rounded(percent) + " % direct waves\n";
  return line;
}

std::string SideTable(const Survey& survey, const LayerAssignmentReport& report) {
  // Crossovers separate segments, so there is one segment more: two medians give crossover1 and
  // crossover2, v1 to v3 and n1 to n3.
  const std::size_t segments = report.MedianCrossovers.size() + 1;
  std::string text = "# source\tx\ty\tazimuth\tpicks\toutliers\toutcome";
  for (std::size_t k = 1; k < segments; ++k) text += "\tcrossover" + std::to_string(k);
  for (std::size_t k = 1; k <= segments; ++k) text += "\tv" + std::to_string(k);
  for (std::size_t k = 1; k <= segments; ++k) text += "\tn" + std::to_string(k);
  text += "\trms\town_crossover\n";
  for (const SideReport& side : report.Sides) {
    // Source is an index from 0 here and is printed one higher.
    const TCoord shot = survey.SourceXY[static_cast<std::size_t>(side.Source)];
    text += std::to_string(side.Source + 1) + '\t' + FormatReal(shot.X) + '\t' +
            FormatReal(shot.Y) + '\t' + Rounded(side.Azimuth) + '\t' + std::to_string(side.Picks) +
            '\t' + std::to_string(side.Outliers) + '\t' + OutcomeName(side.Outcome);
    // These three loops follow the side's own lists, not the header's count; a list of another
    // length would shift every later cell of the row.
    for (double crossover : side.Crossovers) text += '\t' + Rounded(crossover);
    // The dash keeps the cell filled, so the columns after it stay in place.
    for (double velocity : side.Velocities) text += '\t' + (velocity > 0 ? Rounded(velocity) : "-");
    for (int picks : side.SegmentPicks) text += '\t' + std::to_string(picks);
    text += '\t' + Rounded(side.Misfit) + '\t' +
            (side.OwnCrossover > 0 ? Rounded(side.OwnCrossover) : "-") + '\n';
  }
  return text;
}

}  // namespace stratovel
