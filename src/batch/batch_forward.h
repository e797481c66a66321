#pragma once
// --forward TABLE: forward-models a saved result table against the survey
// and writes the residual of every pick (session/forward_session.h).

#include <ostream>

#include "batch/batch_options.h"
#include "survey/survey.h"

namespace stratovel {

// Writes <table base>_residuals.csv beside the table (or into --out-dir),
// prints the misfit figures on out and the file's name on err. Neither the
// survey nor the table is ever written over. Returns false when --forward
// was not given. Throws InputOutputError for a table that cannot be read or
// a residual file that cannot be written.
bool ForwardModelSavedTable(const Survey& survey, const BatchOptions& options, std::ostream& out,
                            std::ostream& err);

}  // namespace stratovel
