/*
 * Carries one command line through to an exit status. Options are parsed first, then the survey
 * comes either from a file or from picking shot records, and from there both sources share one
 * path. Stages that only print or convert return early with 0; otherwise a RunSession takes over
 * the survey, is checked, iterates and writes the kept table and exports. Failures reach the
 * caller as exit statuses through the catch blocks, not as exceptions.
 */
#include "batch/batch_run.h"

#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_forward.h"
#include "batch/batch_host.h"
#include "batch/batch_options.h"
#include "batch/batch_picks.h"
#include "batch/batch_records.h"
#include "batch/signals.h"
#include "common/format_real.h"
#include "common/output_file.h"
#include "common/user_message.h"
#include "engine/physics/model_misfit.h"
#include "engine/run/inversion_run.h"
#include "session/run_session.h"
#include "session/survey_file.h"
#include "survey/elevation_file.h"
#include "survey/known_depth.h"
#include "survey/known_velocity_file.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/survey_elevations.h"
#include "survey/survey_summary.h"

namespace stratovel {

int RunBatchTool(const std::vector<std::string>& arguments, const BatchProgram& program) {
  const std::string prefix = program.Name + ": ";
  // Installed before any file is read, so that a signal during the picking stage is already
  // recorded and can be polled.
  InstallCancelSignals();
  BatchOptions options;
  try {
    options = ParseBatchOptions(arguments);
  } catch (const UsageError& e) {
    std::cerr << prefix << e.what() << '\n';
    if (e.ShowUsage()) std::cerr << '\n' << kBatchUsage;
    return 2;
  } catch (...) {
    // Whatever else parsing throws also ends with 2, as no work has begun.
    std::cerr << prefix << UserMessage(std::current_exception()) << '\n';
    return 2;
  }
  if (options.Help) {
    std::cout << kBatchUsage;
    return 0;
  }

  try {
    // Every file the tool reads is kept from being overwritten or deleted
    // by what it writes: one protection per input file.
    const OverwriteProtection knownProtection(options.KnownPath, kKnownVelocityFileKind);
    const OverwriteProtection elevationProtection(options.ElevationPath, kElevationFileKind);
    const OverwriteProtection knownDepthsProtection(options.KnownDepthsPath, kKnownDepthFileKind);
    std::vector<KnownVelocityRow> knownRows;
    if (!options.KnownPath.empty()) knownRows = ReadKnownVelocityFile(options.KnownPath);
    LoadReport report;
    Survey survey;
    // Stays empty when the survey is read from a file; only the picking branch fills it. The load
    // report is the reverse: only ReadSurveyFile fills it.
    std::vector<SgtColumn> pickColumns;
    std::vector<std::string> inputs = {options.SurveyPath};
    if (options.RecordPaths.empty()) {
      survey = ReadSurveyFile(options.SurveyPath, {options.SgtTimeUnit}, &report);
    } else {
      BatchHost pickHost(std::cerr, isatty(STDERR_FILENO) == 1, false);
      PickSurvey picked = PickRecordFiles(options, pickHost);
      // Must come before the move below, which takes the survey out of picked.
      pickColumns = PickColumns(picked);
      survey = std::move(picked.Picks);
      inputs = options.RecordPaths;
    }
    // No output may be written over an input: the survey or any record.
    std::vector<OverwriteProtection> inputProtection;
    // The protections live in this vector until the try block ends, so they cover everything the
    // session writes. With records the list holds each record path and the kind changes to match.
    for (const std::string& input : inputs)
      inputProtection.emplace_back(input,
                                   options.RecordPaths.empty() ? kSurveyFileKind : kShotRecordKind);
    if (!options.ElevationPath.empty())
      AttachElevations(survey, ReadElevationFile(options.ElevationPath));
    // True means the options asked for this stage alone and it is done, so the tool ends with
    // success; the same holds for the forward model below.
    if (PreparePicks(survey, options, std::cout, std::cerr, pickColumns)) return 0;
    if (ForwardModelSavedTable(survey, options, std::cout, std::cerr)) return 0;
    if (!options.KnownDepthsPath.empty())
      survey.KnownDepths = ReadKnownDepthFile(options.KnownDepthsPath);
    if (options.SummaryOnly) {
      std::cout << SurveySummary(survey, report);
      return 0;
    }
    // Reached only when a run follows: the summary above gets the whole report instead and returns
    // first.
    for (const LoadWarning& warning : report.Warnings)
      std::cerr << prefix << "warning: " << warning.Text << '\n';

    RunOutputs outputs;
    outputs.Directory = options.OutputDirectory;
    outputs.BestTable = options.KeepBest;
    outputs.Exports = options.ExportFormats;
    outputs.CoordinateSystem = options.RunSettings.CoordinateSystem;
    // The survey, known rows and outputs are moved in; from here on they must be reached through
    // the session, not through these locals.
    RunSession session(std::move(survey), options.RunSettings, std::move(knownRows),
                       std::move(outputs));
    // Comes before the first iteration, so a run that does not fit is refused before time is spent
    // on it.
    session.Check(program.CheckFits);

    BatchHost host(std::cerr, isatty(STDERR_FILENO) == 1, isatty(STDOUT_FILENO) == 1);
    Model model;
    session.Run(
        host, model,
        [&](const Model& completed) {
          std::cout << IterationReport(completed) << '\n' << std::flush;
          host.Note("Iteration " + std::to_string(completed.IterationNo) + ": " +
                    CoverageReport(completed));
          host.Note(MisfitReport(completed));
          return true;
        },
        program.Elsewhere);
    // A signal may arrive after the run last polled for it. Checking here keeps a cancelled run
    // from going on to the best table and the exports.
    if (CancelSignalReceived()) throw RunCancelled();
    if (session.WriteBestTable())
      std::cerr << "Kept iteration " << session.BestIteration().Iteration() << " ("
                << MisfitName(session.BestIteration().Measure()) << ": "
                << FormatReal(session.BestIteration().Rms()) << ") as "
                << session.Names().BestTable() << '\n';
    // Exports the model left by the run, which need not be the iteration kept as the best table.
    for (const ExportFormat format : options.ExportFormats)
      for (const std::string& path : session.Export(model, format))
        std::cerr << "Exported " << path << '\n';
    return 0;
  } catch (const RunCancelled& e) {
    std::cerr << prefix << e.what() << '\n';
    return CancelExitStatus();
  } catch (const SettingError& e) {
    std::cerr << prefix << e.what() << '\n';
    // A bad setting counts as a usage error, hence 2 as for the command line and not 1.
    return 2;
  } catch (...) {
    std::cerr << prefix << UserMessage(std::current_exception()) << '\n';
    // Once a signal has arrived, any other exception still gives the signal's status, so SIGTERM
    // yields 143 even if the interrupted work failed in its own way.
    return CancelSignalReceived() ? CancelExitStatus() : 1;
  }
}

}  // namespace stratovel
