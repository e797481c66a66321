#include "session/run_session.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "common/machine_resources.h"
#include "engine/run/inversion_run.h"
#include "engine/run/run_checks.h"
#include "survey/survey_elevations.h"

namespace stratovel {

void CheckFitsInThisProcess(const Survey& survey, const Settings& settings, int knownRowCount) {
  // Without the solver script the disk limit is UINT64_MAX, so disk space cannot be what refuses
  // the run.
  CheckRunFits(survey, settings, knownRowCount, AvailableMemoryBytes(),
               settings.UseOctaveScript ? AvailableDiskBytes(".") : UINT64_MAX);
}

Model RunModelShape(const Survey& survey) {
  Model shape;
  shape.LayerCount = survey.LayerCount;
  shape.GridNX = shape.GridNY = 1;
  SetGroundSurface(shape, GroundPoints(survey));
  return shape;
}

// protection_ reads the path before survey is moved away, and names_ is built from the member
// survey_; both rely on the declaration order in the class.
RunSession::RunSession(Survey survey, Settings settings, std::vector<KnownVelocityRow> knownRows,
                       RunOutputs outputs)
    : protection_(survey.InputPath),
      survey_(std::move(survey)),
      settings_(settings),
      knownRows_(std::move(knownRows)),
      names_(survey_, std::move(outputs)),
      keepBest_(names_.Outputs().BestTable) {}

int RunSession::Iterations() const {
  return IterationsOfRun(survey_, settings_);
}

void RunSession::ProtectInput(const std::string& path, const std::string& kind) {
  if (!path.empty()) inputs_.emplace_back(path, kind);
}

void RunSession::Lock() {
  if (!lock_) lock_ = std::make_unique<RunLock>(names_.LockFile(), names_.ExportBase());
}

void RunSession::Check(const FitCheck& fits) {
  ValidateSettings(settings_);
  if (!names_.Outputs().Directory.empty()) PrepareOutputDirectory(names_.Outputs().Directory);
  // The ground surface of the shape is interpolated: only exports need it.
  const Model shape = names_.Outputs().Exports.empty() ? Model{} : RunModelShape(survey_);
  for (const std::string& path : names_.All(Iterations(), shape)) RefuseProtectedTarget(path);
  CheckKnownVelocityRows(knownRows_, survey_, settings_);
  (fits ? fits : CheckFitsInThisProcess)(survey_, settings_, static_cast<int>(knownRows_.size()));
  Lock();
}

void RunSession::Run(Host& host, Model& model, const IterationHandler& onIteration,
                     const SolversElsewhere& elsewhere) {
  Lock();
  // Under the lock no other run writes these names: a temporary file of a
  // process that has ended was left by a killed run.
  const Model shape = names_.Outputs().Exports.empty() ? Model{} : RunModelShape(survey_);
  for (const std::string& path : RemoveStaleTemporaries(names_.All(Iterations(), shape)))
    host.Note("Removed " + path + ", a temporary file left by a run that was killed");
  // The tables beside the survey come from one run: an older run's
  // higher-numbered tables go now, and those this run does not reach when
  // it ends early go then.
  RemoveOlderTables(host, Iterations() + 1);
  best_ = BestIterationKeeper{settings_.BestIterationBy};
  int tablesWritten = 0;
  try {
    RunInversion(
        survey_, settings_, knownRows_, host, model,
        [&](const Model& completed) {
          names_.Tables().Write(completed, settings_.TableFlagColumns);
          tablesWritten = completed.IterationNo;
          if (keepBest_) best_.Offer(completed);
          return onIteration(completed);
        },
        elsewhere);
  } catch (...) {
    try {
      RemoveOlderTables(host, tablesWritten + 1);
    } catch (const std::exception&) {
      // The run's own error is the one to report.
    }
    throw;
  }
  // A run that settled early (ModelChangeTolerance) leaves no older table
  // beyond its last one.
  if (tablesWritten < Iterations()) RemoveOlderTables(host, tablesWritten + 1);
}

void RunSession::RemoveOlderTables(Host& host, int fromIteration) const {
  for (const std::string& path :
       RemoveIterationTables(names_.TableDirectory(), names_.BaseName(), fromIteration))
    host.Note("Removed " + path + ", a result table of an earlier run");
}

bool RunSession::WriteBestTable() const {
  return names_.Outputs().BestTable && best_.Write(names_.BestTable(), settings_.TableFlagColumns);
}

std::vector<std::string> RunSession::Export(const Model& model, ExportFormat format) const {
  // Base and coordinate system must match those in RunOutputNames::ExportFiles, or Check would
  // have tested other names.
  return ExportModel(model, format, names_.ExportBase(), {}, names_.Outputs().CoordinateSystem);
}

}  // namespace stratovel
