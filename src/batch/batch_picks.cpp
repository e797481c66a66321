#include "batch/batch_picks.h"

#include "common/errors.h"
#include "common/format_real.h"
#include "common/output_file.h"
#include "session/survey_file.h"
#include "survey/layer_assignment.h"

namespace stratovel {

bool PreparePicks(Survey& survey, const BatchOptions& options, std::ostream& err,
                  const std::vector<SgtColumn>& sgtColumns) {
  if (options.AssignLayerCount > 0) {
    LayerAssignmentOptions assignment;
    assignment.Layers = options.AssignLayerCount;
    LayerAssignmentReport report;
    const std::vector<int> layers = AssignLayers(survey, assignment, &report);
    if (report.FittedSectors == 0)
      throw InputOutputError("No shot side has picks that " +
                             std::to_string(options.AssignLayerCount) +
                             " straight segments with velocities increasing outward fit");
    survey = WithLayers(survey, layers);
    err << "Layers assigned: " << report.FittedSectors << " shot sides fitted, "
        << report.MedianSectors << " took the median crossover distance";
    for (double crossover : report.MedianCrossovers) err << ' ' << FormatReal(crossover);
    err << ", " << report.ZeroOffsetPicks << " picks at zero offset kept as direct waves\n";
  }
  if (options.WritePicksPath.empty()) return false;

  if (IsProtectedFile(options.WritePicksPath))
    throw InputOutputError("The picks are not written over the survey file \"" +
                           options.SurveyPath + "\"");
  WriteSurveyFile(options.WritePicksPath, survey, {options.SgtTimeUnit}, sgtColumns);
  err << "Picks written to " << options.WritePicksPath << '\n';
  return true;
}

}  // namespace stratovel
