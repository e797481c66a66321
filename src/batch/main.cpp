// stratovel-batch: the inversion from the command line (see --help).

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_host.h"
#include "batch/batch_options.h"
#include "batch/batch_picks.h"
#include "common/format_real.h"
#include "engine/inversion_run.h"
#include "output/best_iteration_keeper.h"
#include "output/iteration_tables.h"
#include "output/model_export.h"
#include "survey/model.h"
#include "survey/travel_time_reader.h"

namespace {

using namespace stratovel;

void PrintSummary(const Survey& survey) {
  std::cout << "Survey " << survey.InputPath << '\n'
            << "  sources:            " << survey.SourceCount << '\n'
            << "  arrivals:           " << survey.ArrivalCount << '\n'
            << "  distinct receivers: " << survey.ReceiverCount << '\n'
            << "  layers:             " << survey.LayerCount << '\n'
            << "  x range:            " << FormatReal(survey.XMin) << " .. "
            << FormatReal(survey.XMax) << '\n'
            << "  y range:            " << FormatReal(survey.YMin) << " .. "
            << FormatReal(survey.YMax) << '\n'
            << "  sources on receivers: " << survey.SourceReceiverPairs.size() << '\n';
}

// Exports and the best iteration's table land where the result tables do: in
// the output directory when one is given, otherwise next to the survey, named
// after the survey.
std::string ExportBasePath(const Survey& survey, const std::string& outputDirectory) {
  if (outputDirectory.empty()) return survey.InputDirectory + survey.InputBaseName;
  return (std::filesystem::path(outputDirectory) / survey.InputBaseName).string();
}

}  // namespace

int main(int argc, char** argv) {
  BatchOptions options;
  try {
    options = ParseBatchOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "stratovel-batch: " << e.what() << "\n\n" << kBatchUsage;
    return 2;
  }
  if (options.Help) {
    std::cout << kBatchUsage;
    return 0;
  }

  try {
    std::vector<KnownVelocityRow> knownRows;
    if (!options.KnownPath.empty()) knownRows = ReadKnownVelocityFile(options.KnownPath);
    Survey survey = LoadBatchSurvey(options);
    if (PreparePicks(survey, options, std::cerr)) return 0;
    if (options.SummaryOnly) {
      PrintSummary(survey);
      return 0;
    }
    BatchHost host(std::cerr, isatty(STDERR_FILENO) == 1, isatty(STDOUT_FILENO) == 1);
    BestIterationKeeper keeper;
    Model model;
    const IterationTables tables(survey, options.OutputDirectory);
    RunInversion(survey, options.RunSettings, knownRows, host, model, [&](const Model& completed) {
      tables.Write(completed);
      if (options.KeepBest) keeper.Offer(completed);
      std::cout << IterationReport(completed) << '\n' << std::flush;
      host.Note("Iteration " + std::to_string(completed.IterationNo) + ": " +
                CoverageReport(completed));
      return true;
    });
    const std::string base = ExportBasePath(survey, options.OutputDirectory);
    if (options.KeepBest && keeper.Write(base + "_best.csv"))
      std::cerr << "Kept iteration " << keeper.Iteration() << " (RMS: " << FormatReal(keeper.Rms())
                << ") as " << base << "_best.csv\n";
    for (const ExportFormat format : options.ExportFormats)
      for (const std::string& path :
           ExportModel(model, format, base, {}, options.RunSettings.CoordinateSystem))
        std::cerr << "Exported " << path << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "stratovel-batch: " << e.what() << '\n';
    return 1;
  }
}
