#pragma once
// Picks out of the records: the survey that the rest of the program uses
// (Picks page, layer assignment, runs), and a .sgt file that keeps each
// pick's uncertainty and origin.
//
// The survey has one source per distinct source position (x, y, z exactly
// equal), in order of its first pick, each followed by its picks in the
// order given; every pick is layer 1 (the direct wave) until layers are
// assigned. Elevations (z) are kept where any position has one.
//
// The .sgt file is the unified data format (sgt_file.h) with two columns
// after "layer": "err", the uncertainty in the file's time unit, and
// "origin", 0 for an automatic pick and 1 for a manual one. pyGIMLi reads
// err as the data error, and so does this program's reader (each pick's
// uncertainty, Survey::TimeDeviation, its one home here too); origin it
// ignores.

#include <string>
#include <vector>

#include "common/output_file.h"
#include "records/shot_record.h"
#include "survey/sgt_file.h"
#include "survey/survey.h"

namespace stratovel {

// One picked trace: all that the survey and the file need of it.
struct PickedTrace {
  RecordPosition Source;
  RecordPosition Receiver;
  TracePick Pick;
  std::string File;  // the record it came from
  int Channel = 0;
};

// Appends the picked traces of a gather (traces without a pick are left
// out), in trace order. picks has one entry per trace of gather.
void AppendPickedTraces(const ShotGather& gather, const GatherPicks& picks,
                        std::vector<PickedTrace>& out);

// The survey (each pick's uncertainty, ms, in Picks.TimeDeviation) and,
// beside its arrival records (same order), each pick's origin.
struct PickSurvey {
  Survey Picks;
  std::vector<PickOrigin> Origin;
};

// Throws InputOutputError("No pick ...") when there is none; path names the
// survey (its name parts, as a loaded file's).
PickSurvey SurveyFromPicks(const std::vector<PickedTrace>& picks, const std::string& path);

// The "err" and "origin" columns of the file, in the survey's record order.
std::vector<SgtColumn> PickColumns(const PickSurvey& picks);
std::string PickSgtText(const PickSurvey& picks, const SgtOptions& options = {});
// Writes through OutputFile: a failed write leaves no half-written file.
void WritePickFile(const std::string& path, const PickSurvey& picks, const SgtOptions& options = {},
                   ProtectedTarget protectedTarget = ProtectedTarget::Refuse);

// A .sgt file of picks read back: its survey (err into TimeDeviation) and
// each pick's origin, 0 automatic, any other value manual; a file without
// an origin column (a person's picks from another program) is all manual.
// Throws what ReadSgtFile throws.
PickSurvey ReadPickFile(const std::string& path, const SgtOptions& options = {});

}  // namespace stratovel
