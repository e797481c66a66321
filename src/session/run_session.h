#pragma once
// One inversion run as both front ends perform it: the window (on its worker
// thread) and the batch tool only adapt it (progress, cancel, showing the
// results, exit status).
//
//   RunSession session(survey, settings, knownRows, outputs);
//   session.Check();                  // before anything is written
//   session.Run(host, model, onIteration);
//   session.WriteBestTable();         // when outputs.BestTable
//   for (format : outputs.Exports) session.Export(model, format);
//
// The session keeps its survey file protected from being overwritten while
// it lives (the front end protects the run's other input files the same
// way: ProtectInput, or an OverwriteProtection of its own), and refuses,
// before the run, every output name (run_outputs.h) that names a protected
// file or something other than a regular file. From its check to its end
// it holds the lock of its outputs (RunOutputNames::LockFile), so that a
// second run writing the same base is refused, naming the first.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/output_file.h"
#include "common/run_lock.h"
#include "engine/solver/solver_workspace.h"
#include "output/best_iteration_keeper.h"
#include "session/run_outputs.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

// Throws RunSizeError when a run of the survey with these settings and
// knownRowCount known velocities does not fit.
using FitCheck =
    std::function<void(const Survey& survey, const Settings& settings, int knownRowCount)>;

// The size check of a run in this process: CheckRunFits against this
// machine's free memory and, for the solver script, the free disk of the
// working directory. Throws RunSizeError.
void CheckFitsInThisProcess(const Survey& survey, const Settings& settings, int knownRowCount);

// Called with the model after each completed iteration, once its table is
// on disk; returning false ends the run there, as a finished run.
using IterationHandler = std::function<bool(const Model& model)>;

class RunSession {
 public:
  // knownRows: the leading filled rows of the known-velocity table.
  RunSession(Survey survey, Settings settings, std::vector<KnownVelocityRow> knownRows,
             RunOutputs outputs = {});

  const Survey& RunSurvey() const { return survey_; }
  const Settings& RunSettings() const { return settings_; }
  const RunOutputNames& Names() const { return names_; }
  // IterationsOfRun: the number of iterations and tables of a whole run.
  int Iterations() const;

  // Keeps the iteration with the lowest misfit by the settings'
  // BestIterationBy in memory (BestIteration); implied by
  // RunOutputs::BestTable.
  void KeepBestIteration() { keepBest_ = true; }

  // Keeps an input file of the run (kind: kKnownVelocityFileKind, ...) from
  // being overwritten or deleted by the run while the session lives. An
  // empty path is ignored.
  void ProtectInput(const std::string& path, const std::string& kind);

  // The checks before a run, in this order: the settings (SettingError),
  // the output directory (created when missing), every output name against
  // the protected files ("Would overwrite the survey file: ...") and
  // against what is not a regular file, the known velocities
  // (ConversionError), the size (fits; empty: CheckFitsInThisProcess);
  // then it takes the lock of the outputs (InputOutputError "Another run is
  // writing ..."), which a session that passed its checks holds to its end.
  void Check(const FitCheck& fits = {});

  // Runs the inversion (RunInversion) from model, which holds the model of
  // the last completed iteration afterwards. Takes the lock of the outputs
  // when Check has not; removes the hidden temporary files that a killed
  // run left under this run's output names, and the result tables of an
  // older run beyond this run's count (IsResultTableFile: nothing else),
  // telling host.Note of each file removed; writes each iteration's table,
  // then hands the iteration to onIteration. When the run ends early (it
  // settled, or onIteration said stop), the older run's tables after its
  // last one go too. When the run fails or is
  // cancelled, the older run's tables after the last one written are
  // removed too (so only complete tables of this run stay, never a mix with
  // an older run's) and the error is rethrown: InputOutputError,
  // ConversionError, ArithmeticError, RunSizeError, RunCancelled.
  void Run(Host& host, Model& model, const IterationHandler& onIteration,
           const SolversElsewhere& elsewhere = {});

  // Ends the hold on the outputs' lock before the session ends: the window
  // does so when its run is over (its exports are commands of their own),
  // so that the next run need not wait for the session to be destroyed.
  void ReleaseLock() { lock_.reset(); }

  // The kept iteration (KeepBestIteration), empty before a run.
  const BestIterationKeeper& BestIteration() const { return best_; }
  // Writes Names().BestTable() when the outputs ask for it and an iteration
  // is kept; true when written. Throws InputOutputError naming the file.
  bool WriteBestTable() const;
  // Writes one export of model; returns the paths written (ExportModel).
  std::vector<std::string> Export(const Model& model, ExportFormat format) const;

 private:
  void Lock();
  // Removes the older run's tables from fromIteration on and notes each.
  void RemoveOlderTables(Host& host, int fromIteration) const;

  OverwriteProtection protection_;
  std::vector<OverwriteProtection> inputs_;
  std::unique_ptr<RunLock> lock_;
  Survey survey_;
  Settings settings_;
  std::vector<KnownVelocityRow> knownRows_;
  RunOutputNames names_;
  bool keepBest_ = false;
  BestIterationKeeper best_;
};

// A model of the shape a run of the survey gives (its layers and, with
// elevations, its ground surface) without a filled grid: enough to name
// the model's quantities and so its export files before the run.
Model RunModelShape(const Survey& survey);

}  // namespace stratovel
