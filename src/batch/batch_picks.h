#pragma once
// The batch tool's handling of picks before a run: reading the survey in
// either format, numbering the layers anew, writing the picks.

#include <ostream>

#include "batch/batch_options.h"
#include "survey/survey.h"

namespace stratovel {

// A .sgt survey (by its extension, any case) or a travel-time file.
Survey LoadBatchSurvey(const BatchOptions& options);

// Applies --assign-layers (reporting on err) and --write-picks. Returns true
// when the tool is done (the picks were written). Throws InputOutputError
// when no shot side can be fitted or OUT is the survey file itself.
bool PreparePicks(Survey& survey, const BatchOptions& options, std::ostream& err);

}  // namespace stratovel
