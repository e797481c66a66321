#include "batch/batch_run.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_host.h"
#include "batch/batch_options.h"
#include "batch/batch_picks.h"
#include "batch/signals.h"
#include "common/format_real.h"
#include "common/output_file.h"
#include "common/user_message.h"
#include "engine/run/inversion_run.h"
#include "engine/run/run_checks.h"
#include "output/best_iteration_keeper.h"
#include "output/iteration_tables.h"
#include "output/model_export.h"
#include "survey/elevation_file.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/sgt_file.h"
#include "survey/survey_elevations.h"
#include "survey/survey_summary.h"
#include "survey/travel_time_reader.h"

namespace stratovel {

namespace {

// Exports and the best iteration's table land where the result tables do: in
// the output directory when one is given, otherwise next to the survey, named
// after the survey.
std::string ExportBasePath(const Survey& survey, const std::string& outputDirectory) {
  if (outputDirectory.empty()) return survey.InputDirectory + survey.InputBaseName;
  return (std::filesystem::path(outputDirectory) / survey.InputBaseName).string();
}

}  // namespace

void CheckFitsInThisProcess(const Survey& survey, const Settings& settings, int knownRowCount) {
  CheckRunFits(survey, settings, knownRowCount, AvailableMemoryBytes(),
               settings.UseOctaveScript ? AvailableDiskBytes(".") : UINT64_MAX);
}

int RunBatchTool(const std::vector<std::string>& arguments, const BatchProgram& program) {
  const std::string prefix = program.Name + ": ";
  InstallCancelSignals();
  BatchOptions options;
  try {
    options = ParseBatchOptions(arguments);
  } catch (const UsageError& e) {
    std::cerr << prefix << e.what() << '\n';
    if (e.ShowUsage()) std::cerr << '\n' << kBatchUsage;
    return 2;
  } catch (...) {
    std::cerr << prefix << UserMessage(std::current_exception()) << '\n';
    return 2;
  }
  if (options.Help) {
    std::cout << kBatchUsage;
    return 0;
  }

  try {
    std::vector<KnownVelocityRow> knownRows;
    if (!options.KnownPath.empty()) knownRows = ReadKnownVelocityFile(options.KnownPath);
    LoadReport report;
    Survey survey = IsSgtPath(options.SurveyPath) ? LoadBatchSurvey(options)
                                                  : ReadTravelTimeFile(options.SurveyPath, report);
    ProtectFromOverwrite(survey.InputPath);
    if (!options.ElevationPath.empty())
      AttachElevations(survey, ReadElevationFile(options.ElevationPath));
    if (PreparePicks(survey, options, std::cerr)) return 0;
    if (options.SummaryOnly) {
      std::cout << SurveySummary(survey, report);
      return 0;
    }
    for (const LoadWarning& warning : report.Warnings)
      std::cerr << prefix << "warning: " << warning.Text << '\n';

    const Settings& settings = options.RunSettings;
    if (!options.OutputDirectory.empty()) PrepareOutputDirectory(options.OutputDirectory);
    const std::string base = ExportBasePath(survey, options.OutputDirectory);
    // Refused before the run rather than after it (the writers refuse too).
    for (const ExportFormat format : options.ExportFormats)
      if (format != ExportFormat::EsriAsciiGrid)
        RefuseProtectedTarget(base + "." + ExportFormatName(format));
    if (options.KeepBest) RefuseProtectedTarget(base + "_best.csv");
    CheckKnownVelocityRows(knownRows, survey, settings);
    (program.CheckFits ? program.CheckFits : CheckFitsInThisProcess)(
        survey, settings, static_cast<int>(knownRows.size()));

    // The tables beside the survey come from one run: an older run's
    // higher-numbered tables go now, and those this run does not reach when
    // it ends early go then.
    const std::string tableDirectory =
        options.OutputDirectory.empty() ? survey.InputDirectory : options.OutputDirectory;
    RemoveIterationTables(tableDirectory, survey.InputBaseName,
                          IterationsOfRun(survey, settings) + 1);

    BatchHost host(std::cerr, isatty(STDERR_FILENO) == 1, isatty(STDOUT_FILENO) == 1);
    BestIterationKeeper keeper;
    Model model;
    const IterationTables tables(survey, options.OutputDirectory);
    try {
      RunInversion(
          survey, settings, knownRows, host, model,
          [&](const Model& completed) {
            tables.Write(completed);
            if (options.KeepBest) keeper.Offer(completed);
            std::cout << IterationReport(completed) << '\n' << std::flush;
            host.Note("Iteration " + std::to_string(completed.IterationNo) + ": " +
                      CoverageReport(completed));
            return true;
          },
          program.DenseSolver);
    } catch (...) {
      try {
        RemoveIterationTables(tableDirectory, survey.InputBaseName, model.IterationNo + 1);
      } catch (const std::exception&) {
      }
      throw;
    }
    if (CancelSignalReceived()) throw RunCancelled();
    if (options.KeepBest && keeper.Write(base + "_best.csv"))
      std::cerr << "Kept iteration " << keeper.Iteration() << " (RMS: " << FormatReal(keeper.Rms())
                << ") as " << base << "_best.csv\n";
    for (const ExportFormat format : options.ExportFormats)
      for (const std::string& path :
           ExportModel(model, format, base, {}, options.RunSettings.CoordinateSystem))
        std::cerr << "Exported " << path << '\n';
    return 0;
  } catch (const RunCancelled& e) {
    std::cerr << prefix << e.what() << '\n';
    return CancelExitStatus();
  } catch (const SettingError& e) {
    std::cerr << prefix << e.what() << '\n';
    return 2;
  } catch (...) {
    std::cerr << prefix << UserMessage(std::current_exception()) << '\n';
    return CancelSignalReceived() ? CancelExitStatus() : 1;
  }
}

}  // namespace stratovel
