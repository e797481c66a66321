/*
 * Turns a list of shot records into a picked survey, file by file and gather by gather. The
 * settings file, if given, shapes both how a record is read and how its gathers are placed. With a
 * position survey the records are read twice, first for outlines and then for picking, and both
 * passes must meet the gathers in the same order. Picks and neighbour lags pile up across all
 * files, feed the closing checks on the host and, for the picks, become the returned survey.
 */
#include "batch/batch_records.h"

#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "records/first_break_picker.h"
#include "records/pick_checks.h"
#include "records/record_reader.h"
#include "records/record_settings.h"
#include "records/survey_geometry.h"
#include "session/survey_file.h"

namespace stratovel {

PickSurvey PickRecordFiles(const BatchOptions& options, BatchHost& host) {
  RecordSettings recordSettings;
  if (!options.RecordSettingsPath.empty())
    recordSettings = ReadRecordSettings(options.RecordSettingsPath);
  const auto total = static_cast<int>(options.RecordPaths.size());
  // Positions from a survey need every record's shot number and trace count
  // first: one pass over the headers, then the picking pass.
  std::vector<GatherGeometry> geometry;
  if (!options.PositionSurveyPath.empty()) {
    const Survey survey = ReadSurveyFile(options.PositionSurveyPath, {options.SgtTimeUnit});
    std::vector<GatherOutline> outlines;
    for (const std::string& path : options.RecordPaths) {
      if (host.CancelRequested()) throw RunCancelled();
      host.SetStatusText("Reading " + std::filesystem::path(path).filename().string());
      ForEachGather(path, ReadOptionsFor(recordSettings, path),
                    [&](ShotGather& gather) { outlines.push_back(OutlineOf(gather)); });
    }
    geometry = GeometryFromSurvey(survey, outlines);
  }
  std::vector<PickedTrace> picked;
  NeighbourLags lags;
  std::size_t traces = 0, gathers = 0;
  for (int k = 0; k < total; ++k) {
    if (host.CancelRequested()) throw RunCancelled();
    const std::string& path = options.RecordPaths[static_cast<std::size_t>(k)];
    host.SetStatusText("Picking " + std::filesystem::path(path).filename().string());
    host.Progress(k, total);
    ForEachGather(path, ReadOptionsFor(recordSettings, path), [&](ShotGather& gather) {
      ApplyGeometry(recordSettings, gather);
      // One count runs across all files, as the outlines did: after a first file of 3 gathers, the
      // second file's first gather takes geometry[3]. Without a position survey the vector is
      // empty and the test always fails.
      if (gathers < geometry.size()) ApplyGeometry(geometry[gathers], gather);
      ++gathers;
      const GatherPicks picks = PickFirstBreaks(gather, options.RunSettings);
      traces += gather.Traces.size();
      AppendPickedTraces(gather, picks, picked);
      AddNeighbourLags(gather, picks, lags);
    });
  }
  host.Progress(total, total);
  host.Note("Picked " + std::to_string(picked.size()) + " of " + std::to_string(traces) +
            " traces in " + std::to_string(total) + (total == 1 ? " record" : " records"));
  // Runs after the last file, since a reciprocal pair may join traces of different records.
  for (const std::string& line : PickCheckLines(lags, ReciprocalPairs(picked))) host.Note(line);
  return SurveyFromPicks(picked, options.SurveyPath);
}

}  // namespace stratovel
