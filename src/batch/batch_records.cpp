#include "batch/batch_records.h"

#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "records/first_break_picker.h"
#include "records/record_reader.h"
#include "records/record_settings.h"

namespace stratovel {

PickSurvey PickRecordFiles(const BatchOptions& options, BatchHost& host) {
  RecordSettings recordSettings;
  if (!options.RecordSettingsPath.empty())
    recordSettings = ReadRecordSettings(options.RecordSettingsPath);
  std::vector<PickedTrace> picked;
  const auto total = static_cast<int>(options.RecordPaths.size());
  std::size_t traces = 0;
  for (int k = 0; k < total; ++k) {
    if (host.CancelRequested()) throw RunCancelled();
    const std::string& path = options.RecordPaths[static_cast<std::size_t>(k)];
    host.SetStatusText("Picking " + std::filesystem::path(path).filename().string());
    host.Progress(k, total);
    ForEachGather(path, ReadOptionsFor(recordSettings, path), [&](ShotGather& gather) {
      ApplyGeometry(recordSettings, gather);
      const GatherPicks picks = PickFirstBreaks(gather, options.RunSettings);
      traces += gather.Traces.size();
      AppendPickedTraces(gather, picks, picked);
    });
  }
  host.Progress(total, total);
  host.Note("Picked " + std::to_string(picked.size()) + " of " + std::to_string(traces) +
            " traces in " + std::to_string(total) + (total == 1 ? " record" : " records"));
  return SurveyFromPicks(picked, options.SurveyPath);
}

}  // namespace stratovel
