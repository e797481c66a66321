#include "batch/batch_picks.h"

#include <filesystem>
#include <system_error>

#include "common/errors.h"
#include "common/format_real.h"
#include "survey/layer_assignment.h"
#include "survey/travel_time_reader.h"
#include "survey/travel_time_writer.h"

namespace stratovel {

Survey LoadBatchSurvey(const BatchOptions& options) {
  if (!IsSgtPath(options.SurveyPath)) return ReadTravelTimeFile(options.SurveyPath);
  SgtOptions sgt;
  sgt.FileTimeUnit = options.SgtTimeUnit;
  return ReadSgtFile(options.SurveyPath, sgt);
}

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

  std::error_code error;
  if (std::filesystem::equivalent(options.WritePicksPath, options.SurveyPath, error))
    throw InputOutputError("The picks are not written over the survey file \"" +
                           options.SurveyPath + "\"");
  if (IsSgtPath(options.WritePicksPath)) {
    SgtOptions sgt;
    sgt.FileTimeUnit = options.SgtTimeUnit;
    WriteSgtFile(options.WritePicksPath, survey, sgt);
  } else {
    WriteTravelTimeFile(options.WritePicksPath, survey);
  }
  err << "Picks written to " << options.WritePicksPath << '\n';
  return true;
}

}  // namespace stratovel
