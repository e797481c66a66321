// File > Save project... and File > Open project...: the whole session in
// one file (session/project_file.h). The window only gathers its state into
// a Project and shows a Project read back.

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <array>

#include "common/errors.h"
#include "session/project_file.h"
#include "survey/pick_edits.h"
#include "survey/survey_elevations.h"
#include "survey/survey_summary.h"
#include "ui/main_window.h"
#include "ui/picks_page.h"
#include "ui/session_store.h"

namespace stratovel {
namespace {

// Paths cross into the session code as bytes in the local file-name encoding. FromLocal is the
// inverse, so a path has to pass through this pair rather than through toStdString().
std::string LocalName(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
QString FromLocal(const std::string& path) {
  return QFile::decodeName(path.c_str());
}

// Clears the table, then fills table row i from rows[i], taking each column from the member
// pointer at the same position in fields. The number of table rows is fixed here: rows past
// rowCount() are not shown, and table rows past the end of the list stay blank. setItem gives each
// new item to the table, which deletes it.
template <typename Row, std::size_t N>
void FillTable(QTableWidget* table, const std::vector<Row>& rows,
               std::array<const std::string Row::*, N> fields) {
  table->clearContents();
  for (std::size_t i = 0; i < rows.size() && static_cast<int>(i) < table->rowCount(); ++i)
    for (std::size_t column = 0; column < N; ++column)
      table->setItem(static_cast<int>(i), static_cast<int>(column),
                     new QTableWidgetItem(QString::fromStdString(rows[i].*fields[column])));
}

}  // namespace

// The parts are joined without a separator, so a non-empty InputDirectory has to end with its own.
QString TfrmMain::ProposedProjectName() const {
  const Survey& original = tsPicks->Edits().Original();
  const std::string base = original.InputBaseName.empty() ? "survey" : original.InputBaseName;
  return FromLocal(original.InputDirectory + base + kProjectExtension);
}

// The folder of the open survey comes first, then that of the most recent project; with neither,
// the result is empty.
QString TfrmMain::ProjectStartFolder() const {
  if (surveyLoaded_) return QFileInfo(openedPath_).absolutePath();
  const QStringList projects = session_ ? session_->RecentProjects() : QStringList();
  return projects.isEmpty() ? QString() : QFileInfo(projects.front()).absolutePath();
}

void TfrmMain::RememberProject(const QString& path) {
  if (!session_) return;
  // Stored as an absolute path, so that the entry does not depend on the working directory and one
  // project is not listed under two spellings.
  session_->AddRecentProject(QFileInfo(path).absoluteFilePath());
  session_->Sync();
  FillRecentMenu();
}

void TfrmMain::miSaveProjectClick() {
  if (running_ || !surveyLoaded_) return;
  const std::optional<QString> path = dialogs_->SaveProjectFileName(ProposedProjectName());
  if (path) SaveProject(*path);
}

// saved is set as the last step of the command, so an exception while gathering or writing leaves
// it false and the path stays out of the recent projects.
bool TfrmMain::SaveProject(const QString& path) {
  if (running_ || !surveyLoaded_) return false;
  bool saved = false;
  RunCommand([&] {
    const PickEdits& edits = tsPicks->Edits();
    const Survey& original = edits.Original();
    Project project;
    project.OriginalSurvey = original;
    // Only records that differ from the survey as read are stored, each with its index. With 1000
    // picks of which one is retimed and two are deleted, three entries are written, and
    // OpenProject applies them to the original survey by that index.
    for (std::size_t i = 0; i < edits.Size(); ++i)
      if (edits.Layer(i) != original.TimeData[i].LayerAsRead ||
          edits.Time(i) != original.RawTime[i] || edits.Deleted(i))
        project.PickEdits.push_back({i, edits.Layer(i), edits.Time(i), edits.Deleted(i)});
    project.RunSettings = settings_;
    project.KnownVelocities = KnownVelocityRows();
    project.KnownDepths = KnownDepthRows();
    project.ElevationPoints = survey_.ElevationPoints;
    // A model left in model_ is saved only while it still counts as an available result; otherwise
    // the project is written without model and best iteration.
    project.HasModel = resultAvailable_ && model_.HasResult();
    if (project.HasModel) {
      project.LastModel = model_;
      project.Best = bestIteration_;
    }
    WriteProjectFile(LocalName(path), project);
    SetStatusText("Project saved: \"" + LocalName(path) + "\".");
    saved = true;
  });
  if (saved) RememberProject(path);
  return saved;
}

void TfrmMain::miOpenProjectClick() {
  if (running_) return;
  const std::optional<QString> path = dialogs_->OpenProjectFileName(ProjectStartFolder());
  if (path) OpenProject(*path);
}

bool TfrmMain::OpenProject(const QString& path) {
  if (running_) return false;
  // Edits are counted only when a survey is loaded. The question comes before anything is read, so
  // declining leaves the session untouched.
  const int pickEdits = surveyLoaded_ ? tsPicks->EditCount() : 0;
  if (pickEdits > 0 && !dialogs_->ConfirmDiscardPickEdits(pickEdits)) return false;
  bool read = false;
  RunCommand([&] {
    // The project and its pick edits are built in local objects first, so an exception while
    // reading or applying them comes before the window's state changes.
    const Project project = ReadProjectFile(LocalName(path));
    PickEdits edits(project.OriginalSurvey);
    for (const ProjectPickEdit& edit : project.PickEdits) {
      edits.SetLayer(edit.Record, edit.Layer);
      edits.SetTime(edit.Record, edit.Time);
      edits.SetDeleted(edit.Record, edit.Deleted);
    }
    const Survey& original = edits.Original();
    surveyProtection_ = OverwriteProtection(original.InputPath);
    elevationProtection_ = OverwriteProtection();
    // With every pick deleted there would be no edited survey to show, so the original stands in:
    // of 120 picks, 119 deleted gives the edited survey and 120 gives the original. The deletions
    // themselves still reach the picks page through edits.
    survey_ = edits.DeletedCount() < edits.Size() ? edits.Edited() : original;
    if (!project.ElevationPoints.empty()) AttachElevations(survey_, project.ElevationPoints);
    loadReport_ = LoadReport{};
    surveyLoaded_ = true;
    openedPath_ = FromLocal(original.InputPath);
    settings_ = project.RunSettings;
    FillTable<KnownVelocityRow, 4>(SgKnownVel, project.KnownVelocities,
                                   {&KnownVelocityRow::X, &KnownVelocityRow::Y,
                                    &KnownVelocityRow::Velocity, &KnownVelocityRow::Layer});
    FillTable<KnownDepthRow, 5>(sgKnownDepths, project.KnownDepths,
                                {&KnownDepthRow::X, &KnownDepthRow::Y, &KnownDepthRow::Depth,
                                 &KnownDepthRow::Layer, &KnownDepthRow::Deviation});
    tsPicks->SetEditedSurvey(edits);
    tsPicks->SetElevationPoints(project.ElevationPoints);
    bestIteration_ = project.Best;
    model_ = project.HasModel ? project.LastModel : Model{};
    // The picks as reopened are those of the run that gave the model.
    if (model_.HasResult()) tsPicks->MarkRun();
    // Needs survey_ with the project's elevation points already attached above.
    runElevations_ = ElevationsOfStations(survey_);
    IterationCompleted(model_);  // an empty model clears the result pages
    resultAvailable_ = model_.HasResult();
    mmSurveySummary->setPlainText(QString::fromStdString(SurveySummary(survey_, loadReport_)));
    UpdateCaption();
    UpdateCommands();
    UpdateStartHint();
    SaveSession();
    SetStatusText("Project read: \"" + LocalName(path) + "\".");
    read = true;
  });
  if (read) RememberProject(path);
  return read;
}

}  // namespace stratovel
