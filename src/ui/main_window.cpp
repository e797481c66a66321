/*
 * Runs the main window, which owns the survey, the settings, the current model and the worker of a
 * running inversion, and keeps its pages in step with them. Opening a file or taking record picks
 * fills survey_ and hands it to the picks page; Invert takes the edited survey back, checks it in
 * a RunSession and gives that to a RunWorker. Each iteration returns through OnRunIteration into
 * model_ and the result pages, and OnRunFinished ends the run. running_ blocks the commands that
 * would change this state meanwhile, and UpdateCommands must follow each change of the flags it
 * reads.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iostream>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/output_file.h"
#include "common/user_message.h"
#include "output/coordinate_system.h"
#include "output/model_export.h"
#include "output/result_table.h"
#include "output/station_table.h"
#include "session/run_session.h"
#include "session/survey_file.h"
#include "survey/elevation_file.h"
#include "survey/known_depth.h"
#include "survey/known_velocity_row.h"
#include "survey/survey_elevations.h"
#include "survey/survey_summary.h"
#include "survey/travel_time_reader.h"
#include "ui/about_box.h"
#include "ui/busy_cursor.h"
#include "ui/configure_dialog.h"
#include "ui/dialogs.h"
#include "ui/fit_page.h"
#include "ui/gather_page.h"
#include "ui/line_view_page.h"
#include "ui/model_map_page.h"
#include "ui/picks_page.h"
#include "ui/run_worker.h"
#include "ui/session_store.h"
#include "ui/station_thicknesses.h"
#include "ui/user_guide.h"

namespace stratovel {

namespace {

constexpr int kDataRows = 999;
// The columns are x, y, the known value and the layer, and the code reads and fills them by index.
// The depth table gets one more column in frmMainCreate.
constexpr int kDataColumns = 4;
constexpr int kRowHeight = 24;
constexpr int kColumnWidth = 64;
// Initial geometry; the layouts let the window grow and shrink from it.
constexpr QPoint kInitialPosition(260, 153);
// Also the lower limit in UsableSize, so enlarging does not ask for less than this on a small
// screen.
constexpr QSize kInitialSize(487, 312);
// The size at which the maps, the section and the curves can be read; the
// start hint offers it while the window is smaller.
constexpr QSize kUsableSize(1000, 700);
const QString kProjectLink = QStringLiteral("project:");

// The side bar is at least 130 pixels wide, wider when its button needs it;
// the Invert button, at least 75 x 25 as its text and the style require,
// stands at (27, 24) in it.
constexpr int kSideBarMinimumWidth = 130;
constexpr QMargins kInvertMargins(27, 24, 10, 0);
constexpr QSize kInvertMinimumSize(75, 25);
constexpr int kStatusBarMinimumHeight = 23;

QString Greeting() {
  return QString::fromUtf8("  Tož vitaj, strýcu!");
}

// Paths are handed to the core in the file system's encoding.
std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}

QFrame* LoweredPanel(const QString& name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  return panel;
}

QAction* AddItem(QMenu* menu, const QString& name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  return action;
}

QMenu* AddMenu(QMenuBar* bar, const QString& name, const QString& text) {
  QMenu* menu = bar->addMenu(text);
  menu->setObjectName(name);
  return menu;
}

// The status after a file could not be read; the message box gives the
// reason.
std::string OpenFailedText(const QString& path, bool surveyStaysLoaded) {
  std::string text = "File not read: \"" + LocalPath(QFileInfo(path).fileName()) + "\".";
  if (surveyStaysLoaded) text += " The survey read before stays loaded.";
  return text;
}

// A table returns a null item for a cell that was never filled, so untouched and emptied cells
// both read as an empty string here.
std::string CellText(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

}  // namespace

// The order of the builders matters. The picks page is inserted before the Model tab and its
// command before a separator of the File menu, so menus and panels come first; the gathers page is
// inserted before the picks page in turn. SetShortcutsAndTips and UpdateCommands then touch
// widgets and actions of all of them.
TfrmMain::TfrmMain(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)) {
  // The dialogs must exist before the builders run, because the picks and gathers pages are
  // constructed with a reference to them. A null argument selects the real Qt dialogs, while a
  // caller may pass its own.
  if (!dialogs_) dialogs_ = std::make_unique<QtDialogs>(this);

  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Stratovel"));
  QFont courier(QStringLiteral("Courier"));
  courier.setStyleHint(QFont::TypeWriter);
  courier.setFixedPitch(true);
  courier.setPixelSize(12);
  setFont(courier);

  BuildMenus();
  BuildPanels();
  BuildPicksPage();
  BuildGatherPage();
  SetShortcutsAndTips();
  frmMainCreate();
  UpdateCommands();
  UpdateStartHint();

  move(kInitialPosition);
  resize(kInitialSize);
  SgKnownVel->setFocus();
}

TfrmMain::~TfrmMain() {
  if (worker_) {
    // Disconnecting comes first, so that no signal of the worker reaches a window being taken
    // apart. Cancelling is only a request, so the wait lasts until the worker has ended, and the
    // members are destroyed after that.
    worker_->disconnect(this);
    worker_->RequestCancel();
    worker_->Wait();
  }
}

void TfrmMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  miFile = AddMenu(bar, QStringLiteral("miFile"), QStringLiteral("&File"));
  miOpen = AddItem(miFile, QStringLiteral("miOpen"), QStringLiteral("&Open"));
  miRecent = miFile->addMenu(QStringLiteral("Open &Recent"));
  miRecent->setObjectName(QStringLiteral("miRecent"));
  // The two recent menus stay disabled until FillRecentMenu finds entries for them.
  miRecent->setEnabled(false);
  miLoadElevations =
      AddItem(miFile, QStringLiteral("miLoadElevations"), QStringLiteral("Load &elevations..."));
  miSave = AddItem(miFile, QStringLiteral("miSave"), QStringLiteral("&Save"));
  miSaveBest =
      AddItem(miFile, QStringLiteral("miSaveBest"), QStringLiteral("Save &best iteration..."));
  miExport = AddItem(miFile, QStringLiteral("miExport"), QStringLiteral("Ex&port..."));
  miOpenProject =
      AddItem(miFile, QStringLiteral("miOpenProject"), QStringLiteral("Open pro&ject..."));
  miRecentProjects = miFile->addMenu(QStringLiteral("Re&cent projects"));
  miRecentProjects->setObjectName(QStringLiteral("miRecentProjects"));
  miRecentProjects->setEnabled(false);
  miSaveProject =
      AddItem(miFile, QStringLiteral("miSaveProject"), QStringLiteral("Save projec&t..."));
  // The separator is kept in a member because BuildPicksPage inserts its "Save picks" command in
  // front of it.
  MenuItem1 = miFile->addSeparator();
  MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
  miExit = AddItem(miFile, QStringLiteral("miExit"), QStringLiteral("E&xit"));

  miInversion = AddMenu(bar, QStringLiteral("miInversion"), QStringLiteral("&Inversion"));
  miRun = AddItem(miInversion, QStringLiteral("miRun"), QStringLiteral("&Run"));

  miOptions = AddMenu(bar, QStringLiteral("miOptions"), QStringLiteral("&Options"));
  miConfigure = AddItem(miOptions, QStringLiteral("miConfigure"), QStringLiteral("&Configure"));

  miHelp = AddMenu(bar, QStringLiteral("miHelp"), QStringLiteral("&Help"));
  miUserGuide = AddItem(miHelp, QStringLiteral("miUserGuide"), QStringLiteral("User &guide"));
  miAbout = AddItem(miHelp, QStringLiteral("miAbout"), QStringLiteral("&About"));

  connect(miOpen, &QAction::triggered, this, &TfrmMain::miOpenClick);
  connect(miLoadElevations, &QAction::triggered, this, &TfrmMain::miLoadElevationsClick);
  connect(miSave, &QAction::triggered, this, &TfrmMain::miSaveClick);
  connect(miSaveBest, &QAction::triggered, this, &TfrmMain::miSaveBestClick);
  connect(miExport, &QAction::triggered, this, &TfrmMain::miExportClick);
  connect(miOpenProject, &QAction::triggered, this, &TfrmMain::miOpenProjectClick);
  connect(miSaveProject, &QAction::triggered, this, &TfrmMain::miSaveProjectClick);
  connect(miExit, &QAction::triggered, this, &TfrmMain::miExitClick);
  // The menu command and the Invert button share one slot, so both go through the same checks.
  connect(miRun, &QAction::triggered, this, &TfrmMain::btRunInversionClick);
  connect(miConfigure, &QAction::triggered, this, &TfrmMain::miConfigureClick);
  connect(miAbout, &QAction::triggered, this, &TfrmMain::miAboutClick);
  connect(miUserGuide, &QAction::triggered, this, &TfrmMain::miUserGuideClick);
}

void TfrmMain::BuildPanels() {
  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  Panel1 = LoweredPanel(QStringLiteral("Panel1"), central);
  Panel2 = LoweredPanel(QStringLiteral("Panel2"), central);
  // Panel1 takes every change of the window's width; the side bar keeps the
  // width its button needs.
  Panel2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  Panel2->setMinimumWidth(kSideBarMinimumWidth);
  row->addWidget(Panel1, 1);
  row->addWidget(Panel2);

  btRunInversion = new QPushButton(QStringLiteral("&Invert"), Panel2);
  btRunInversion->setObjectName(QStringLiteral("btRunInversion"));
  btRunInversion->setMinimumSize(kInvertMinimumSize);
  btRunInversion->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  btRunInversion->setDefault(true);
  connect(btRunInversion, &QPushButton::clicked, this, &TfrmMain::btRunInversionClick);
  auto* sideBar = new QVBoxLayout(Panel2);
  const int frame = Panel2->frameWidth();
  // The layout works inside the panel's frame, whose width is therefore taken off. With a frame 1
  // pixel wide the margins become 26 and 23, and the button again stands at (27, 24) of the panel.
  sideBar->setContentsMargins(kInvertMargins - QMargins(frame, frame, 0, 0));
  sideBar->addWidget(btRunInversion, 0, Qt::AlignLeft | Qt::AlignTop);
  sideBar->addStretch(1);

  pcKnown = new QTabWidget(Panel1);
  pcKnown->setObjectName(QStringLiteral("pcKnown"));
  // Until a survey is read: how to begin, with the recent files as links.
  lbStartHint = new QLabel(Panel1);
  lbStartHint->setObjectName(QStringLiteral("lbStartHint"));
  lbStartHint->setWordWrap(true);
  lbStartHint->setTextFormat(Qt::RichText);
  lbStartHint->setContentsMargins(4, 2, 4, 2);
  // A recent file's link is its percent-encoded path, a recent project's the
  // same after "project:" (an encoded path holds no ":").
  connect(lbStartHint, &QLabel::linkActivated, this, [this](const QString& link) {
    // A project's path is encoded separately after the prefix, so the prefix is cut off before
    // decoding. Decoding first could bring a colon of the path into play.
    if (link.startsWith(kProjectLink))
      OpenProject(QUrl::fromPercentEncoding(link.mid(kProjectLink.size()).toUtf8()));
    else
      OpenFile(QUrl::fromPercentEncoding(link.toUtf8()));
  });
  // One line of its own, so that the start hint keeps its height.
  lbEnlargeHint = new QLabel(
      QStringLiteral("<a href=\"enlarge\">Enlarge the window</a> for the maps and curves."),
      Panel1);
  lbEnlargeHint->setObjectName(QStringLiteral("lbEnlargeHint"));
  lbEnlargeHint->setTextFormat(Qt::RichText);
  lbEnlargeHint->setContentsMargins(4, 0, 4, 2);
  lbEnlargeHint->setToolTip(
      QStringLiteral("Makes the window 1000 x 700 (or as large as the "
                     "screen allows); its size is kept for the next "
                     "session."));
  connect(lbEnlargeHint, &QLabel::linkActivated, this, &TfrmMain::EnlargeToUsableSize);
  auto* fill = new QVBoxLayout(Panel1);
  fill->setContentsMargins(Panel1->frameWidth(), Panel1->frameWidth(), Panel1->frameWidth(),
                           Panel1->frameWidth());
  fill->setSpacing(0);
  fill->addWidget(lbStartHint);
  fill->addWidget(lbEnlargeHint);
  fill->addWidget(pcKnown);

  tsKnownVel = new QWidget;
  tsKnownVel->setObjectName(QStringLiteral("tsKnownVel"));
  SgKnownVel = new QTableWidget(tsKnownVel);
  SgKnownVel->setObjectName(QStringLiteral("SgKnownVel"));
  auto* velocityPage = new QVBoxLayout(tsKnownVel);
  velocityPage->setContentsMargins(0, 0, 0, 0);
  velocityPage->addWidget(SgKnownVel);
  pcKnown->addTab(tsKnownVel, QStringLiteral("Known Velocities"));

  tsKnownDepths = new QWidget;
  tsKnownDepths->setObjectName(QStringLiteral("tsKnownDepths"));
  sgKnownDepths = new QTableWidget(tsKnownDepths);
  sgKnownDepths->setObjectName(QStringLiteral("sgKnownDepths"));
  auto* depthPage = new QVBoxLayout(tsKnownDepths);
  depthPage->setContentsMargins(0, 0, 0, 0);
  depthPage->addWidget(sgKnownDepths);
  pcKnown->addTab(tsKnownDepths, QStringLiteral("Known Depths"));
  sgKnownDepths->setToolTip(
      QStringLiteral("Depths known at points (boreholes): x, y, the depth below the ground of\n"
                     "the top of the layer, and optionally its standard deviation (empty:\n"
                     "Options > Configure, \"Uncertainity of a known depth\"). Each row\n"
                     "pulls the thicknesses of the shots and receivers within two grid\n"
                     "spacings toward it, the nearer the more. The rows up to the first\n"
                     "empty x are used."));
  // Pages that show the last completed model.
  tsModel = new ModelMapPage;
  tsModel->setObjectName(QStringLiteral("tsModel"));
  pcKnown->addTab(tsModel, QStringLiteral("Model"));
  // Changes of the map display are handed to the session as they happen. Without an attached
  // session they last as long as the window.
  connect(tsModel, &ModelMapPage::displayChoicesChanged, this, [this] {
    if (session_) session_->SaveMapDisplay(tsModel->DisplayChoices());
  });
  tsSection = new LineViewPage;
  tsSection->setObjectName(QStringLiteral("tsSection"));
  pcKnown->addTab(tsSection, QStringLiteral("Section"));
  tsFit = new FitPage;
  tsFit->setObjectName(QStringLiteral("tsFit"));
  pcKnown->addTab(tsFit, QStringLiteral("Fit"));
  tsSurvey = new QWidget;
  tsSurvey->setObjectName(QStringLiteral("tsSurvey"));
  mmSurveySummary = new QPlainTextEdit(tsSurvey);
  mmSurveySummary->setObjectName(QStringLiteral("mmSurveySummary"));
  mmSurveySummary->setReadOnly(true);
  mmSurveySummary->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmSurveySummary->setPlainText(QStringLiteral("No survey loaded."));
  auto* surveyPage = new QVBoxLayout(tsSurvey);
  surveyPage->setContentsMargins(0, 0, 0, 0);
  surveyPage->addWidget(mmSurveySummary);
  pcKnown->addTab(tsSurvey, QStringLiteral("Survey"));
  pcKnown->setCurrentWidget(tsKnownVel);

  setCentralWidget(central);

  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setMinimumHeight(kStatusBarMinimumHeight);
  statusLabel_ = new QLabel(Greeting(), bar);
  statusLabel_->setObjectName(QStringLiteral("StatusBar1Text"));
  bar->addWidget(statusLabel_, 1);

  runProgress_ = new QProgressBar(bar);
  runProgress_->setObjectName(QStringLiteral("runProgress"));
  runProgress_->setMaximumWidth(120);
  runProgress_->setTextVisible(false);
  // The progress bar and the Cancel button are visible only while a run is on; btRunInversionClick
  // shows them and OnRunFinished hides them.
  runProgress_->setVisible(false);
  bar->addPermanentWidget(runProgress_);
  btCancelRun_ = new QPushButton(QStringLiteral("Cancel"), bar);
  btCancelRun_->setObjectName(QStringLiteral("btCancelRun"));
  btCancelRun_->setToolTip(
      QStringLiteral("Stop the run after the current stage or iteration (Esc)"));
  btCancelRun_->setVisible(false);
  bar->addPermanentWidget(btCancelRun_);
  connect(btCancelRun_, &QPushButton::clicked, this, &TfrmMain::CancelRun);
  // The shortcut works for the whole window at any time, which does no harm without a run, since
  // CancelRun returns at once when there is no worker.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &TfrmMain::CancelRun);
}

// Gives both tables the same shape and leaves the heading of the third column to the caller. Row
// labels count from 1, while the code that reads the cells counts from 0.
void TfrmMain::PrepareTable(QTableWidget* table, const QString& thirdHeader) {
  table->setRowCount(kDataRows);
  table->setColumnCount(kDataColumns);
  QStringList rowNumbers;
  rowNumbers.reserve(kDataRows);
  for (int row = 1; row <= kDataRows; ++row) rowNumbers << QString::number(row);
  table->setVerticalHeaderLabels(rowNumbers);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("x [m]"), QStringLiteral("y [m]"), thirdHeader, QStringLiteral("layer")});

  table->verticalHeader()->setDefaultSectionSize(kRowHeight);
  table->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table->setSelectionBehavior(QAbstractItemView::SelectItems);
  table->setTabKeyNavigation(true);
  table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table->setEditTriggers(QAbstractItemView::AllEditTriggers);
}

// Puts the window into its state before any session is attached: default settings and empty
// tables. AttachSession later overwrites what the last session stored.
void TfrmMain::frmMainCreate() {
  // Set here as well as in the program's entry, so that a window created in another way also reads
  // and writes numbers with a decimal point.
  QLocale::setDefault(QLocale::c());
  settings_ = Settings{};
  PrepareTable(SgKnownVel, QStringLiteral("v [km/s]"));
  PrepareTable(sgKnownDepths, QStringLiteral("depth [m]"));
  // PrepareTable sets the column count to four, so the fifth column can be added only after it.
  // KnownDepthRows reads that column, index 4, as the deviation.
  sgKnownDepths->setColumnCount(kDataColumns + 1);
  sgKnownDepths->setHorizontalHeaderItem(kDataColumns,
                                         new QTableWidgetItem(QStringLiteral("std [m]")));
  settings_.UseOctaveScript = false;
}

QString TfrmMain::SurveySummaryText() const {
  return mmSurveySummary->toPlainText();
}

QString TfrmMain::StatusText() const {
  return statusLabel_->text();
}

// Derives the state of the commands from running_, surveyLoaded_, resultAvailable_, bestIteration_
// and the filled recent menus. It keeps nothing itself, so whoever changes one of these has to
// call it. Exit, Cancel and the help commands are left out, as they stay usable during a run.
void TfrmMain::UpdateCommands() {
  miOpen->setEnabled(!running_);
  miConfigure->setEnabled(!running_);
  btRunInversion->setEnabled(surveyLoaded_ && !running_);
  miRun->setEnabled(surveyLoaded_ && !running_);
  miSave->setEnabled(resultAvailable_ && !running_);
  miSaveBest->setEnabled(bestIteration_.HasIteration() && !running_);
  miExport->setEnabled(resultAvailable_ && !running_);
  miRecent->setEnabled(!miRecent->isEmpty() && !running_);
  miRecentProjects->setEnabled(!miRecentProjects->isEmpty() && !running_);
  miLoadElevations->setEnabled(surveyLoaded_ && !running_);
  miSavePicks->setEnabled(surveyLoaded_ && !running_);
  miOpenProject->setEnabled(!running_);
  miSaveProject->setEnabled(surveyLoaded_ && !running_);
  miAssignLayers->setEnabled(surveyLoaded_ && !running_);
  miOpenRecords->setEnabled(!running_);
}

// Runs a command and turns whatever it throws into a message, so that no exception escapes into
// Qt's event loop. A throw skips the rest of the command, which is why the commands work on local
// values first and assign members late. The specific handlers must stand before the catch-all, or
// they would not be reached.
void TfrmMain::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const FirstLineError& error) {
    dialogs_->ShowErrorAbort(FromStd(error.what()));
  } catch (const RunCancelled&) {
    // A cancelled command is the user's own wish and no error, so it gets a line in the status bar
    // and no message box.
    SetStatusText(RunCancelled().what());
  } catch (...) {
    dialogs_->ShowError(FromStd(UserMessage(std::current_exception())));
  }
}

void TfrmMain::miOpenClick() {
  if (running_) return;
  const QString folder = openedPath_.isEmpty() ? QString() : QFileInfo(openedPath_).absolutePath();
  const std::optional<QString> path = dialogs_->OpenFileName(folder, elevationFiles_);
  if (!path) return;
  OpenFile(*path);
}

bool TfrmMain::OpenFile(const QString& path) {
  if (running_) return false;
  // Edits are counted only when a survey is loaded. The question comes before anything else is
  // asked or read, so declining it leaves everything as it was.
  const int pickEdits = surveyLoaded_ ? tsPicks->EditCount() : 0;
  if (pickEdits > 0 && !dialogs_->ConfirmDiscardPickEdits(pickEdits)) return false;
  const std::string local = LocalPath(path);
  SurveyFileOptions fileOptions;
  // This format needs a time unit from the user before it can be read. Cancelling the question
  // cancels the opening; an answer is remembered even if the reading fails afterwards.
  if (SurveyFormatOf(local) == SurveyFormat::Sgt) {
    const std::optional<TimeUnit> unit =
        dialogs_->SgtTimeUnit(path, Dialogs::SgtAccess::Read, sgtTimeUnit_);
    if (!unit) return false;
    RememberSgtTimeUnit(*unit);
    fileOptions.SgtTimeUnit = *unit;
  }
  bool read = false;
  RunCommand([&] {
    // The file is read into locals, and the members are replaced once that has succeeded. A file
    // that cannot be read therefore leaves the earlier survey and its picks in place.
    Survey loaded;
    LoadReport report;
    try {
      // The busy cursor lives inside the try block, so it is gone before the error or the warning
      // box appears.
      BusyCursor busy;
      loaded = ReadSurveyFile(local, fileOptions, &report);
    } catch (...) {
      // Said before the error is shown, so that no earlier success stands
      // beside it.
      SetStatusText(OpenFailedText(path, surveyLoaded_));
      throw;
    }
    // The path is used here before the next lines move loaded away. The protection of an elevation
    // file is dropped, since that file belonged to the survey now replaced.
    surveyProtection_ = OverwriteProtection(loaded.InputPath);
    elevationProtection_ = OverwriteProtection();
    survey_ = std::move(loaded);
    loadReport_ = report;
    // The flag and the path are set before the pages and texts are refreshed, because
    // UpdateCaption, UpdateCommands and UpdateStartHint read them.
    surveyLoaded_ = true;
    openedPath_ = path;
    tsPicks->SetSurvey(survey_);
    setWindowTitle(QStringLiteral("Stratovel - ") + path);
    SetStatusText("File read successfully.");
    mmSurveySummary->setPlainText(FromStd(SurveySummary(survey_, report)));
    UpdateCommands();
    UpdateStartHint();
    // Set before the warning box: a file with warnings counts as read and is entered among the
    // recent files.
    read = true;
    if (!report.Warnings.empty())
      dialogs_->ShowWarning(QStringLiteral("The file was read, but check it:\n") +
                            FromStd(WarningLines(report)) +
                            QStringLiteral("The \"Survey\" page shows the load summary."));
  });
  // Only a file that was read enters the recent list. FillRecentMenu has to follow, since the menu
  // and the start hint are built from that list and do not watch it.
  if (read && session_) {
    session_->AddRecentFile(QFileInfo(path).absoluteFilePath());
    session_->Sync();
    FillRecentMenu();
  }
  return read;
}

// The elevations belong to the survey's site: they give the sources and
// receivers their elevations now and at every run of this survey, and the
// model shown its ground at once.
void TfrmMain::miLoadElevationsClick() {
  if (running_ || !surveyLoaded_) return;
  const std::optional<QString> path = dialogs_->ElevationFileName();
  if (!path) return;
  RunCommand([&] {
    std::vector<SurfacePoint> points;
    {
      BusyCursor busy;
      points = ReadElevationFile(LocalPath(*path));
      // From here on survey_ carries the elevations. The points are copied, as the model and the
      // picks page need them too.
      AttachElevations(survey_, points);
      elevationProtection_ = OverwriteProtection(LocalPath(*path), kElevationFileKind);
      const QString elevationFile = QFileInfo(*path).absoluteFilePath();
      // Each elevation file is listed once however often it is loaded, by its absolute path. The
      // list is handed to the dialog of File > Open.
      if (!elevationFiles_.contains(elevationFile)) elevationFiles_.append(elevationFile);
      // A model already shown gets its new ground without another run. runElevations_ has to be
      // renewed before ShowSection, which takes the ground under the stations from it.
      if (resultAvailable_) {
        SetGroundSurface(model_, points);
        tsModel->ShowModel(model_);
        runElevations_ = ElevationsOfStations(survey_);
        ShowSection(model_);
      }
    }
    // The count is taken first, because the next line moves the points away. The picks page needs
    // them as well: a run replaces survey_ by the survey that page returns.
    const std::size_t count = points.size();
    tsPicks->SetElevationPoints(std::move(points));
    mmSurveySummary->setPlainText(FromStd(SurveySummary(survey_, loadReport_)));
    SetStatusText("Elevations read: " + std::to_string(count) + " points from " +
                  LocalPath(QFileInfo(*path).fileName()));
  });
}

void TfrmMain::miSaveClick() {
  if (running_ || !resultAvailable_) return;
  SaveModelAs(model_);
}

// The iteration of the last run with the lowest RMS, which need not be the
// last one when the misfit does not fall steadily.
void TfrmMain::miSaveBestClick() {
  if (running_ || !bestIteration_.HasIteration()) return;
  SaveModelAs(*bestIteration_.Best());
  SetStatusText("Saved iteration " + std::to_string(bestIteration_.Iteration()) + " (" +
                MisfitName(bestIteration_.Measure()) + ": " + FormatReal(bestIteration_.Rms()) +
                ")");
}

// A name typed without an extension gets ".csv", the format written.
void TfrmMain::SaveModelAs(const Model& model) {
  const std::optional<QString> chosen = dialogs_->SaveFileName(
      ProposedOutputPath(QStringLiteral("_it%1.csv").arg(model.IterationNo)));
  if (!chosen) return;
  QString path = *chosen;
  // Only a name without any extension is completed, so "result" becomes "result.csv" while
  // "result.txt" stays as typed.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  RunCommand([&] {
    BusyCursor busy;
    SaveResults(LocalPath(path), model, settings_.TableFlagColumns);
  });
}

// The survey's folder and base name followed by suffix: where the result
// tables of its runs are written too.
QString TfrmMain::ProposedOutputPath(const QString& suffix) const {
  // For a survey "line.2.sgt" and the suffix "_it5.csv" the result is "line.2_it5.csv" in the
  // survey's folder, because completeBaseName removes the last extension alone.
  const QFileInfo survey(openedPath_);
  return QDir(survey.absolutePath()).filePath(survey.completeBaseName() + suffix);
}

// Keeps the unit as the next question's proposal and passes it to the picks page. That page's own
// choice arrives here by signal too, so both places stay on one unit, and with a session it is
// stored at once and not only at closing.
void TfrmMain::RememberSgtTimeUnit(TimeUnit unit) {
  sgtTimeUnit_ = unit;
  tsPicks->SetSgtTimeUnit(unit);
  if (!session_) return;
  session_->SaveSgtTimeUnit(unit);
  session_->Sync();
}

// Takes over the store and restores from it the settings, both tables, the map display, the layout
// and the recent files. A null store means that nothing is restored now or saved later. It relies
// on the pages being built, as the stored values go straight into them.
void TfrmMain::AttachSession(std::unique_ptr<SessionStore> store) {
  session_ = std::move(store);
  if (!session_) return;
  settings_ = session_->LoadSettings();
  sgtTimeUnit_ = session_->LoadSgtTimeUnit();
  tsPicks->SetSgtTimeUnit(sgtTimeUnit_);
  SgKnownVel->clearContents();
  const std::vector<KnownVelocityRow> rows = session_->LoadKnownVelocities();
  // Stored rows beyond the table's length are left out. The texts go back into the cells as they
  // were typed, without being checked here.
  for (std::size_t i = 0; i < rows.size() && static_cast<int>(i) < SgKnownVel->rowCount(); ++i) {
    const int row = static_cast<int>(i);
    // The order has to match the table's columns, x, y, velocity and layer, which
    // KnownVelocityRows reads back by index.
    const std::string* texts[] = {&rows[i].X, &rows[i].Y, &rows[i].Velocity, &rows[i].Layer};
    for (int column = 0; column < kDataColumns; ++column)
      SgKnownVel->setItem(row, column, new QTableWidgetItem(FromStd(*texts[column])));
  }
  sgKnownDepths->clearContents();
  const std::vector<KnownDepthRow> depths = session_->LoadKnownDepths();
  for (std::size_t i = 0; i < depths.size() && static_cast<int>(i) < sgKnownDepths->rowCount();
       ++i) {
    const int row = static_cast<int>(i);
    const std::string* texts[] = {&depths[i].X, &depths[i].Y, &depths[i].Depth, &depths[i].Layer,
                                  &depths[i].Deviation};
    for (int column = 0; column < kDataColumns + 1; ++column)
      sgKnownDepths->setItem(row, column, new QTableWidgetItem(FromStd(*texts[column])));
  }
  tsModel->SetDisplayChoices(session_->LoadMapDisplay());
  RestoreLayout();
  FillRecentMenu();
}

// The geometry and splitters of the last session; a first session keeps the
// initial geometry.
void TfrmMain::RestoreLayout() {
  // Expects session_ to be set, which AttachSession has made sure of.
  const QByteArray geometry = session_->LoadWindowGeometry();
  if (!geometry.isEmpty()) {
    restoreGeometry(geometry);
    // A stored geometry means the user has already had a window of a chosen size, so the offer to
    // enlarge it is withdrawn.
    offerEnlarge_ = false;
    lbEnlargeHint->setVisible(false);
  }
  const QMap<QString, QByteArray> states = session_->LoadSplitterStates();
  // Splitters are matched by object name, with unnamed ones skipped here and in SaveSession.
  // Renaming one loses its stored position, and two with the same name would share one.
  for (QSplitter* splitter : findChildren<QSplitter*>())
    if (!splitter->objectName().isEmpty() && states.contains(splitter->objectName()))
      splitter->restoreState(states[splitter->objectName()]);
}

// Rebuilds both recent menus from the session, then the start hint, which shows the same lists.
// One helper serves both, with the member function to open an entry passed in.
void TfrmMain::FillRecentMenu() {
  const auto fill = [this](QMenu* menu, const QStringList& files, const QString& name,
                           bool (TfrmMain::*open)(const QString&)) {
    menu->clear();
    for (int i = 0; i < files.size(); ++i) {
      const QString path = files[i];
      // The path is filled in last, so a "%1" inside a file name is not taken for a place marker.
      // The ampersand makes the number the entry's key: the first reads "1" and then the path.
      QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
      action->setObjectName(name + QString::number(i + 1));
      connect(action, &QAction::triggered, this, [this, path, open] { (this->*open)(path); });
    }
    menu->setEnabled(!files.isEmpty() && !running_);
  };
  fill(miRecent, session_ ? session_->RecentFiles() : QStringList(), QStringLiteral("miRecent"),
       &TfrmMain::OpenFile);
  fill(miRecentProjects, session_ ? session_->RecentProjects() : QStringList(),
       QStringLiteral("miRecentProject"), &TfrmMain::OpenProject);
  UpdateStartHint();
}

void TfrmMain::UpdateStartHint() {
  lbStartHint->setVisible(!surveyLoaded_);
  lbEnlargeHint->setVisible(!surveyLoaded_ && offerEnlarge_);
  if (surveyLoaded_) return;
  QString text = QStringLiteral("Open a survey to begin: File &gt; Open (Ctrl+O).");
  const auto links = [&text](const QStringList& files, const QString& head, const QString& prefix) {
    // At most four links of each kind are shown. The single arg call with four values replaces all
    // markers in one pass; chained calls would mistake the "%2" in an encoded "%2F" of a path for
    // a marker. The file name is escaped because the label shows rich text.
    for (int i = 0; i < files.size() && i < 4; ++i)
      text += QStringLiteral("%1<a href=\"%2%3\">%4</a>")
                  .arg(i == 0 ? head : QStringLiteral(", "), prefix,
                       QString::fromUtf8(QUrl::toPercentEncoding(files[i])),
                       QFileInfo(files[i]).fileName().toHtmlEscaped());
  };
  links(session_ ? session_->RecentFiles() : QStringList(), QStringLiteral(" Recent: "), QString());
  links(session_ ? session_->RecentProjects() : QStringList(), QStringLiteral(". Projects: "),
        kProjectLink);
  lbStartHint->setText(text);
}

// The wanted size, cut to the screen and then raised to the initial size. An available area of
// 1366 x 728 leaves 1326 x 668 and gives 1000 x 668; one of 500 x 400 leaves 460 x 340 and gives
// 487 x 340.
QSize TfrmMain::UsableSize() const {
  const QScreen* shown = screen();
  if (!shown) return kUsableSize;
  // Room for the window's frame and a panel of the desktop.
  const QSize room = shown->availableGeometry().size() - QSize(40, 60);
  return kUsableSize.boundedTo(room).expandedTo(kInitialSize);
}

// Keeps the window's position where the larger window still fits on its
// screen, else moves it up and left until it does.
void TfrmMain::EnlargeToUsableSize() {
  offerEnlarge_ = false;
  lbEnlargeHint->setVisible(false);
  resize(UsableSize());
  if (const QScreen* shown = screen()) {
    const QRect available = shown->availableGeometry();
    const QRect frame = frameGeometry();
    QPoint position = frame.topLeft();
    // QRect's right edge is left + width - 1, hence the + 1. On a screen ending at 1365, a frame
    // 1010 wide at x = 400 would end at 1409 and moves to 1365 - 1010 + 1 = 356. The maximum keeps
    // the left edge on the screen if the frame is wider than it.
    if (frame.right() > available.right())
      position.setX(std::max(available.left(), available.right() - frame.width() + 1));
    if (frame.bottom() > available.bottom())
      position.setY(std::max(available.top(), available.bottom() - frame.height() + 1));
    if (position != frame.topLeft()) move(position);
  }
  UpdateStartHint();
}

// Stores the whole state of the window and writes it out with Sync at the end. Besides closing,
// the configure dialog, the picker settings and a newly chosen coordinate system call it.
void TfrmMain::SaveSession() {
  if (!session_) return;
  session_->SaveSettings(settings_);
  session_->SaveKnownVelocities(KnownVelocityRows());
  session_->SaveKnownDepths(KnownDepthRows());
  session_->SaveMapDisplay(tsModel->DisplayChoices());
  QMap<QString, QByteArray> splitters;
  for (const QSplitter* splitter : findChildren<QSplitter*>())
    if (!splitter->objectName().isEmpty())
      splitters[splitter->objectName()] = splitter->saveState();
  session_->SaveWindowLayout(saveGeometry(), splitters);
  session_->Sync();
}

// Writes the current model for GIS, Surfer or ParaView; the chosen name's
// extension is dropped, the writer adds its own.
void TfrmMain::miExportClick() {
  if (running_ || !resultAvailable_) return;
  const std::optional<Dialogs::ExportChoice> choice =
      dialogs_->ExportFileName(ProposedOutputPath(QStringLiteral("_it%1").arg(model_.IterationNo)));
  if (!choice) return;
  // The station table comes from another writer than the node exports and takes no base name, so
  // it leaves this path early.
  if (choice->format == QLatin1String(kStationTableFormat)) {
    ExportStationTable(choice->path);
    return;
  }
  RunCommand([&] {
    const std::optional<ExportFormat> format = ExportFormatFromName(choice->format.toStdString());
    if (!format) throw InputOutputError("Unknown export format " + choice->format.toStdString());
    QString base = choice->path;
    const QString extension = QLatin1Char('.') + choice->format;
    // ExportModel gets the name without its extension. For a format "tif", "map.TIF" becomes
    // "map", while "map.v2" keeps its ending because it is not the format's own.
    if (base.endsWith(extension, Qt::CaseInsensitive)) base.chop(extension.size());
    // These two formats are written with a coordinate system, so it is asked for, with the last
    // one as the proposal. Cancelling the question ends the export before a file is written.
    if (*format == ExportFormat::GeoTiff || *format == ExportFormat::EsriAsciiGrid) {
      const std::optional<QString> crs =
          dialogs_->ExportCoordinateSystem(FromStd(settings_.CoordinateSystem));
      if (!crs) return;
      // The check stands before the assignment, so a text it refuses by throwing does not enter
      // the settings or the session.
      CheckCoordinateSystem(crs->toStdString());
      settings_.CoordinateSystem = crs->trimmed().toStdString();
      SaveSession();
    }
    BusyCursor busy;
    const std::vector<std::string> written =
        ExportModel(model_, *format, LocalPath(base), {}, settings_.CoordinateSystem);
    SetStatusText("Exported " + std::to_string(written.size()) + " file(s): " + written.front() +
                  (written.size() > 1 ? " ..." : ""));
  });
}

// The thickness under every source and receiver as solved, beside the node
// exports, which hold one value per node; a name without an extension gets
// ".csv".
void TfrmMain::ExportStationTable(QString path) {
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  RunCommand([&] {
    // Uses the elevations noted for the model's run, not those of survey_, which may have been
    // replaced since.
    const std::vector<StationThickness> stations = StationThicknesses(model_, runElevations_);
    if (stations.empty())
      throw InputOutputError("The model holds no thicknesses to export: \"" + LocalPath(path) +
                             "\"");
    BusyCursor busy;
    // The lowest layer has no base and so no thickness: a model of three layers has two per
    // station.
    WriteStationTable(LocalPath(path), stations, model_.LayerCount - 1, settings_.TableFlagColumns);
    SetStatusText("Exported " + std::to_string(stations.size()) + " stations: " + LocalPath(path));
  });
}

// Prepares a run in the window's thread and then leaves it to a worker. The session stays null if
// anything in the preparation throws, and the method then ends with the message shown and no run
// started.
void TfrmMain::btRunInversionClick() {
  if (running_ || !surveyLoaded_) return;
  // A run takes the picks as edited on the "Picks" page.
  std::unique_ptr<RunSession> session;
  RunCommand([&] {
    survey_ = tsPicks->EditedSurvey();
    survey_.KnownDepths = KnownDepthsFromRows(KnownDepthRows());
    // Held in a local until Check has passed, so a refused session is destroyed with the exception
    // and never reaches the worker.
    auto checked = std::make_unique<RunSession>(survey_, settings_, KnownVelocityRows());
    // Has to be asked for before the run, since OnRunFinished fetches the best iteration from the
    // session.
    checked->KeepBestIteration();
    // Refused here with the figures at fault rather than after the
    // direct-wave stage, or by running out of memory.
    checked->Check();
    // The stations' elevations are noted at the start, so the section and the station table fit
    // the run they belong to.
    runElevations_ = ElevationsOfStations(survey_);
    session = std::move(checked);
  });
  if (!session) return;
  // Called after the check, so a refused run does not alter what the picks page holds as the picks
  // of the last run.
  tsPicks->MarkRun();
  bestIteration_ = BestIterationKeeper{};
  worker_ = new RunWorker(std::move(session), model_, this);
  connect(worker_, &RunWorker::statusText, this,
          [this](const QString& text) { SetStatusText(text.toStdString()); });
  connect(worker_, &RunWorker::progress, this, [this](int value, int maximum) {
    runProgress_->setMaximum(maximum);
    runProgress_->setValue(value);
  });
  connect(worker_, &RunWorker::nonFatalError, this,
          [this](const QString& message) { dialogs_->ShowErrorAbort(message); });
  connect(worker_, &RunWorker::iterationCompleted, this, &TfrmMain::OnRunIteration);
  connect(worker_, &RunWorker::finished, this, &TfrmMain::OnRunFinished);

  running_ = true;
  // Held in a member so that the cursor lasts beyond this method, until OnRunFinished releases it.
  runCursor_ = std::make_unique<BusyCursor>(Qt::BusyCursor);
  runProgress_->setValue(0);
  runProgress_->setVisible(true);
  btCancelRun_->setEnabled(true);
  btCancelRun_->setVisible(true);
  // running_ is already set, so the commands are locked before the worker starts.
  UpdateCommands();
  worker_->Start();
}

// Keeps the latest completed iteration in model_, from which Save and Export write. A run
// cancelled during iteration 4 therefore leaves iteration 3 in place.
void TfrmMain::OnRunIteration(const Model& model) {
  model_ = model;
  IterationCompleted(model_);
}

// The session has removed the tables an early end leaves incomplete.
void TfrmMain::OnRunFinished(const QString& error, bool cancelled) {
  if (worker_) {
    // The worker must have ended before its session is read. The best iteration is copied out
    // here, because the session is destroyed a few lines below.
    worker_->Wait();
    bestIteration_ = worker_->Session().BestIteration();
    // The session's lock on its outputs goes now: Invert may be pressed
    // again before the worker is deleted.
    worker_->TakeSession().reset();
    // Deleted later and not at once, as this slot is called by a signal of the worker itself.
    worker_->deleteLater();
    worker_ = nullptr;
  }
  // Cleared before UpdateCommands and before close at the end: closeEvent accepts a confirmed quit
  // only when no run is on.
  running_ = false;
  runCursor_.reset();
  runProgress_->setVisible(false);
  btCancelRun_->setVisible(false);
  UpdateCommands();
  if (cancelled)
    SetStatusText(RunCancelled().what());
  else if (!error.isEmpty() && !quitConfirmed_)
    dialogs_->ShowError(error);
  // The second half of quitting during a run. closeEvent had refused the first attempt, and now it
  // saves the session and accepts without asking again.
  if (quitConfirmed_) close();
}

// Only asks the worker to stop; the run ends later in OnRunFinished. The button is disabled so
// that the request shows as taken, and the next run enables it again.
void TfrmMain::CancelRun() {
  if (!worker_) return;
  worker_->RequestCancel();
  btCancelRun_->setEnabled(false);
  SetStatusText("Cancelling the run...");
}

void TfrmMain::WaitForRun() {
  // running_ falls in OnRunFinished, which needs this thread's event loop to be called. Blocking
  // here without processing events would therefore not end.
  while (running_)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void TfrmMain::miConfigureClick() {
  if (running_) return;
  RunCommand([&] {
    TfrmConfigure dialog(settings_, this);
    dialog.CopySettingsIn();
    // The settings change only when the dialog is accepted. If CopySettingsOut throws, the session
    // is not saved and RunCommand shows the reason.
    if (dialogs_->ExecModal(dialog)) dialog.CopySettingsOut(*dialogs_);
    SaveSession();
  });
}

void TfrmMain::miAboutClick() {
  RunCommand([&] {
    TfrmAbout about(this);
    dialogs_->ExecModal(about);
  });
}

void TfrmMain::miUserGuideClick() {
  // The guide is made at the first call and reused afterwards, so it keeps its place while the
  // user works on. As a child of this window it is deleted with it.
  if (!guide_) guide_ = new UserGuideWindow(this);
  guide_->show();
  guide_->raise();
  guide_->activateWindow();
}

// The standard keys of the commands, and what each page and the Invert
// button are for.
void TfrmMain::SetShortcutsAndTips() {
  miOpen->setShortcut(QKeySequence::Open);
  miSave->setShortcut(QKeySequence::Save);
  miExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  miRun->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
  miUserGuide->setShortcut(QKeySequence(Qt::Key_F1));
  btRunInversion->setToolTip(
      QStringLiteral("Run the inversion of the picks as edited, with the settings of Options > "
                     "Configure (F5, Ctrl+R, Enter)"));
  const std::pair<QWidget*, const char*> tips[] = {
      {tsKnownVel,
       "Velocities known at points: x [m], y [m], v [km/s for a survey in m and ms], layer "
       "(2 = the layer below the top one, whose velocity is v1; layer 1's v0 comes from the "
       "direct waves)"},
      {tsKnownDepths,
       "Depths known at points: x [m], y [m], depth [m] below the ground to the top of the "
       "layer (2: the base of layer 1, z0), layer"},
      {tsGathers, "Shot records: see the traces and pick first arrivals"},
      {tsPicks,
       "The picks: time against offset or travel-time curves; number the layers, "
       "delete or retime picks"},
      {tsModel, "Map of any quantity of the last run's model"},
      {tsSection,
       "Vertical section along the line or a profile: ground, refractors with their "
       "deviations, layer velocities"},
      {tsFit, "Observed and predicted times, the misfit per iteration, residuals per receiver"},
      {tsSurvey, "What was read from the survey file, with its warnings"},
  };
  // Pages are looked up by widget and not by number, since the gathers and picks pages are
  // inserted ahead of others and shift the positions.
  for (const auto& [page, tip] : tips)
    pcKnown->setTabToolTip(pcKnown->indexOf(page), QString::fromUtf8(tip));
}

void TfrmMain::miExitClick() {
  close();
}

// With unsaved pick edits the question about them is the question about
// quitting; a run still has to be cancelled.
bool TfrmMain::ConfirmClose() {
  const int recordPicks = tsGathers->UnsavedChanges();
  if (recordPicks > 0 && !dialogs_->ConfirmDiscardRecordPicks(recordPicks, QStringLiteral("Quit")))
    return false;
  const int edits = surveyLoaded_ ? tsPicks->EditCount() : 0;
  if (edits == 0) return running_ ? dialogs_->ConfirmCancelRunAndQuit() : dialogs_->ConfirmQuit();
  switch (dialogs_->AskQuitWithUnsavedPicks(edits)) {
    case Dialogs::UnsavedPicksAnswer::SavePicks:
      // If the picks were not saved, quitting stops here, so the edits are not lost.
      if (!tsPicks->SavePicksCommand()) return false;
      break;
    case Dialogs::UnsavedPicksAnswer::Discard:
      break;
    case Dialogs::UnsavedPicksAnswer::Cancel:
      return false;
  }
  return !running_ || dialogs_->ConfirmCancelRunAndQuit();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Quitting during a run takes two passes. The first asks, sets quitConfirmed_, cancels and
  // ignores the event; once OnRunFinished has cleared running_ it calls close, which arrives here.
  // Further attempts in between are not asked about again, because quitConfirmed_ is already set.
  if (quitConfirmed_ && !running_) {
    quitConfirmed_ = false;
    SaveSession();
    event->accept();
    return;
  }
  const bool confirmed = quitConfirmed_ || ConfirmClose();
  if (!confirmed) {
    event->ignore();
    return;
  }
  if (running_) {
    // The run stops at its next safe point; OnRunFinished closes the window.
    quitConfirmed_ = true;
    CancelRun();
    event->ignore();
    return;
  }
  SaveSession();
  event->accept();
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
  // The Invert button is the window's default button.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The default mark of a button has its effect in dialogs, so the main window handles Enter
  // itself. Only keys that the focused widget left unused arrive here, and with the button
  // disabled they go on to the base class.
  if (enter && btRunInversion->isEnabled()) {
    btRunInversion->click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TfrmMain::SetStatusText(const std::string& text) {
  statusLabel_->setText(FromStd(text));
}

// Collects the rows as typed and leaves turning them into numbers to the run. The first empty x
// ends the list: with rows 1, 2 and 4 filled, only 1 and 2 are used. The text is not trimmed, so a
// blank in the x cell does not count as empty.
std::vector<KnownVelocityRow> TfrmMain::KnownVelocityRows() {
  std::vector<KnownVelocityRow> rows;
  for (int row = 0; row < SgKnownVel->rowCount(); ++row) {
    std::string x = CellText(SgKnownVel, row, 0);
    if (x.empty()) break;
    rows.push_back({std::move(x), CellText(SgKnownVel, row, 1), CellText(SgKnownVel, row, 2),
                    CellText(SgKnownVel, row, 3)});
  }
  return rows;
}

// Follows the same rule as the velocity rows, with the deviation as a fifth text that may be
// empty.
std::vector<KnownDepthRow> TfrmMain::KnownDepthRows() {
  std::vector<KnownDepthRow> rows;
  for (int row = 0; row < sgKnownDepths->rowCount(); ++row) {
    std::string x = CellText(sgKnownDepths, row, 0);
    if (x.empty()) break;
    rows.push_back({std::move(x), CellText(sgKnownDepths, row, 1), CellText(sgKnownDepths, row, 2),
                    CellText(sgKnownDepths, row, 3), CellText(sgKnownDepths, row, 4)});
  }
  return rows;
}

// Brings the result pages up to the given model after each iteration, not just at the end of a
// run, and then allows saving and exporting once the run is over.
void TfrmMain::IterationCompleted(const Model& model) {
  tsModel->SetSurveyName(QFileInfo(openedPath_).fileName());
  tsModel->ShowModel(model);
  ShowSection(model);
  tsFit->ShowModel(model);
  tsPicks->ShowModel(model);
  tsGathers->ShowModel(model);
  OnResultsStale(tsPicks->ResultsStale());
  resultAvailable_ = true;
  UpdateCommands();
}

// The "Picks" page with its two commands, File > Save picks and
// Inversion > Assign layers.
void TfrmMain::BuildPicksPage() {
  tsPicks = new PicksPage(*dialogs_);
  tsPicks->setObjectName(QStringLiteral("tsPicks"));
  // Inserted by the neighbour's position, which yields the order Picks, Model, Section, Fit,
  // Survey. The known velocities are made current again, so that they stay the page shown at the
  // start.
  pcKnown->insertTab(pcKnown->indexOf(tsModel), tsPicks, QStringLiteral("Picks"));
  pcKnown->setCurrentWidget(tsKnownVel);
  miSavePicks = new QAction(QStringLiteral("Save picks"), this);
  miSavePicks->setObjectName(QStringLiteral("miSavePicks"));
  miFile->insertAction(MenuItem1, miSavePicks);
  miAssignLayers =
      AddItem(miInversion, QStringLiteral("miAssignLayers"), QStringLiteral("Assign &layers..."));
  connect(miSavePicks, &QAction::triggered, tsPicks, &PicksPage::SavePicksCommand);
  connect(miAssignLayers, &QAction::triggered, this, [this] {
    // The page is brought to the front first, so the user sees the picks that the command is about
    // to number.
    pcKnown->setCurrentWidget(tsPicks);
    tsPicks->AssignLayersCommand();
  });
  connect(tsPicks, &PicksPage::editCountChanged, this, &TfrmMain::UpdateCaption);
  connect(tsPicks, &PicksPage::statusText, this,
          [this](const QString& text) { SetStatusText(text.toStdString()); });
  connect(tsPicks, &PicksPage::resultsStaleChanged, this, &TfrmMain::OnResultsStale);
  connect(tsPicks, &PicksPage::sgtTimeUnitChosen, this, &TfrmMain::RememberSgtTimeUnit);
}

// The section of the model along its stations, titled and saved by the
// survey's name and folder; the maps are saved there too.
void TfrmMain::ShowSection(const Model& model) {
  const QFileInfo file(openedPath_);
  tsModel->SetSaveProposal(file.absolutePath(), file.completeBaseName());
  tsSection->SetSaveFolder(file.absolutePath());
  tsSection->ShowModel(model, StationThicknesses(model, runElevations_), file.fileName());
}

// The "Gathers" page, where shot records are seen and picked, and File >
// Open shot records.
void TfrmMain::BuildGatherPage() {
  tsGathers = new GatherPage(*dialogs_);
  tsGathers->setObjectName(QStringLiteral("tsGathers"));
  pcKnown->insertTab(pcKnown->indexOf(tsPicks), tsGathers, QStringLiteral("Gathers"));
  pcKnown->setCurrentWidget(tsKnownVel);
  miOpenRecords = new QAction(QStringLiteral("Open shot &records..."), this);
  miOpenRecords->setObjectName(QStringLiteral("miOpenRecords"));
  // Placed in front of "Open Recent" and so next to Open; a submenu is addressed in its parent by
  // its menuAction.
  miFile->insertAction(miRecent->menuAction(), miOpenRecords);
  connect(miOpenRecords, &QAction::triggered, this, [this] {
    if (running_) return;
    if (tsGathers->OpenRecordsCommand()) pcKnown->setCurrentWidget(tsGathers);
  });
  connect(tsGathers, &GatherPage::statusText, this,
          [this](const QString& text) { SetStatusText(text.toStdString()); });
  // The page gets the address of settings_ and not a copy, so it works on the values this window
  // saves. AttachSession and the configure dialog change the same object in place.
  tsGathers->UseSettings(&settings_);
  connect(tsGathers, &GatherPage::pickerSettingsChanged, this, [this] { SaveSession(); });
  // The survey is asked for through a function at the time of need, so the page also finds one
  // opened later. It gets null while none is loaded.
  tsGathers->SetLoadedSurvey(
      [this]() -> const Survey* { return surveyLoaded_ ? &survey_ : nullptr; });
  connect(tsGathers, &GatherPage::usePicksRequested, this, &TfrmMain::UseRecordPicks);
}

// The picks of the shot records become the survey, as if a file of them
// had been opened.
void TfrmMain::UseRecordPicks() {
  if (running_) return;
  const int pickEdits = surveyLoaded_ ? tsPicks->EditCount() : 0;
  if (pickEdits > 0 && !dialogs_->ConfirmDiscardPickEdits(pickEdits)) return;
  RunCommand([&] {
    // No file stands behind these picks, so none is protected.
    surveyProtection_ = OverwriteProtection();
    survey_ = tsGathers->PicksAsSurvey().Picks;
    // These picks were not read from a file, so an empty report replaces the one of the earlier
    // survey and its warnings do not carry over.
    loadReport_ = LoadReport{};
    surveyLoaded_ = true;
    // Window title, proposed file names and output folder derive from this path, so it is set even
    // though no file was opened.
    openedPath_ = FromStd(survey_.InputPath);
    tsPicks->SetSurvey(survey_);
    setWindowTitle(QStringLiteral("Stratovel - ") + openedPath_);
    SetStatusText("Picks of the shot records taken: " + std::to_string(survey_.ArrivalCount) +
                  " arrivals of " + std::to_string(survey_.SourceCount) + " shots");
    mmSurveySummary->setPlainText(FromStd(SurveySummary(survey_, loadReport_)));
    UpdateCommands();
    UpdateStartHint();
    pcKnown->setCurrentWidget(tsPicks);
  });
}

// Called whenever the number of pick edits changes, and builds the title anew each time, so the
// note vanishes when the count returns to 0. One edit gives "(1 unsaved edit)", three give "(3
// unsaved edits)".
void TfrmMain::UpdateCaption() {
  if (!surveyLoaded_) return;
  const int edits = tsPicks->EditCount();
  QString caption = QStringLiteral("Stratovel - ") + openedPath_;
  if (edits > 0)
    caption += QStringLiteral(" (%1 unsaved edit%2)").arg(edits).arg(edits == 1 ? "" : "s");
  setWindowTitle(caption);
}

// The result pages say when they show a run of picks that have been edited
// since.
void TfrmMain::OnResultsStale(bool stale) {
  // The three tab texts are written in full each time, so a mark set earlier disappears once the
  // results are current. Without a result there is nothing to mark.
  const QString mark = stale && resultAvailable_ ? QStringLiteral(" (stale)") : QString();
  pcKnown->setTabText(pcKnown->indexOf(tsModel), QStringLiteral("Model") + mark);
  pcKnown->setTabText(pcKnown->indexOf(tsFit), QStringLiteral("Fit") + mark);
  pcKnown->setTabText(pcKnown->indexOf(tsSection), QStringLiteral("Section") + mark);
}

}  // namespace stratovel
