#pragma once
// The main window: menus, the known-velocity table, the Invert button and
// the status bar. It owns the single survey, settings and model. Its handlers
// only call the reader, the run (a RunSession on a RunWorker) and the
// writers; every error raised inside a command is shown to the user and the
// window stays usable.
//
// A run works on a worker thread (RunWorker) with a snapshot of the survey,
// the settings and the known velocities, so the window stays responsive; a
// progress bar and a Cancel button (or Esc) stand in the status bar. While a
// run is in progress Open, Invert/Run, Save and Configure are disabled.
// Closing the window during a run asks whether to cancel it; the window
// closes once the run has stopped. Closing it while the picks have unsaved
// edits offers to save them first.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/output_file.h"
#include "output/best_iteration_keeper.h"
#include "survey/known_depth.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/settings.h"
#include "survey/survey.h"
#include "survey/travel_time_reader.h"
#include "ui/dialogs.h"
#include "ui/station_thicknesses.h"

class QAction;
class QProgressBar;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace stratovel {

class BusyCursor;
class FitPage;
class GatherPage;
class SessionStore;
class PicksPage;
class RunWorker;
class ModelMapPage;
class UserGuideWindow;
class LineViewPage;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // Without dialogs the window uses QtDialogs.
  explicit TfrmMain(std::unique_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~TfrmMain() override;

  const Survey& CurrentSurvey() const { return survey_; }
  const Model& CurrentModel() const { return model_; }
  Settings& CurrentSettings() { return settings_; }
  QString StatusText() const;
  // The summary of the loaded survey with its load warnings.
  QString SurveySummaryText() const;
  bool RunInProgress() const { return running_; }
  // Processes events until the current run, if any, has ended and its
  // results are shown.
  void WaitForRun();
  void CancelRun();

  virtual void SetStatusText(const std::string& text);
  // The leading rows of the known-velocity table whose x is not empty.
  std::vector<KnownVelocityRow> KnownVelocityRows();
  // The leading rows of the "Known Depths" table whose x is not empty.
  std::vector<KnownDepthRow> KnownDepthRows();
  // Shows the model of a completed iteration and enables Save.
  virtual void IterationCompleted(const Model& model);

  // Keeps settings, known velocities and recent files in store from now on:
  // takes the settings, the known-velocity table and the recent files from
  // it at once, and writes them back when they change and when the window
  // closes.
  void AttachSession(std::unique_ptr<SessionStore> store);
  // Loads a travel-time file, or a .sgt file after asking the unit of its
  // times, as File > Open does (errors are shown); true when it was read.
  bool OpenFile(const QString& path);
  // File > Save project... and Open project... without their dialogs (errors
  // are shown); true when the project was written or read.
  bool SaveProject(const QString& path);
  bool OpenProject(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void frmMainCreate();
  void BuildMenus();
  void BuildPanels();
  void PrepareTable(QTableWidget* table, const QString& thirdHeader);
  void UpdateCommands();
  void RunCommand(const std::function<void()>& command);

  void miOpenClick();
  void miLoadElevationsClick();
  void miSaveClick();
  void miSaveBestClick();
  void miSaveProjectClick();
  void miOpenProjectClick();
  // "<survey>.stratovel" in the survey's folder.
  QString ProposedProjectName() const;
  // Where File > Open project... starts: the survey's folder, else the last
  // project's.
  QString ProjectStartFolder() const;
  void RememberProject(const QString& path);
  void SaveModelAs(const Model& model);
  void miExportClick();
  void ExportStationTable(QString path);
  void btRunInversionClick();
  void miConfigureClick();
  void miAboutClick();
  void miUserGuideClick();
  void SetShortcutsAndTips();
  void miExitClick();
  // The questions before the window closes; true when it may.
  bool ConfirmClose();

  void FillRecentMenu();
  // Until a survey is read: how to begin and the recent files, and in a
  // first session (no kept size) a line whose link enlarges the window to
  // UsableSize.
  void UpdateStartHint();
  // 1000 x 700, or the screen's available area less room for the frame.
  QSize UsableSize() const;
  void EnlargeToUsableSize();
  void SaveSession();
  void RestoreLayout();
  // The time unit chosen for a .sgt file: offered first next time, kept in
  // the session.
  void RememberSgtTimeUnit(TimeUnit unit);
  QString ProposedOutputPath(const QString& suffix) const;
  void BuildPicksPage();
  void BuildGatherPage();
  void UseRecordPicks();
  void UpdateCaption();
  void OnResultsStale(bool stale);
  void ShowSection(const Model& model);

  void OnRunIteration(const Model& model);
  void OnRunFinished(const QString& error, bool cancelled);

  std::unique_ptr<Dialogs> dialogs_;
  // The loaded survey's file: no writer replaces it unless the user agreed
  // (saving edited picks over it).
  OverwriteProtection surveyProtection_;
  // The elevation file loaded for this survey: no writer replaces it.
  OverwriteProtection elevationProtection_;
  Survey survey_;
  LoadReport loadReport_;  // of the survey's file
  // The points of the elevation file loaded for this survey; a run gives
  // its sources and receivers their elevations from them.
  Settings settings_;
  Model model_;
  // The elevations of the stations of the run that gives model_.
  StationElevations runElevations_;
  BestIterationKeeper bestIteration_;  // of the last run

  bool surveyLoaded_ = false;
  bool resultAvailable_ = false;
  bool running_ = false;
  bool quitConfirmed_ = false;
  bool offerEnlarge_ = true;  // until enlarged, or a kept size is restored

  QMenu* miFile;
  QAction* miOpen;
  QMenu* miRecent;
  QAction* miLoadElevations;
  QAction* miSave;
  QAction* miSaveBest;
  QAction* miExport;
  QAction* miOpenProject;
  QMenu* miRecentProjects;
  QAction* miSaveProject;
  QAction* MenuItem1;
  QAction* miExit;
  QMenu* miInversion;
  QAction* miRun;
  QMenu* miOptions;
  QAction* miConfigure;
  QMenu* miHelp;
  QAction* miAbout;
  QAction* miUserGuide;

  QFrame* Panel1;
  QFrame* Panel2;
  QPushButton* btRunInversion;
  QTabWidget* pcKnown;
  QWidget* tsKnownVel;
  QWidget* tsKnownDepths;
  QTableWidget* SgKnownVel;
  QTableWidget* sgKnownDepths;
  ModelMapPage* tsModel;
  LineViewPage* tsSection;
  FitPage* tsFit;
  PicksPage* tsPicks;
  GatherPage* tsGathers;
  QAction* miOpenRecords;
  QAction* miSavePicks;
  QAction* miAssignLayers;
  QString openedPath_;
  // The elevation files read in this session, which the open dialog hides.
  QStringList elevationFiles_;
  TimeUnit sgtTimeUnit_ = TimeUnit::Seconds;  // last chosen for a .sgt file
  QWidget* tsSurvey;
  QPlainTextEdit* mmSurveySummary;
  QLabel* statusLabel_;
  QLabel* lbStartHint;
  QLabel* lbEnlargeHint;
  QProgressBar* runProgress_;
  QPushButton* btCancelRun_;
  RunWorker* worker_ = nullptr;
  std::unique_ptr<BusyCursor> runCursor_;
  std::unique_ptr<SessionStore> session_;
  UserGuideWindow* guide_ = nullptr;
};

}  // namespace stratovel
