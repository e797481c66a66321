#pragma once
// Command line of the batch tool (kBatchUsage lists the settings from the
// setting table):
//   stratovel-batch SURVEY [--known FILE] [--known-depths FILE] [--elevation FILE]
//                   [--set NAME=VALUE]...
//                   [--solver builtin|octave] [--timeout SECONDS] [--out-dir DIR]
//                   [--summary] [--export asc|tif|xyz|vtk]... [--crs CRS] [--keep best]
//                   [--time-unit s|ms] [--assign-layers 2|3]
//                   [--assign-option NAME=VALUE]... [--write-picks OUT]
//   stratovel-batch --forward TABLE SURVEY [--set NAME=VALUE]... [--out-dir DIR]
//   stratovel-batch --pick RECORD... [--geometry FILE] [--positions-from SURVEY]
//                   [the options above]
// Settings not given keep their defaults exactly.

#include <stdexcept>
#include <string>
#include <vector>

#include "common/host.h"
#include "output/model_export.h"
#include "survey/layer_assignment.h"
#include "survey/settings.h"
#include "survey/sgt_file.h"

namespace stratovel {

// A command line the tool cannot run (exit status 2). ShowUsage() is false
// when the message alone says what to change (a setting out of range).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message, bool showUsage = true)
      : std::runtime_error(message), showUsage_(showUsage) {}
  bool ShowUsage() const { return showUsage_; }

 private:
  bool showUsage_;
};

struct BatchOptions {
  std::string SurveyPath;
  std::string KnownPath;
  std::string KnownDepthsPath;  // x y depth layer [deviation] rows (survey/known_depth.h)
  std::string ElevationPath;    // x y z points of the ground (elevation_file.h)
  std::string OutputDirectory;
  Settings RunSettings;
  std::vector<ExportFormat> ExportFormats;  // each once, in the order first given
  bool KeepBest = false;                    // also write the lowest-misfit iteration's table
  bool SummaryOnly = false;
  bool Help = false;
  TimeUnit SgtTimeUnit = TimeUnit::Seconds;  // time unit of a .sgt survey
  int AssignLayerCount = 0;                  // 0: keep the survey's layers
  LayerAssignmentOptions Assignment;         // --assign-option (Layers from AssignLayerCount)
  std::string WritePicksPath;                // write the picks here and stop
  std::string ForwardTablePath;              // forward-model this table and stop
  // --pick: shot records to pick first breaks on; the picks are the survey.
  std::vector<std::string> RecordPaths;
  std::string RecordSettingsPath;  // --geometry: positions and timing per file
  // --positions-from: a survey (read with SgtTimeUnit) whose shots and
  // receivers place the records (records/survey_geometry.h).
  std::string PositionSurveyPath;
};

// Throws UsageError for an unknown option or setting, a missing value, an
// empty file or directory name, a value that is not valid for its setting, a
// --crs that GDAL does not know, or settings that ValidateSettings refuses
// (its message, without the usage text), or an --assign-option that
// SetAssignmentOption refuses (its message). --crs goes into
// RunSettings.CoordinateSystem.
BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments);

// Applies NAME=VALUE to settings: any name of the setting table
// (setting_table.h), a value of its kind (a number, a whole number, true or
// false, the name of a choice); ranges are left to ValidateSettings. Throws
// UsageError for an unknown name or a value not of its kind.
void ApplySetting(Settings& settings, const std::string& assignment);

extern const char* const kBatchUsage;

}  // namespace stratovel
