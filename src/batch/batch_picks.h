#pragma once
// The batch tool's handling of picks before a run: numbering the layers
// anew and writing the picks.

#include <ostream>
#include <vector>

#include "batch/batch_options.h"
#include "survey/sgt_file.h"
#include "survey/survey.h"

namespace stratovel {

// Applies --assign-layers (its summary line on err; with --summary or
// --write-picks also the table of shot sides, assignment_report.h, on out)
// and --write-picks (in the format its extension names, see survey_file.h). Returns true when the
// tool is done (the picks were written). Throws InputOutputError when no
// shot side can be fitted or OUT is a protected file (the survey file
// itself).
// sgtColumns go into a .sgt OUT beside the picks (the uncertainty and origin
// of picks made from records).
bool PreparePicks(Survey& survey, const BatchOptions& options, std::ostream& out, std::ostream& err,
                  const std::vector<SgtColumn>& sgtColumns = {});

}  // namespace stratovel
