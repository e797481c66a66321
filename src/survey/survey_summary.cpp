/*
 * Builds plain text from a survey whose counts and extents are already derived; only the arrivals
 * per layer and the elevation range are worked out here. The survey and report are only read, and
 * the warnings close the summary, indented, while the other function gives them bare.
 */
#include "survey/survey_summary.h"

#include <algorithm>
#include <map>

#include "common/format_real.h"
#include "survey/vocabulary.h"

namespace stratovel {

std::string WarningLines(const LoadReport& report) {
  std::string lines;
  for (const LoadWarning& warning : report.Warnings) lines += warning.Text + "\n";
  return lines;
}

std::string SurveySummary(const Survey& survey, const LoadReport& report) {
  // Keyed by the whole part of the layer number, so a pick read as 1.5 counts under 1. The map
  // keeps layers ascending and holds no layer without arrivals.
  std::map<int, int> arrivalsPerLayer;
  for (const TTimeRecord& record : survey.TimeData) ++arrivalsPerLayer[record.Layer];
  std::string layers;
  // Each entry opens with its line break instead of ending with one, so the list hangs below the
  // layer count and the break added after it ends the last entry.
  for (const auto& [layer, count] : arrivalsPerLayer)
    layers += "\n    " + LayerName(layer) + ": " + std::to_string(count) + " arrivals";

  std::string text =
      "Survey " + survey.InputPath + "\n" +
      "  sources:            " + std::to_string(survey.SourceCount) + "\n" +
      "  arrivals:           " + std::to_string(survey.ArrivalCount) + "\n" +
      "  distinct receivers: " + std::to_string(survey.ReceiverCount) + "\n" +
      "  layers:             " + std::to_string(survey.LayerCount) + layers + "\n" +
      "  x range:            " + FormatReal(survey.XMin) + " .. " + FormatReal(survey.XMax) + "\n" +
      "  y range:            " + FormatReal(survey.YMin) + " .. " + FormatReal(survey.YMax) + "\n" +
      "  sources on receivers: " + std::to_string(survey.SourceReceiverPairs.size()) + "\n";
  if (survey.HasElevations()) {
    // Both bounds start from a real elevation, since starting from 0 would stretch a site lying
    // between 200 and 250 down to 0.
    double low = survey.SourceZ.empty() ? 0.0 : survey.SourceZ.front(), high = low;
    for (const auto* heights : {&survey.SourceZ, &survey.ReceiverZ})
      for (double z : *heights) {
        low = std::min(low, z);
        high = std::max(high, z);
      }
    text += "  elevation range:    " + FormatReal(low) + " .. " + FormatReal(high) +
            (survey.ElevationPoints.empty()
                 ? std::string(" (from the survey file)")
                 : " (from " + std::to_string(survey.ElevationPoints.size()) +
                       " points of an elevation file)") +
            "\n";
  }
  if (report.Warnings.empty()) return text + "  warnings:           none\n";
  text += "  warnings:\n";
  for (const LoadWarning& warning : report.Warnings) text += "    " + warning.Text + "\n";
  return text;
}

}  // namespace stratovel
