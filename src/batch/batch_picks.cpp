#include "batch/batch_picks.h"

#include "common/errors.h"
#include "common/format_real.h"
#include "common/output_file.h"
#include "session/survey_file.h"
#include "survey/layer_assignment.h"

namespace stratovel {

bool PreparePicks(Survey& survey, const BatchOptions& options, std::ostream& err) {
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

  const std::string kind = ProtectedFileKind(options.WritePicksPath);
  if (!kind.empty())
    throw InputOutputError("The picks are not written over the " + kind + " \"" +
                           options.WritePicksPath + "\"");
  WriteSurveyFile(options.WritePicksPath, survey, {options.SgtTimeUnit});
  err << "Picks written to " << options.WritePicksPath << '\n';
  return true;
}

}  // namespace stratovel
