#pragma once
// The batch tool's --pick stage: shot records in, automatic first-break
// picks out as the survey of the rest of the run.

#include "batch/batch_host.h"
#include "batch/batch_options.h"
#include "records/pick_table.h"

namespace stratovel {

// Reads every record of options.RecordPaths in turn (one gather in memory
// at a time), places it by the record settings of --geometry and then by
// the survey of --positions-from (which wins for the positions), picks it with
// the Pick... settings and reports each file on host (a progress line on a
// terminal). The survey is named after the first record. Throws what the
// readers throw (naming file, trace and byte offset), InputOutputError when
// no trace got a pick or the survey's counts differ from the records',
// what the survey reader throws, RunCancelled on SIGINT or SIGTERM between files.
PickSurvey PickRecordFiles(const BatchOptions& options, BatchHost& host);

}  // namespace stratovel
