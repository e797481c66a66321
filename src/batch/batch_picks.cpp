/*
 * Settles the survey's picks before a run: layers are renumbered first, so that a file written
 * afterwards holds the new numbers.
 */
#include "batch/batch_picks.h"

#include "common/errors.h"
#include "common/output_file.h"
#include "session/survey_file.h"
#include "survey/assignment_report.h"
#include "survey/layer_assignment.h"

namespace stratovel {

bool PreparePicks(Survey& survey, const BatchOptions& options, std::ostream& out, std::ostream& err,
                  const std::vector<SgtColumn>& sgtColumns) {
  if (options.AssignLayerCount > 0) {
    // A copy, as options is const; its Layers comes from --assign-layers, whatever the assignment
    // options hold.
    LayerAssignmentOptions assignment = options.Assignment;
    assignment.Layers = options.AssignLayerCount;
    LayerAssignmentReport report;
    const std::vector<int> layers = AssignLayers(survey, assignment, &report);
    // Tested before survey is replaced, so on this error the caller's survey keeps its old layers.
    if (report.MedianCrossovers.empty())
      throw InputOutputError("No shot side has picks that " +
                             std::to_string(options.AssignLayerCount) +
                             " straight segments with velocities increasing outward fit");
    survey = WithLayers(survey, layers);  // the same shots
    err << AssignmentSummaryLine(report, layers);
    if (options.SummaryOnly || !options.WritePicksPath.empty()) out << SideTable(survey, report);
  }
  if (options.WritePicksPath.empty()) return false;

  // An empty kind means the path is not protected; otherwise the text names the sort of file for
  // the message.
  const std::string kind = ProtectedFileKind(options.WritePicksPath);
  if (!kind.empty())
    throw InputOutputError("The picks are not written over the " + kind + " \"" +
                           options.WritePicksPath + "\"");
  WriteSurveyFile(options.WritePicksPath, survey, {options.SgtTimeUnit}, sgtColumns);
  err << "Picks written to " << options.WritePicksPath << '\n';
  return true;
}

}  // namespace stratovel
