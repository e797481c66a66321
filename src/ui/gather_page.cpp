/*
 * Shows shot records as traces, lets the user pick arrival times on them by mouse, by keys or
 * automatically, and turns the picks into a survey. gathers_ and picks_ run in parallel by gather
 * index, as does sources_ when the records came from files. An edit of picks becomes a PickChange
 * on the undo stack, whose push calls redo and so Apply, which stores and redraws; timing edits
 * take the same path through TimingChange and ApplyTimingSettings. ShowGather selects a gather and
 * RebuildTraces processes and draws it. Samples may be dropped to hold a budget, so LoadSamples
 * must come before they are read.
 */
#include "ui/gather_page.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>

#include "common/errors.h"
#include "common/parallel_for.h"
#include "common/user_message.h"
#include "records/first_break_picker.h"
#include "records/pick_checks.h"
#include "records/pick_matching.h"
#include "records/record_reader.h"
#include "session/survey_file.h"
#include "ui/busy_cursor.h"
#include "ui/dialogs.h"
#include "ui/equal_aspect_plot.h"
#include "ui/page_parts.h"
#include "ui/picker_settings_dialog.h"

namespace stratovel {
namespace {

// Pointer travel from the press, in pixels, from which a gesture counts as a drag; a shorter one
// is taken as a click.
constexpr double kDragPixels = 4.0;
constexpr double kWheelStep = 0.85;  // range factor per wheel notch (zoom in)

// Positions are matched to the model's to a thousandth of a file unit.
using PositionKey = std::array<long long, 4>;
PositionKey KeyOf(double sx, double sy, double rx, double ry) {
  auto q = [](double v) { return std::llround(v * 1000.0); };
  return {q(sx), q(sy), q(rx), q(ry)};
}

QDoubleSpinBox* NumberBox(QWidget* parent, const QString& name, double low, double high,
                          int decimals, double value, const QString& suffix) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  // Range and decimals come before the value, because the box clamps and rounds a value to the
  // limits in force. Set first, 5000 would be cut to the default maximum of 99.99.
  box->setRange(low, high);
  box->setDecimals(decimals);
  box->setValue(value);
  box->setSuffix(suffix);
  // valueChanged then waits for Enter, an arrow step or the loss of focus, so a half-typed number
  // starts no redraw and no undo step.
  box->setKeyboardTracking(false);
  return box;
}

// Counts the samples in memory, not those that the headers announce: a gather whose samples were
// dropped gives 0. The budget is reckoned in this number of samples, not in bytes.
std::size_t SamplesOf(const ShotGather& gather) {
  std::size_t n = 0;
  for (const RecordTrace& trace : gather.Traces) n += trace.Samples.size();
  return n;
}

// The swap with an empty vector gives the memory back, where clear() would keep the capacity. The
// trace headers stay, so offsets, positions and picks of the gather can still be used.
void DropSamples(ShotGather& gather) {
  for (RecordTrace& trace : gather.Traces) std::vector<float>().swap(trace.Samples);
}

// The start times (DelayMs) of the gather's traces.
std::vector<double> DelaysOf(const ShotGather& gather) {
  std::vector<double> delays;
  for (const RecordTrace& trace : gather.Traces) delays.push_back(trace.DelayMs);
  return delays;
}

// A pick stays on its sample: where a trace's first sample moved from
// before[t] to its DelayMs now, its pick moves with it.
void KeepPicksOnTheirSamples(const std::vector<double>& before, const ShotGather& gather,
                             GatherPicks& picks) {
  // A start time that goes from 10 to 7 ms takes a pick at 52 ms to 49 ms. The caller must take
  // `before` ahead of the timing change, or the difference is 0 and the picks stay behind.
  const std::size_t n = std::min({gather.Traces.size(), before.size(), picks.PerTrace.size()});
  for (std::size_t t = 0; t < n; ++t)
    if (picks.PerTrace[t]) picks.PerTrace[t]->TimeMs += gather.Traces[t].DelayMs - before[t];
}

// The folder of the first record; empty without records.
QString FolderOfRecords(const std::vector<ShotGather>& gathers) {
  // The first record speaks for all of them, also when the records come from several folders.
  return gathers.empty() ? QString()
                         : QFileInfo(QString::fromStdString(gathers.front().Path)).absolutePath();
}

}  // namespace

// One change of picks: per gather the traces it touches with their picks
// before and after.
class GatherPage::PickChange : public QUndoCommand {
 public:
  // The new edits are copied for their gather and trace numbers, then the picks in the copy are
  // overwritten by those on the page. The command must therefore be built before the change is
  // made; QUndoStack::push then makes it by calling redo.
  PickChange(GatherPage& page, const QString& text, std::vector<PickEdit> edits)
      : QUndoCommand(text), page_(page), newEdits_(std::move(edits)), oldEdits_(newEdits_) {
    for (PickEdit& edit : oldEdits_) {
      const GatherPicks& now = page_.picks_[static_cast<std::size_t>(edit.Gather)];
      for (std::size_t k = 0; k < edit.Traces.size(); ++k)
        edit.Picks[k] = now.PerTrace[edit.Traces[k]];
    }
  }
  void redo() override { page_.Apply(newEdits_); }
  void undo() override { page_.Apply(oldEdits_); }

 private:
  GatherPage& page_;
  // The order of the two matters: oldEdits_ starts as a copy of newEdits_, and members are
  // initialised in the order of their declaration.
  std::vector<PickEdit> newEdits_, oldEdits_;
};

// A new timing (time shift, delay signs) of the records: the start times of
// the traces and the picks on them move together.
// Steps of one control in a row (the arrows of the shift box) make one
// command: `what` names the control and file ("shift 7.dat").
class GatherPage::TimingChange : public QUndoCommand {
 public:
  // Holds the whole settings before and after, not a difference. from_ is read from the page, so
  // the command has to be made while the old settings are still in force.
  TimingChange(GatherPage& page, const QString& text, std::string what, RecordSettings to)
      : QUndoCommand(text),
        page_(page),
        what_(std::move(what)),
        from_(page.recordSettings_),
        to_(std::move(to)) {}
  void redo() override { page_.ApplyTimingSettings(to_); }
  void undo() override { page_.ApplyTimingSettings(from_); }
  // QUndoStack offers a command for merging only when both ids agree and are not −1. PickChange
  // keeps the default −1, so a pick made between two shifts also keeps them apart.
  int id() const override { return 1; }
  bool mergeWith(const QUndoCommand* other) override {
    // The cast holds because no other command on this stack returns the id 1.
    const auto* next = static_cast<const TimingChange*>(other);
    if (next->what_ != what_) return false;
    // from_ stays as it is, so one undo returns to the state before the first step: steps from 0
    // to 1, 1 to 2 and 2 to 3 ms leave one command from 0 to 3.
    to_ = next->to_;
    setText(next->text());
    return true;
  }

 private:
  GatherPage& page_;
  std::string what_;
  RecordSettings from_, to_;
};

GatherPage::GatherPage(Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
  // The stack and the processing values must stand before BuildLayout, which connects to the first
  // and fills the boxes from the second.
  undo_ = new QUndoStack(this);
  processing_.Gain = 1.5;
  processing_.Clip = 1.0;
  BuildLayout();
}

GatherPage::~GatherPage() {
  // The commands refer to this page; they go before its members do.
  undo_->blockSignals(true);
  // With its signals blocked the stack cannot reach the labels and buttons of a page that is being
  // taken down.
  undo_->clear();
}

// The shot list, combo boxes and number boxes get their first values here before their signals are
// connected near the end. Connected earlier, they would start redraws while the plots do not exist
// yet.
void GatherPage::BuildLayout() {
  setFocusPolicy(Qt::StrongFocus);
  lstShots = new QListWidget(this);
  lstShots->setObjectName(QStringLiteral("lstGathers"));
  cbTraceAxis = new QComboBox(this);
  cbTraceAxis->setObjectName(QStringLiteral("cbTraceAxis"));
  cbTraceAxis->addItems({QStringLiteral("offset"), QStringLiteral("channel")});
  cbDisplay = new QComboBox(this);
  cbDisplay->setObjectName(QStringLiteral("cbDisplay"));
  // The index of an entry is cast to GatherDisplay, and SetDisplay casts it back, so the entries
  // must keep the order of the enum's values.
  cbDisplay->addItems(
      {QStringLiteral("wiggle"), QStringLiteral("variable area"), QStringLiteral("image")});
  cbDisplay->setCurrentIndex(1);
  cbScaling = new QComboBox(this);
  cbScaling->setObjectName(QStringLiteral("cbScaling"));
  // Tied by index to TraceScaling in the same way, through ReadControls and SetProcessing.
  cbScaling->addItems(
      {QStringLiteral("none"), QStringLiteral("each trace to its peak"), QStringLiteral("AGC")});
  cbScaling->setCurrentIndex(1);
  seAgcWindow = NumberBox(this, QStringLiteral("seAgcWindow"), 1.0, 10000.0, 0,
                          processing_.AgcWindowMs, QStringLiteral(" ms"));
  seGain = NumberBox(this, QStringLiteral("seGain"), 0.01, 1000.0, 2, processing_.Gain, {});
  seClip = NumberBox(this, QStringLiteral("seClip"), 0.0, 100.0, 2, processing_.Clip,
                     QStringLiteral(" traces"));
  // The box shows this text in place of its minimum, so the value 0 reads "none"; the two cut
  // boxes show their 0 as "off" likewise.
  seClip->setSpecialValueText(QStringLiteral("none"));
  seLowCut =
      NumberBox(this, QStringLiteral("seLowCut"), 0.0, 100000.0, 1, 0.0, QStringLiteral(" Hz"));
  seLowCut->setSpecialValueText(QStringLiteral("off"));
  seHighCut =
      NumberBox(this, QStringLiteral("seHighCut"), 0.0, 100000.0, 1, 0.0, QStringLiteral(" Hz"));
  seHighCut->setSpecialValueText(QStringLiteral("off"));
  // The lower limit of 0.001 ms keeps the uncertainty of a new pick above zero.
  seUncertainty = NumberBox(this, QStringLiteral("seUncertainty"), 0.001, 1000.0, 3, 1.0,
                            QStringLiteral(" ms"));
  seTimeShift = NumberBox(this, QStringLiteral("seTimeShift"), -100000.0, 100000.0, 3, 0.0,
                          QStringLiteral(" ms"));
  seTimeShift->setToolTip(QStringLiteral(
      "Added to every time of the shown shot's file (a late trigger: negative); the picks move "
      "with the traces"));
  cbDelaySign = new QComboBox(this);
  cbDelaySign->setObjectName(QStringLiteral("cbDelaySign"));
  cbDelaySign->addItems({QStringLiteral("as recorded"), QStringLiteral("negated")});
  cbDelaySign->setToolTip(QStringLiteral(
      "The sign of the recording delay of every file (makers disagree on it); the picks move "
      "with the traces"));

  QAction* undoAction = undo_->createUndoAction(this, QStringLiteral("Undo"));
  undoAction->setShortcut(QKeySequence::Undo);
  // The shortcut acts while the focus is in this page or one of its children, so Ctrl+Z typed
  // elsewhere in the window does not change picks here.
  undoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  QAction* redoAction = undo_->createRedoAction(this, QStringLiteral("Redo"));
  // Ctrl+Shift+Z on every platform, whatever its own key scheme says.
  redoAction->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  redoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut is live only once a widget holds its action, and these two are put in no menu here.
  addAction(undoAction);
  addAction(redoAction);
  // The buttons keep short captions, so that the column never widens with
  // the text of a command; the tooltip names it.
  auto* btUndo = new QPushButton(QStringLiteral("Undo"), this);
  btUndo->setObjectName(QStringLiteral("btUndoPick"));
  // The stack reports changes only, so the state for an empty stack is set by hand, here and for
  // Redo.
  btUndo->setEnabled(false);
  auto* btRedo = new QPushButton(QStringLiteral("Redo"), this);
  btRedo->setObjectName(QStringLiteral("btRedoPick"));
  btRedo->setEnabled(false);
  connect(btUndo, &QPushButton::clicked, undo_, &QUndoStack::undo);
  connect(btRedo, &QPushButton::clicked, undo_, &QUndoStack::redo);
  connect(undo_, &QUndoStack::canUndoChanged, btUndo, &QPushButton::setEnabled);
  connect(undo_, &QUndoStack::canRedoChanged, btRedo, &QPushButton::setEnabled);
  connect(undo_, &QUndoStack::undoTextChanged, btUndo,
          [btUndo](const QString& text) { btUndo->setToolTip(QStringLiteral("Undo ") + text); });
  connect(undo_, &QUndoStack::redoTextChanged, btRedo,
          [btRedo](const QString& text) { btRedo->setToolTip(QStringLiteral("Redo ") + text); });
  auto* btShowAll = new QPushButton(QStringLiteral("Show all"), this);
  btShowAll->setObjectName(QStringLiteral("btShowWholeGather"));
  btUsePicks = new QPushButton(QStringLiteral("Use picks"), this);
  btUsePicks->setObjectName(QStringLiteral("btUsePicks"));
  btUsePicks->setToolTip(
      QStringLiteral("Make the picks of every shot the survey of the Picks page and the run"));
  btPickShot = new QPushButton(QStringLiteral("Pick shot"), this);
  btPickShot->setObjectName(QStringLiteral("btPickShot"));
  btPickShot->setToolTip(QStringLiteral(
      "Pick the first breaks of the shown shot automatically (\"Picker...\" holds the "
      "picker's settings); manual picks stay"));
  btPickAll = new QPushButton(QStringLiteral("Pick all shots"), this);
  btPickAll->setObjectName(QStringLiteral("btPickAllShots"));
  btGeometry = new QPushButton(QStringLiteral("Geometry"), this);
  btGeometry->setObjectName(QStringLiteral("btRecordGeometry"));
  btGeometry->setToolTip(QStringLiteral(
      "Read or save a record settings file: source and receiver positions, time shifts and delay "
      "signs of the records"));
  auto* geometryMenu = new QMenu(btGeometry);
  QAction* readGeometry = geometryMenu->addAction(QStringLiteral("Read geometry file..."));
  readGeometry->setObjectName(QStringLiteral("miReadRecordGeometry"));
  QAction* saveGeometry = geometryMenu->addAction(QStringLiteral("Save geometry file..."));
  saveGeometry->setObjectName(QStringLiteral("miSaveRecordGeometry"));
  btGeometry->setMenu(geometryMenu);
  connect(readGeometry, &QAction::triggered, this, &GatherPage::LoadRecordSettingsCommand);
  connect(saveGeometry, &QAction::triggered, this, &GatherPage::SaveRecordSettingsCommand);
  btPositions = new QPushButton(QStringLiteral("Positions"), this);
  btPositions->setObjectName(QStringLiteral("btSurveyPositions"));
  btPositions->setToolTip(QStringLiteral(
      "Take the source and receiver positions from a survey of the line: the records in order of "
      "their shot numbers take its shots, the channels the receivers of each shot's picks"));
  auto* positionsMenu = new QMenu(btPositions);
  QAction* fromLoaded = positionsMenu->addAction(QStringLiteral("From the loaded survey"));
  fromLoaded->setObjectName(QStringLiteral("miPositionsFromLoadedSurvey"));
  QAction* fromFile = positionsMenu->addAction(QStringLiteral("From a survey file..."));
  fromFile->setObjectName(QStringLiteral("miPositionsFromSurveyFile"));
  btPositions->setMenu(positionsMenu);
  // Asked at each opening of the menu, since a survey may have been loaded or replaced since the
  // last time. loadedSurvey_ may also be unset, which greys the entry out.
  connect(positionsMenu, &QMenu::aboutToShow, this, [this, fromLoaded] {
    fromLoaded->setEnabled(loadedSurvey_ && loadedSurvey_() != nullptr);
  });
  connect(fromLoaded, &QAction::triggered, this, &GatherPage::TakePositionsFromLoadedSurvey);
  connect(fromFile, &QAction::triggered, this, &GatherPage::TakePositionsFromSurveyFileCommand);
  btReadPicks = new QPushButton(QStringLiteral("Read picks..."), this);
  btReadPicks->setObjectName(QStringLiteral("btReadRecordPicks"));
  btReadPicks->setToolTip(QStringLiteral(
      "Read saved picks (.sgt) back onto the traces at their source and receiver positions"));
  btPickerSettings = new QPushButton(QStringLiteral("Picker..."), this);
  btPickerSettings->setObjectName(QStringLiteral("btPickerSettings"));
  btPickerSettings->setToolTip(QStringLiteral("The automatic picker's parameters"));
  btCheckPicks = new QPushButton(QStringLiteral("Check picks"), this);
  btCheckPicks->setObjectName(QStringLiteral("btCheckPicks"));
  btCheckPicks->setToolTip(QStringLiteral(
      "Check every shot's picks without a second set: are alike neighbouring traces picked on one "
      "phase, and do the times between two shots agree both ways?"));
  btSavePicks = new QPushButton(QStringLiteral("Save picks..."), this);
  btSavePicks->setObjectName(QStringLiteral("btSaveRecordPicks"));
  btSavePicks->setToolTip(
      QStringLiteral("Write the picks of every shot as .sgt with their uncertainty and origin"));

  lbInfo = WrappedLabel({}, this);
  lbInfo->setObjectName(QStringLiteral("lbGatherInfo"));
  lbProcessing = WrappedLabel({}, this);
  lbProcessing->setObjectName(QStringLiteral("lbProcessing"));
  lbProcessing->setStyleSheet(QStringLiteral("color: #b00000"));
  // The visibility of this label doubles as an error flag: RebuildTraces hides it and shows it
  // again on trouble, and SetProcessing reads it to decide whether to throw.
  lbProcessing->setVisible(false);
  lbPickChecks = WrappedLabel({}, this);
  lbPickChecks->setObjectName(QStringLiteral("lbPickChecks"));
  lbPickChecks->setVisible(false);
  // The checks hold for the picks they were made on.
  connect(undo_, &QUndoStack::indexChanged, lbPickChecks, &QLabel::hide);

  auto* left = new QWidget(this);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(2, 2, 2, 2);
  column->addWidget(new QLabel(QStringLiteral("Shot:"), left));
  column->addWidget(lstShots, 1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Traces by"), cbTraceAxis);
  form->addRow(QStringLiteral("Display"), cbDisplay);
  form->addRow(QStringLiteral("Scaling"), cbScaling);
  form->addRow(QStringLiteral("AGC window"), seAgcWindow);
  form->addRow(QStringLiteral("Gain"), seGain);
  form->addRow(QStringLiteral("Clip"), seClip);
  form->addRow(QStringLiteral("Low cut"), seLowCut);
  form->addRow(QStringLiteral("High cut"), seHighCut);
  form->addRow(QStringLiteral("New pick ±"), seUncertainty);
  form->addRow(QStringLiteral("Shift of file"), seTimeShift);
  form->addRow(QStringLiteral("Delay sign"), cbDelaySign);
  column->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btUndo);
  buttons->addWidget(btRedo);
  buttons->addWidget(btShowAll);
  column->addLayout(buttons);
  auto* geometryRow = new QHBoxLayout;
  geometryRow->addWidget(btGeometry);
  geometryRow->addWidget(btPositions);
  geometryRow->addWidget(btCheckPicks);
  column->addLayout(geometryRow);
  auto* pickRow = new QHBoxLayout;
  pickRow->addWidget(btPickShot);
  pickRow->addWidget(btPickAll);
  pickRow->addWidget(btPickerSettings);
  column->addLayout(pickRow);
  auto* outRow = new QHBoxLayout;
  outRow->addWidget(btReadPicks);
  outRow->addWidget(btSavePicks);
  outRow->addWidget(btUsePicks);
  column->addLayout(outRow);
  column->addWidget(lbProcessing);
  column->addWidget(lbInfo);
  column->addWidget(WrappedLabel(
      QStringLiteral("Click: pick; drag: pick along a line; Shift+drag: a pick's range. "
                     "←/→ trace, ↑/↓ move (Shift ×10, Ctrl ×100), +/− uncertainty, Del "
                     "delete, PgUp/PgDn shot. Right drag pans, wheel zooms (Ctrl: time, "
                     "Shift: traces), Home shows all."),
      left));

  plot_ = new QCustomPlot(this);
  plot_->setObjectName(QStringLiteral("gatherPlot"));
  plot_->setMinimumSize(300, 250);
  plot_->setFocusPolicy(Qt::ClickFocus);
  plot_->setNoAntialiasingOnDrag(true);
  plot_->setPlottingHint(QCP::phFastPolylines, true);
  // Positions run along the top. The traces, the marks and the pointer conversions all use xAxis2,
  // so the range of the hidden xAxis has no effect on them.
  plot_->xAxis->setVisible(false);
  plot_->xAxis2->setVisible(true);
  plot_->xAxis2->setLabel(QStringLiteral("offset [m]"));
  plot_->yAxis->setLabel(QStringLiteral("time [ms]"));
  // Time grows downwards, which is why the Up key moves a pick to an earlier time.
  plot_->yAxis->setRangeReversed(true);
  // Made before the marks, because plottables of one layer are drawn in the order of their
  // creation and the picks must lie on top of the traces.
  traces_ = new GatherTraces(plot_->xAxis2, plot_->yAxis);
  traces_->setName(QStringLiteral("traces"));
  auto addMarks = [this](const QString& name, const QCPScatterStyle& style) {
    QCPGraph* graph = plot_->addGraph(plot_->xAxis2, plot_->yAxis);
    graph->setName(name);
    graph->setObjectName(name);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(style);
    // Adaptive sampling may leave out points that lie close together on the screen; here a missing
    // point would look like a missing pick.
    graph->setAdaptiveSampling(false);
    return graph;
  };
  predictedGraph_ = addMarks(QStringLiteral("predicted"),
                             QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(0, 150, 60), 4));
  predictedGraph_->setLineStyle(QCPGraph::lsLine);
  predictedGraph_->setPen(QPen(QColor(0, 150, 60), 1.5));
  autoGraph_ = addMarks(
      QStringLiteral("automatic picks"),
      QCPScatterStyle(QCPScatterStyle::ssCross, QPen(QColor(220, 0, 0), 2), Qt::NoBrush, 9));
  manualGraph_ = addMarks(
      QStringLiteral("manual picks"),
      QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(QColor(0, 70, 220), 2), Qt::NoBrush, 9));
  currentGraph_ =
      addMarks(QStringLiteral("current pick"),
               QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::black, 1.5), Qt::NoBrush, 15));
  auto addBars = [this](QCPGraph* graph, const QColor& colour) {
    auto* bars = new QCPErrorBars(plot_->xAxis2, plot_->yAxis);
    // The bars have no positions of their own and take them from the points of this graph.
    bars->setDataPlottable(graph);
    bars->setErrorType(QCPErrorBars::etValueError);
    bars->setPen(QPen(colour, 2));
    bars->setWhiskerWidth(8);
    bars->removeFromLegend();
    return bars;
  };
  autoBars_ = addBars(autoGraph_, QColor(220, 0, 0));
  manualBars_ = addBars(manualGraph_, QColor(0, 70, 220));
  rubberBand_ = new QCPCurve(plot_->xAxis2, plot_->yAxis);
  rubberBand_->setPen(QPen(QColor(0, 70, 220), 1.0, Qt::DashLine));
  rubberBand_->removeFromLegend();
  traces_->removeFromLegend();
  currentGraph_->removeFromLegend();
  plot_->legend->setVisible(true);
  plot_->legend->setFont(QFont(font().family(), 8));
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
  // The filter sees the plot's mouse, wheel and key events first. Where it returns true, the
  // plot's own handling of that event does not run.
  plot_->installEventFilter(this);

  planPlot_ = new EqualAspectPlot(this);
  planPlot_->setObjectName(QStringLiteral("gatherPlanPlot"));
  planPlot_->setMinimumSize(200, 100);
  planPlot_->xAxis->setLabel(QStringLiteral("x [m]"));
  planPlot_->yAxis->setLabel(QStringLiteral("y [m]"));
  // Map coordinates (UTM: 7632750) in plain digits on one line, so that the
  // low plan view keeps its labels apart.
  for (QCPAxis* axis : {planPlot_->xAxis, planPlot_->yAxis}) {
    axis->setNumberFormat(QStringLiteral("g"));
    axis->setNumberPrecision(10);
  }
  planPlot_->yAxis->ticker()->setTickCount(3);
  planReceivers_ = AddPoints(planPlot_, QStringLiteral("receivers"),
                             QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(170, 170, 170), 4));
  planShownReceivers_ = AddPoints(planPlot_, QStringLiteral("receivers of the shot"),
                                  QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(0x0072b2), 6));
  planSources_ = AddPoints(
      planPlot_, QStringLiteral("shots"),
      QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(Qt::black, 1.0), QBrush(Qt::white), 9));
  planShownSource_ = AddPoints(
      planPlot_, QStringLiteral("shown shot"),
      QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(Qt::black, 1.5), QBrush(Qt::black), 12));
  LegendBelow(planPlot_);
  planPlot_->legend->setFont(QFont(font().family(), 8));

  auto* right = new QSplitter(Qt::Vertical, this);
  right->addWidget(plot_);
  right->addWidget(planPlot_);
  right->setStretchFactor(0, 5);
  right->setStretchFactor(1, 1);
  right->setSizes({560, 120});
  // The checks of the picks, when asked for, below the plots: a line each
  // at the width of the plots, where the column of controls has no room.
  auto* plots = new QWidget(this);
  auto* plotColumn = new QVBoxLayout(plots);
  plotColumn->setContentsMargins(0, 0, 0, 0);
  plotColumn->addWidget(right, 1);
  plotColumn->addWidget(lbPickChecks);
  auto* columns = new QSplitter(Qt::Horizontal, this);
  columns->setObjectName(QStringLiteral("gatherSplitter"));
  columns->addWidget(left);
  columns->addWidget(plots);
  // With a stretch of 0 the controls keep their width when the window grows, and the plots take
  // the gain.
  columns->setStretchFactor(0, 0);
  columns->setStretchFactor(1, 1);
  columns->setMinimumSize(560, 420);
  FillWithScrolling(this, columns);

  // Row −1 stands for no selection. The comparison with current_ keeps a report about the shot
  // already shown from drawing it a second time.
  connect(lstShots, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != current_) ShowGather(row);
  });
  connect(cbTraceAxis, &QComboBox::currentIndexChanged, this, [this](int index) {
    SetTraceAxis(index == 1 ? GatherAxis::Channel : GatherAxis::Offset);
  });
  connect(cbDisplay, &QComboBox::currentIndexChanged, this,
          [this](int index) { SetDisplay(static_cast<GatherDisplay>(index)); });
  for (QDoubleSpinBox* box : {seAgcWindow, seGain, seClip, seLowCut, seHighCut})
    connect(box, &QDoubleSpinBox::valueChanged, this, &GatherPage::ReadControls);
  connect(cbScaling, &QComboBox::currentIndexChanged, this, &GatherPage::ReadControls);
  connect(btShowAll, &QPushButton::clicked, this, &GatherPage::ShowWholeGather);
  connect(btUsePicks, &QPushButton::clicked, this, &GatherPage::usePicksRequested);
  connect(btPickShot, &QPushButton::clicked, this, [this] { PickAutomatically(false); });
  connect(btPickAll, &QPushButton::clicked, this, [this] { PickAutomatically(true); });
  connect(btCheckPicks, &QPushButton::clicked, this, &GatherPage::CheckPicks);
  connect(btSavePicks, &QPushButton::clicked, this, &GatherPage::SavePicksCommand);
  connect(btReadPicks, &QPushButton::clicked, this, &GatherPage::ReadPicksCommand);
  connect(btPickerSettings, &QPushButton::clicked, this, &GatherPage::EditPickerSettingsCommand);
  // The shift belongs to the file of the shown shot, so other shots from the same file move too.
  // The redo of the resulting command sets this box again, but with its signals blocked, so the
  // call does not come round again.
  connect(seTimeShift, &QDoubleSpinBox::valueChanged, this, [this](double ms) {
    if (current_ >= 0) SetTimeShift(gathers_[static_cast<std::size_t>(current_)].Path, ms);
  });
  connect(cbDelaySign, &QComboBox::currentIndexChanged, this, [this](int index) {
    SetDelaySignOfAllFiles(index == 1 ? DelaySign::Negated : DelaySign::AsRecorded);
  });
  connect(undo_, &QUndoStack::indexChanged, this, [this] { UpdateInfo(); });
}

// Replaces the records and drops what was bound to the old ones. `picks` may be shorter than
// `gathers`; shots beyond its end start without picks. sources_ is left empty, which marks the
// gathers as held in memory; a caller that read them from files fills it afterwards.
void GatherPage::SetGathers(std::vector<ShotGather> gathers, std::vector<GatherPicks> picks) {
  // The commands hold gather and trace indices into the old lists, so they go before the lists are
  // replaced.
  undo_->clear();
  lbPickChecks->hide();
  gathers_ = std::move(gathers);
  sources_.clear();
  surveyGeometry_.clear();
  carriedChanges_ = 0;
  picks_ = std::move(picks);
  // Both levels are brought to size here, so that there is one optional pick for each trace. Other
  // methods index picks_ by gather and trace and rely on it.
  picks_.resize(gathers_.size());
  for (std::size_t g = 0; g < gathers_.size(); ++g)
    picks_[g].PerTrace.resize(gathers_[g].Traces.size());
  // Predicted times do not carry over to other records; they appear again with the next ShowModel.
  haveModel_ = false;
  model_ = Model{};
  current_ = -1;
  // Lets RebuildTraces fit the view to the new records instead of keeping the old zoom.
  viewSet_ = false;
  FillShotList();
  if (!gathers_.empty())
    ShowGather(0);
  else
    RebuildTraces();
  planPlot_->ShowWholeExtent();
}

int GatherPage::UnsavedChanges() const {
  // Qt gives −1 once the saved state can no longer be reached by undo or redo, for instance after
  // going back behind it and picking anew.
  const int clean = undo_->cleanIndex();
  // Saved at index 5 and undone to 3 gives 2 changes. Without a reachable saved state the index
  // itself is taken, but at least 1, so that index 0 is not mistaken for saved. carriedChanges_
  // adds those from before the stack was last cleared.
  const int changes = clean < 0 ? std::max(1, undo_->index()) : std::abs(undo_->index() - clean);
  return carriedChanges_ + changes;
}

bool GatherPage::OpenRecordsCommand() {
  const std::optional<QStringList> paths = dialogs_.RecordFileNames();
  if (!paths) return false;
  // Asked after the file dialog, so someone who cancels there is not bothered about unsaved picks.
  const int changes = UnsavedChanges();
  if (changes > 0 && !dialogs_.ConfirmDiscardRecordPicks(changes, QStringLiteral("Open")))
    return false;
  return OpenRecords(*paths);
}

// Reads the gathers of the files in order, with the record settings; once
// the samples held pass the budget, the further gathers keep only their
// headers (their samples are read again when shown).
bool GatherPage::ReadRecordFiles(const std::vector<std::string>& files,
                                 const RecordSettings& settings, std::vector<ShotGather>& gathers,
                                 std::vector<GatherSource>& sources, QStringList& failures) const {
  std::size_t held = 0;
  for (const std::string& path : files) {
    // The catch lies inside the loop: a file that fails leaves its message and the next one is
    // still read. Gathers it delivered before the failure stay in the lists, so a caller that
    // needs complete files must look at the result.
    try {
      int index = 0;
      ForEachGather(path, ReadOptionsFor(settings, path), [&](ShotGather& gather) {
        ApplyGeometry(settings, gather);
        const std::size_t samples = SamplesOf(gather);
        // The first gather keeps its samples whatever its size, because SetGathers shows it before
        // sources_ is filled and LoadSamples then takes it for loaded. After it, a gather is kept
        // if it still fits: with a budget of 100, gathers of 60, 50 and 30 keep the first and the
        // third.
        const bool keep = gathers.empty() || held + samples <= sampleBudget_;
        if (keep)
          held += samples;
        else
          DropSamples(gather);
        // index counts the gathers of one file from 0. LoadSamples finds the gather again by the
        // path and this number, so it must step for dropped gathers as well.
        sources.push_back({path, index++, keep});
        gathers.push_back(std::move(gather));
      });
    } catch (...) {
      failures << QString::fromStdString(UserMessage(std::current_exception()));
    }
  }
  return failures.isEmpty();
}

bool GatherPage::OpenRecords(const QStringList& paths) {
  std::vector<ShotGather> gathers;
  std::vector<GatherSource> sources;
  QStringList failures;
  {
    BusyCursor busy;
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(QFile::encodeName(path).toStdString());
    ReadRecordFiles(files, recordSettings_, gathers, sources, failures);
  }
  if (!failures.isEmpty())
    dialogs_.ShowError((gathers.empty() ? QStringLiteral("No shot record could be read:\n")
                                        : QStringLiteral("Some files were not read:\n")) +
                       failures.join(QLatin1Char('\n')));
  // When nothing could be read the page keeps its records, picks and undo history. When a part
  // could be read, that part replaces them and the message names the failures.
  if (gathers.empty()) return false;
  const std::size_t count = gathers.size();
  SetGathers(std::move(gathers));
  // Has to follow SetGathers, which clears sources_.
  sources_ = std::move(sources);
  emit statusText(QStringLiteral("Shot records read: %1 shots").arg(count));
  return true;
}

// Makes sure that the samples of one gather are in memory and tells whether they are. A gather
// without an entry in sources_ counts as loaded. Otherwise its file is read again and only the
// samples are taken over; the headers stay, with the positions given to them since. A failure puts
// its message into lbProcessing and opens no dialog.
bool GatherPage::LoadSamples(int index) {
  const auto g = static_cast<std::size_t>(index);
  if (g >= sources_.size() || sources_[g].Loaded) return true;
  ShotGather& target = gathers_[g];
  try {
    BusyCursor busy;
    int seen = 0;
    bool found = false;
    ForEachGather(sources_[g].Path, ReadOptionsFor(recordSettings_, sources_[g].Path),
                  [&](ShotGather& gather) {
                    // The counter steps for each gather, also for those passed over, because the
                    // left side of || is evaluated first. It must count just as IndexInFile was
                    // counted in ReadRecordFiles.
                    if (seen++ != sources_[g].IndexInFile || found) return;
                    found = true;
                    // Picks are tied to traces by index, so a file that now gives another number
                    // of traces is refused instead of being filled in part.
                    if (gather.Traces.size() != target.Traces.size())
                      throw InputOutputError("The record \"" + sources_[g].Path +
                                             "\" has changed since it was opened");
                    for (std::size_t t = 0; t < gather.Traces.size(); ++t)
                      target.Traces[t].Samples = std::move(gather.Traces[t].Samples);
                  });
    if (!found)
      throw InputOutputError("The record \"" + sources_[g].Path +
                             "\" has changed since it was opened");
  } catch (...) {
    // The file may fail after the wanted gather has already handed over its samples. Dropping them
    // keeps the gather in step with Loaded, which is still false.
    DropSamples(target);
    lbProcessing->setText(QString::fromStdString(UserMessage(std::current_exception())));
    lbProcessing->setVisible(true);
    return false;
  }
  sources_[g].Loaded = true;
  // Within the budget again: the gathers farthest from this one go first.
  std::size_t held = 0;
  // Gathers without a source entry count towards the budget too, but the loop below passes them
  // over, since there is no file to read them from again.
  for (std::size_t k = 0; k < gathers_.size(); ++k)
    if (k >= sources_.size() || sources_[k].Loaded) held += SamplesOf(gathers_[k]);
  for (std::size_t distance = gathers_.size(); distance > 0 && held > sampleBudget_; --distance)
    for (const std::size_t k : {g + distance, g - std::min(g, distance)}) {
      // The gather just loaded is left alone even when it exceeds the budget by itself. The min
      // above keeps the unsigned subtraction from wrapping below 0: for g = 2 and distance 5 it
      // gives 0.
      if (k == g || k >= sources_.size() || !sources_[k].Loaded) continue;
      held -= SamplesOf(gathers_[k]);
      DropSamples(gathers_[k]);
      sources_[k].Loaded = false;
    }
  return true;
}

bool GatherPage::LoadRecordSettingsCommand() {
  const std::optional<QString> path = dialogs_.RecordSettingsFileName();
  if (!path) return false;
  return LoadRecordSettings(*path);
}

bool GatherPage::LoadRecordSettings(const QString& path) {
  if (sources_.empty()) {
    // No record from a file is shown: the settings wait for the next ones.
    try {
      recordSettings_ = ReadRecordSettings(QFile::encodeName(path).toStdString());
    } catch (...) {
      dialogs_.ShowError(QString::fromStdString(UserMessage(std::current_exception())));
      return false;
    }
    recordSettingsPath_ = path;
    emit statusText(QStringLiteral("Record settings read from ") + path);
    return true;
  }
  // Everything is read into local variables first. One failing file refuses the whole change here,
  // unlike in OpenRecords, and the page with its settings stays as it was.
  RecordSettings settings;
  std::vector<ShotGather> gathers;
  std::vector<GatherSource> sources;
  QStringList failures;
  try {
    BusyCursor busy;
    settings = ReadRecordSettings(QFile::encodeName(path).toStdString());
    // Each file once, in the order the shots came from it.
    std::vector<std::string> files;
    for (const GatherSource& source : sources_)
      if (std::find(files.begin(), files.end(), source.Path) == files.end())
        files.push_back(source.Path);
    ReadRecordFiles(files, settings, gathers, sources, failures);
  } catch (...) {
    failures << QString::fromStdString(UserMessage(std::current_exception()));
  }
  if (!failures.isEmpty()) {
    dialogs_.ShowError(failures.join(QLatin1Char('\n')));
    return false;
  }
  recordSettings_ = std::move(settings);
  recordSettingsPath_ = path;
  // The picks follow their samples: a new time shift or delay sign moves
  // them with the trace. A record that now reads otherwise loses them.
  std::vector<GatherPicks> picks(gathers.size());
  // Picks are carried over by index, which needs the same number of gathers; with another number
  // all shots start without picks. A single gather with another number of traces loses only its
  // own.
  const bool same = gathers.size() == gathers_.size();
  for (std::size_t g = 0; same && g < gathers.size(); ++g) {
    if (gathers[g].Traces.size() != gathers_[g].Traces.size()) continue;
    picks[g] = picks_[g];
    // gathers_ still has the old start times at this point, so the difference to the new ones can
    // be taken.
    KeepPicksOnTheirSamples(DelaysOf(gathers_[g]), gathers[g], picks[g]);
  }
  const int shown = current_;
  // SetGathers resets the shown shot, the undo stack and the survey positions, so these are set
  // aside before it runs.
  const int changes = UnsavedChanges();
  std::vector<GatherGeometry> geometry = std::move(surveyGeometry_);
  SetGathers(std::move(gathers), std::move(picks));
  sources_ = std::move(sources);
  // The undo stack is empty now, and the earlier changes live on in this number: 3 unsaved before
  // the reload and 2 commands after it count as 5.
  carriedChanges_ = changes;
  // Positions taken from a survey outlast the geometry file's.
  if (geometry.size() == gathers_.size()) {
    surveyGeometry_ = std::move(geometry);
    ApplySurveyGeometry();
  }
  // If fewer gathers came back and this index no longer exists, ShowGather does nothing and the
  // first shot, shown by SetGathers, stays.
  ShowGather(shown);
  emit statusText(QStringLiteral("Record settings read from ") + path);
  return true;
}

bool GatherPage::SaveRecordSettingsCommand() {
  const QString folder = FolderOfRecords(gathers_);
  // The settings file last read or saved is proposed again; failing that, records.geo beside the
  // first record.
  const QString proposed = recordSettingsPath_.isEmpty()
                               ? QDir(folder).filePath(QStringLiteral("records.geo"))
                               : recordSettingsPath_;
  const std::optional<QString> path = dialogs_.SaveRecordSettingsFileName(proposed);
  if (!path) return false;
  return SaveRecordSettings(*path);
}

// Writes recordSettings_ alone. Positions taken from a survey are held in surveyGeometry_ and do
// not go into the file.
bool GatherPage::SaveRecordSettings(const QString& path) {
  try {
    WriteRecordSettings(QFile::encodeName(path).toStdString(), recordSettings_);
  } catch (...) {
    dialogs_.ShowError(QString::fromStdString(UserMessage(std::current_exception())));
    return false;
  }
  recordSettingsPath_ = path;
  emit statusText(QStringLiteral("Record settings saved to ") + path);
  return true;
}

void GatherPage::FillShotList() {
  // Clearing and filling the list move its current row, which would otherwise call ShowGather
  // while the list is half built.
  QSignalBlocker block(lstShots);
  lstShots->clear();
  for (const ShotGather& gather : gathers_)
    lstShots->addItem(QStringLiteral("%1: %2 (%3 traces)")
                          .arg(gather.ShotNumber)
                          .arg(QFileInfo(QString::fromStdString(gather.Path)).fileName())
                          .arg(gather.Traces.size()));
}

// Selects a gather and redraws what depends on it: traces, plan view and timing controls. It may
// be called for the shot already shown, which redraws it and leaves the current trace alone. An
// index out of range changes nothing.
void GatherPage::ShowGather(int index) {
  if (index < 0 || index >= GatherCount()) return;
  const bool changed = index != current_;
  current_ = index;
  {
    QSignalBlocker block(lstShots);
    lstShots->setCurrentRow(index);
  }
  if (changed) {
    const int traces = static_cast<int>(gathers_[static_cast<std::size_t>(index)].Traces.size());
    // The trace number carries over from shot to shot, cut to the last trace: index 30 becomes 23
    // in a shot of 24 traces. A gather without traces gets −1, and the next one with traces raises
    // that to 0.
    currentTrace_ = traces > 0 ? std::clamp(currentTrace_, 0, traces - 1) : -1;
  }
  RebuildTraces();
  DrawPlanView();
  ShowTimingControls();
}

void GatherPage::NextGather() {
  if (current_ + 1 < GatherCount()) ShowGather(current_ + 1);
}

void GatherPage::PreviousGather() {
  if (current_ > 0) ShowGather(current_ - 1);
}

// Checks nothing: a gather must be shown and the trace must lie within it before the call.
const RecordTrace& GatherPage::TraceAt(int trace) const {
  return gathers_[static_cast<std::size_t>(current_)].Traces[static_cast<std::size_t>(trace)];
}

// The coordinate of a trace along xAxis2 for the chosen axis. Drawing, TraceNear and the line
// picking all take it from here, so a pointer position means the same trace in each of them.
double GatherPage::TracePosition(int trace) const {
  const RecordTrace& t = TraceAt(trace);
  return axis_ == GatherAxis::Channel ? static_cast<double>(t.Channel) : t.SignedOffset();
}

// Looks at all traces, as they need not be in the order of their positions. With traces at 0, 5
// and 10 the position 7 gives index 1. At equal distance the first one found wins, and −1 means
// that there is no gather or no trace.
int GatherPage::TraceNear(double position) const {
  if (current_ < 0) return -1;
  int best = -1;
  double distance = 0.0;
  const int count = static_cast<int>(gathers_[static_cast<std::size_t>(current_)].Traces.size());
  for (int i = 0; i < count; ++i) {
    const double d = std::abs(TracePosition(i) - position);
    if (best < 0 || d < distance) {
      best = i;
      distance = d;
    }
  }
  return best;
}

void GatherPage::SetCurrentTrace(int trace) {
  if (current_ < 0) return;
  const int count = static_cast<int>(gathers_[static_cast<std::size_t>(current_)].Traces.size());
  // The Left and Right keys pass the neighbouring number without a check, so at either end of the
  // gather the key simply has no effect.
  if (trace < 0 || trace >= count) return;
  currentTrace_ = trace;
  DrawPicks();
  UpdateInfo();
}

void GatherPage::SetTraceAxis(GatherAxis axis) {
  axis_ = axis;
  {
    // The setter is also open to calls from code. The blocker lets it bring the box into line
    // without being called a second time by it.
    QSignalBlocker block(cbTraceAxis);
    cbTraceAxis->setCurrentIndex(axis == GatherAxis::Channel ? 1 : 0);
  }
  plot_->xAxis2->setLabel(axis == GatherAxis::Channel ? QStringLiteral("channel")
                                                      : QStringLiteral("offset [m]"));
  // A range in metres means nothing on a channel axis, so the view is fitted again.
  viewSet_ = false;
  RebuildTraces();
}

void GatherPage::SetDisplay(GatherDisplay display) {
  {
    QSignalBlocker block(cbDisplay);
    cbDisplay->setCurrentIndex(static_cast<int>(display));
  }
  traces_->SetDisplay(display);
  // Queued replots are joined: several requests before control returns to the event loop cost one
  // drawing.
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void GatherPage::ReadControls() {
  // Starting from the present values keeps whatever has no control on the page.
  DisplayProcessing processing = processing_;
  processing.Scaling = static_cast<TraceScaling>(cbScaling->currentIndex());
  processing.AgcWindowMs = seAgcWindow->value();
  processing.Gain = seGain->value();
  processing.Clip = seClip->value();
  processing.LowCutHz = seLowCut->value();
  processing.HighCutHz = seHighCut->value();
  try {
    SetProcessing(processing);
  } catch (const std::invalid_argument&) {
    // Said on the page, beside the controls.
  }
}

// Takes the values over, writes them into the controls and redraws. They are kept even when a
// filter cannot be made from them: the traces are then drawn unfiltered and the exception carries
// the message. Samples that cannot be read end in the same exception, as they use the same label.
void GatherPage::SetProcessing(const DisplayProcessing& processing) {
  processing_ = processing;
  {
    // Without the blockers the first changed control would call ReadControls, which would read the
    // others before they are set and put their old values back into processing_.
    const QSignalBlocker blocks[] = {QSignalBlocker(cbScaling), QSignalBlocker(seAgcWindow),
                                     QSignalBlocker(seGain),    QSignalBlocker(seClip),
                                     QSignalBlocker(seLowCut),  QSignalBlocker(seHighCut)};
    cbScaling->setCurrentIndex(static_cast<int>(processing.Scaling));
    seAgcWindow->setValue(processing.AgcWindowMs);
    seGain->setValue(processing.Gain);
    seClip->setValue(processing.Clip);
    seLowCut->setValue(processing.LowCutHz);
    seHighCut->setValue(processing.HighCutHz);
  }
  RebuildTraces();
  // isVisibleTo tells whether the label would show if the page did. isVisible would be false on a
  // page that is not on screen, and the error would be lost.
  if (lbProcessing->isVisibleTo(this))
    throw std::invalid_argument(lbProcessing->text().toStdString());
}

// The drawn amplitudes of the shown gather after the display processing,
// and the spacing that an amplitude of 1 takes: the median distance between
// neighbouring traces.
void GatherPage::RebuildTraces() {
  std::vector<DrawnTrace> drawn;
  // Cleared before LoadSamples, which may write its own message into the same label.
  lbProcessing->setVisible(false);
  double spacing = 1.0;
  // When the samples cannot be loaded, the list stays empty and no traces are drawn, but picks and
  // predicted times still are.
  if (current_ >= 0 && LoadSamples(current_)) {
    const ShotGather& gather = gathers_[static_cast<std::size_t>(current_)];
    std::vector<double> positions;
    drawn.resize(gather.Traces.size());
    // One processor for each sample interval of the gather (as a rule one).
    std::map<double, DisplayProcessor> processors;
    for (int i = 0; i < static_cast<int>(gather.Traces.size()); ++i) {
      const RecordTrace& trace = gather.Traces[static_cast<std::size_t>(i)];
      DrawnTrace& out = drawn[static_cast<std::size_t>(i)];
      out.Position = TracePosition(i);
      out.StartMs = trace.DelayMs;
      // A header without a usable interval counts as 1 ms, the same rule as in SampleInterval, so
      // that picks snap to the samples as they are drawn.
      out.IntervalMs = trace.SampleIntervalMs > 0.0 ? trace.SampleIntervalMs : 1.0;
      positions.push_back(out.Position);
      if (processors.count(out.IntervalMs)) continue;
      try {
        processors.emplace(out.IntervalMs, DisplayProcessor(processing_, out.IntervalMs));
      } catch (const std::invalid_argument& error) {
        lbProcessing->setText(QString::fromStdString(error.what()) +
                              QStringLiteral(": the traces are drawn unfiltered."));
        lbProcessing->setVisible(true);
        DisplayProcessing unfiltered = processing_;
        // Cuts of 0 switch the filter off. The replacement is stored under the same interval, so
        // further traces with it find a processor and do not run into the same error again.
        unfiltered.LowCutHz = unfiltered.HighCutHz = 0.0;
        unfiltered.AgcWindowMs = std::max(unfiltered.AgcWindowMs, 1.0);
        processors.emplace(out.IntervalMs, DisplayProcessor(unfiltered, out.IntervalMs));
      }
    }
    // Each trace on its own: the cores share the traces.
    ParallelFor(
        static_cast<std::int64_t>(drawn.size()), 16, [&](std::int64_t begin, std::int64_t end) {
          for (auto i = static_cast<std::size_t>(begin); i < static_cast<std::size_t>(end); ++i) {
            // A copy, so the recorded samples stay as they were read and each change of the
            // controls starts from them, not from amplitudes already filtered.
            drawn[i].Amplitudes = gather.Traces[i].Samples;
            // Threads write only to their own drawn[i] and only look up the map, which is complete
            // by now; at() cannot insert as [] could. One processor serves several threads at
            // once, so Apply must not keep anything from trace to trace.
            processors.at(drawn[i].IntervalMs).Apply(drawn[i].Amplitudes);
          }
        });
    std::sort(positions.begin(), positions.end());
    std::vector<double> gaps;
    // Positions 0, 5, 10 and 30 give the gaps 5, 5 and 20 and a spacing of 5, so one wide hole in
    // the line does not swell the traces. Traces at the same position give no gap; without any gap
    // the spacing stays 1.
    for (std::size_t i = 1; i < positions.size(); ++i)
      if (positions[i] > positions[i - 1]) gaps.push_back(positions[i] - positions[i - 1]);
    if (!gaps.empty()) {
      // Full sorting is not needed, since nth_element puts the middle element in its place. With
      // an even number it is the upper of the two middle ones: gaps of 2 and 6 give 6.
      std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
      spacing = gaps[gaps.size() / 2];
    }
  }
  traces_->SetTraces(std::move(drawn), spacing);
  predicted_.clear();
  if (current_ >= 0) {
    const ShotGather& gather = gathers_[static_cast<std::size_t>(current_)];
    // One entry for each trace, empty where the model has no time for it.
    predicted_.resize(gather.Traces.size());
    if (haveModel_) {
      // The model numbers its sources and receivers in its own way, so traces find their times by
      // position and not by index.
      std::map<PositionKey, double> times;
      for (const ArrivalFit& fit : model_.Fit) {
        if (!fit.Modelled || fit.Source < 0 || fit.Receiver < 0 ||
            static_cast<std::size_t>(fit.Source) >= model_.Sources.size() ||
            static_cast<std::size_t>(fit.Receiver) >= model_.Receivers.size())
          continue;
        const TCoord& s = model_.Sources[static_cast<std::size_t>(fit.Source)];
        const TCoord& r = model_.Receivers[static_cast<std::size_t>(fit.Receiver)];
        // When several modelled arrivals share a source and a receiver position, the last one in
        // the list stands.
        times[KeyOf(s.X, s.Y, r.X, r.Y)] = fit.Predicted;
      }
      for (std::size_t i = 0; i < gather.Traces.size(); ++i) {
        const RecordTrace& t = gather.Traces[i];
        const auto found = times.find(KeyOf(t.Source.X, t.Source.Y, t.Receiver.X, t.Receiver.Y));
        if (found != times.end()) predicted_[i] = found->second;
      }
    }
  }
  // The view is fitted only while none has been set, so a zoom survives filter changes and the
  // step to another shot. This must follow SetTraces, which supplies the extent. Without records
  // the flag stays false, and the first ones to come are fitted.
  if (!viewSet_) {
    ShowWholeGather();
    viewSet_ = current_ >= 0;
  }
  DrawPicks();
  UpdateInfo();
}

// All traces, and the times from the earliest sample to the latest; with
// picks, only down to twice the latest pick, where the first breaks are.
void GatherPage::ShowWholeGather() {
  bool found = false;
  QCPRange keys = traces_->getKeyRange(found);
  // An empty plot has no extent; 0 to 1 keeps the axes drawable.
  if (!found) keys = QCPRange(0.0, 1.0);
  QCPRange times = traces_->getValueRange(found);
  if (!found) times = QCPRange(0.0, 1.0);
  if (current_ >= 0) {
    double latest = 0.0;
    for (const auto& pick : picks_[static_cast<std::size_t>(current_)].PerTrace)
      if (pick) latest = std::max(latest, pick->TimeMs + pick->UncertaintyMs);
    // If the latest pick and its uncertainty reach 40 ms, the view ends at 80 ms; if they reach 4
    // ms, at 14 ms, as at least 10 ms of room are left below. It does not go beyond the last
    // sample.
    if (latest > 0.0) times.upper = std::min(times.upper, std::max(2.0 * latest, latest + 10.0));
  }
  plot_->xAxis2->setRange(keys);
  plot_->yAxis->setRange(times);
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Rebuilds all marks of the shown gather from picks_, predicted_ and currentTrace_. It must run
// after a change to one of these, since the graphs hold copies.
void GatherPage::DrawPicks() {
  struct Marks {
    std::vector<std::array<double, 3>> points;  // position, time, uncertainty
  } automatic, manual;
  QVector<double> cx, ct, px, pt;
  if (current_ >= 0) {
    const GatherPicks& picks = picks_[static_cast<std::size_t>(current_)];
    for (int i = 0; i < static_cast<int>(picks.PerTrace.size()); ++i) {
      const std::optional<TracePick>& pick = picks.PerTrace[static_cast<std::size_t>(i)];
      const double position = TracePosition(i);
      if (static_cast<std::size_t>(i) < predicted_.size() && predicted_[i]) {
        px << position;
        pt << *predicted_[static_cast<std::size_t>(i)];
      }
      if (!pick) continue;
      (pick->Origin == PickOrigin::Manual ? manual : automatic)
          .points.push_back({position, pick->TimeMs, pick->UncertaintyMs});
      // The square appears only if the current trace has a pick; the info text names the trace in
      // either case.
      if (i == currentTrace_) {
        cx << position;
        ct << pick->TimeMs;
      }
    }
  }
  // The error bars follow their graph's points in key order.
  auto fill = [](Marks& marks, QCPGraph* graph, QCPErrorBars* bars) {
    // Arrays compare element by element, so the points are ordered by position, then by time.
    // Sorting whole points keeps each uncertainty with its pick.
    std::sort(marks.points.begin(), marks.points.end());
    QVector<double> x, t, e;
    for (const auto& p : marks.points) {
      x << p[0];
      t << p[1];
      e << p[2];
    }
    // The last argument tells the graph that the data are sorted already. Set wrongly, it would
    // break the graph's search for the visible points.
    graph->setData(x, t, true);
    bars->setData(e);
  };
  fill(automatic, autoGraph_, autoBars_);
  fill(manual, manualGraph_, manualBars_);
  currentGraph_->setData(cx, ct);
  // The predicted line runs from trace to trace in position order; it
  // breaks where a trace between has no predicted time and at the source.
  std::vector<std::tuple<double, double, bool>> line;  // position, time, predicted
  for (int k = 0; k < px.size(); ++k) line.emplace_back(px[k], pt[k], true);
  if (current_ >= 0)
    for (int i = 0; i < static_cast<int>(predicted_.size()); ++i)
      if (!predicted_[static_cast<std::size_t>(i)]) line.emplace_back(TracePosition(i), 0.0, false);
  std::sort(line.begin(), line.end());
  px.clear();
  pt.clear();
  double previous = 0.0;
  for (const auto& [x, t, known] : line) {
    // The source lies at offset 0, so a change of sign between neighbours means that it lies
    // between them. Zero counts with the positive side: −5 to 5 crosses, 0 to 5 does not. Channel
    // numbers from 0 upwards give no such break.
    const bool crossesSource = !px.isEmpty() && ((previous < 0.0) != (x < 0.0));
    // QCustomPlot interrupts a line at a NaN. One is put only after a real point, so there is none
    // at the start and no two in a row. Offsets −10, −5 and 5 with known times give −10, −5, a NaN
    // at 5 and then 5.
    if ((!known || crossesSource) && !px.isEmpty() && !std::isnan(pt.back())) {
      px << x;
      pt << std::numeric_limits<double>::quiet_NaN();
    }
    if (known) {
      px << x;
      pt << t;
    }
    previous = x;
  }
  predictedGraph_->setData(px, pt, true);
  // Graphs without points are taken out of the legend. Adding one that is in it already has no
  // effect, so the loop can run at each drawing.
  for (QCPGraph* graph : {autoGraph_, manualGraph_, predictedGraph_}) {
    if (graph->dataCount() > 0)
      graph->addToLegend();
    else
      graph->removeFromLegend();
  }
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void GatherPage::DrawPlanView() {
  QVector<double> rx, ry, sx, sy, hx, hy, cx, cy;
  PlanExtent extent;
  for (std::size_t g = 0; g < gathers_.size(); ++g) {
    for (const RecordTrace& trace : gathers_[g].Traces) {
      rx << trace.Receiver.X;
      ry << trace.Receiver.Y;
      extent.Add(trace.Receiver.X, trace.Receiver.Y);
      // Receivers of the shown shot go into both sets, the common one and the one marked in its
      // own colour.
      if (static_cast<int>(g) != current_) continue;
      cx << trace.Receiver.X;
      cy << trace.Receiver.Y;
    }
    if (gathers_[g].Traces.empty()) continue;
    // The source of the first trace stands for the whole gather; a gather without traces has no
    // shot symbol.
    const RecordPosition& source = gathers_[g].Traces.front().Source;
    extent.Add(source.X, source.Y);
    (static_cast<int>(g) == current_ ? hx : sx) << source.X;
    (static_cast<int>(g) == current_ ? hy : sy) << source.Y;
  }
  planReceivers_->setData(rx, ry);
  planShownReceivers_->setData(cx, cy);
  planSources_->setData(sx, sy);
  planShownSource_->setData(hx, hy);
  if (!extent.Empty())
    planPlot_->SetExtent(extent.X(), extent.Y());
  else
    planPlot_->replot();
}

void GatherPage::UpdateInfo() {
  if (current_ < 0) {
    lbInfo->setText(QStringLiteral("No shot records opened (File > Open shot records...)."));
    // The Geometry button is not among these, because a settings file can be read before any
    // records and then waits for them.
    for (QPushButton* button :
         {btUsePicks, btPickShot, btPickAll, btSavePicks, btReadPicks, btPositions, btCheckPicks})
      button->setEnabled(false);
    lbPickChecks->hide();
    seTimeShift->setEnabled(false);
    cbDelaySign->setEnabled(false);
    return;
  }
  // Counted afresh over all shots at each call, so there is no running total that undo, redo or a
  // reload would have to keep in step.
  std::size_t all = 0, manual = 0;
  for (const GatherPicks& picks : picks_)
    for (const auto& pick : picks.PerTrace) {
      if (!pick) continue;
      ++all;
      if (pick->Origin == PickOrigin::Manual) ++manual;
    }
  btUsePicks->setEnabled(all > 0);
  btSavePicks->setEnabled(all > 0);
  btCheckPicks->setEnabled(all > 0);
  for (QPushButton* button : {btPickShot, btPickAll, btReadPicks, btPositions})
    button->setEnabled(true);
  seTimeShift->setEnabled(true);
  cbDelaySign->setEnabled(true);
  const ShotGather& gather = gathers_[static_cast<std::size_t>(current_)];
  const GatherPicks& picks = picks_[static_cast<std::size_t>(current_)];
  QString trace;
  if (currentTrace_ >= 0) {
    const RecordTrace& t = TraceAt(currentTrace_);
    trace = QStringLiteral("Trace %1 (channel %2, offset %3 m): ")
                .arg(currentTrace_ + 1)
                .arg(t.Channel)
                .arg(ShortNumber(t.SignedOffset()));
    const auto& pick = picks.PerTrace[static_cast<std::size_t>(currentTrace_)];
    if (pick)
      trace += QStringLiteral("%1 ± %2 ms, %3")
                   .arg(ShortNumber(pick->TimeMs), ShortNumber(pick->UncertaintyMs),
                        pick->Origin == PickOrigin::Manual ? QStringLiteral("manual")
                                                           : QStringLiteral("automatic"));
    else
      trace += QStringLiteral("no pick");
    if (static_cast<std::size_t>(currentTrace_) < predicted_.size() &&
        predicted_[static_cast<std::size_t>(currentTrace_)])
      trace += QStringLiteral(", predicted %1 ms")
                   .arg(ShortNumber(*predicted_[static_cast<std::size_t>(currentTrace_)]));
    trace += QLatin1Char('\n');
  }
  lbInfo->setText(QStringLiteral("%1Shot %2 (%3 of %4): %5 traces, %6 picked.\nAll shots: %7 "
                                 "picks, %8 manual.")
                      .arg(trace)
                      .arg(gather.ShotNumber)
                      .arg(current_ + 1)
                      .arg(GatherCount())
                      .arg(gather.Traces.size())
                      .arg(picks.PickCount())
                      .arg(all)
                      .arg(manual));
}

// The interval in ms that snapping and the steps of the keys work with; 1 ms where the header
// gives none, so that dividing by it is possible.
double GatherPage::SampleInterval(int trace) const {
  const double dt = TraceAt(trace).SampleIntervalMs;
  return dt > 0.0 ? dt : 1.0;
}

double GatherPage::SnapToSample(int trace, double timeMs) const {
  const RecordTrace& t = TraceAt(trace);
  const double dt = SampleInterval(trace);
  // The max comes before the subtraction: for a trace without samples, unsigned 0 − 1 would wrap
  // to a huge number, while this gives sample 0.
  const double last = static_cast<double>(std::max<std::size_t>(t.SampleCount(), 1) - 1);
  // With a start at 10 ms and an interval of 0.5 ms, a click at 12.3 ms lies at sample 4.6, which
  // rounds to 5 and gives 12.5 ms. Times outside the trace go to its first or last sample.
  const double sample = std::clamp(std::round((timeMs - t.DelayMs) / dt), 0.0, last);
  return t.DelayMs + sample * dt;
}

double GatherPage::NewPickUncertaintyMs() const {
  return seUncertainty->value();
}

void GatherPage::SetNewPickUncertaintyMs(double ms) {
  // The box rounds to three decimals and keeps to its range of 0.001 to 1000, so the value read
  // back may differ from the one given.
  seUncertainty->setValue(ms);
}

// Makes one undoable change in the shown gather. traces and picks belong together by index, and an
// empty pick deletes. The push calls redo at once, so on return the picks are stored and drawn.
// Changes over several gathers build their PickChange themselves.
void GatherPage::Push(const QString& text, std::vector<std::size_t> traces,
                      std::vector<std::optional<TracePick>> picks) {
  std::vector<PickEdit> edits;
  edits.push_back({current_, std::move(traces), std::move(picks)});
  undo_->push(new PickChange(*this, text, std::move(edits)));
}

// Writes the given picks and redraws, for a new change as well as for undo and redo. It makes no
// command of its own; a direct call would leave the stored old picks of the commands out of step.
void GatherPage::Apply(const std::vector<PickEdit>& edits) {
  bool shown = false;
  for (const PickEdit& edit : edits) {
    GatherPicks& target = picks_[static_cast<std::size_t>(edit.Gather)];
    for (std::size_t k = 0; k < edit.Traces.size(); ++k)
      target.PerTrace[edit.Traces[k]] = edit.Picks[k];
    shown = shown || edit.Gather == current_;
  }
  // An undone or redone change shows its shot (the first, if the change
  // spans several and none of them is shown) and, for one trace, the trace.
  if (!shown && !edits.empty()) ShowGather(edits.front().Gather);
  // Comes after ShowGather, which may cut currentTrace_ to the size of the new gather and would
  // otherwise work on a trace number meant for it.
  if (edits.size() == 1 && edits.front().Traces.size() == 1)
    currentTrace_ = static_cast<int>(edits.front().Traces.front());
  DrawPicks();
  UpdateInfo();
}

// Sets a manual pick by hand or from a click. A trace number outside the gather, such as the −1 of
// TraceNear, is ignored.
void GatherPage::SetPick(int trace, double timeMs) {
  if (current_ < 0 || trace < 0 ||
      trace >= static_cast<int>(gathers_[static_cast<std::size_t>(current_)].Traces.size()))
    return;
  TracePick pick;
  pick.TimeMs = SnapToSample(trace, timeMs);
  pick.UncertaintyMs = NewPickUncertaintyMs();
  pick.Origin = PickOrigin::Manual;
  // Refers into picks_, which Push overwrites, so whatever is needed of the old pick is read
  // before the push.
  const auto& old =
      picks_[static_cast<std::size_t>(current_)].PerTrace[static_cast<std::size_t>(trace)];
  currentTrace_ = trace;
  // Clicking a manual pick's own sample again makes no command, only the trace becomes current. An
  // automatic pick at the same time does go on, because the click confirms it as manual.
  if (old && old->TimeMs == pick.TimeMs && old->Origin == PickOrigin::Manual) {
    DrawPicks();
    UpdateInfo();
    return;
  }
  // A manual pick that is moved by a click keeps its own uncertainty, which may come from a range
  // or from the keys. New picks and former automatic ones take the value of the box.
  if (old && old->Origin == PickOrigin::Manual) pick.UncertaintyMs = old->UncertaintyMs;
  const QString text =
      QStringLiteral("pick trace %1 at %2 ms").arg(trace + 1).arg(ShortNumber(pick.TimeMs));
  Push(text, {static_cast<std::size_t>(trace)}, {pick});
}

void GatherPage::SetPicksAlongLine(double fromPosition, double fromMs, double toPosition,
                                   double toMs) {
  if (current_ < 0) return;
  // A drag from right to left is turned round. Position and time are swapped together, so the line
  // stays the same.
  if (fromPosition > toPosition) {
    std::swap(fromPosition, toPosition);
    std::swap(fromMs, toMs);
  }
  // The traces nearest to the two ends belong to the line, also where the
  // drag stopped a little short of them.
  const double first = std::min(fromPosition, TracePosition(TraceNear(fromPosition)));
  const double last = std::max(toPosition, TracePosition(TraceNear(toPosition)));
  std::vector<std::size_t> traces;
  std::vector<std::optional<TracePick>> picks;
  const int count = static_cast<int>(gathers_[static_cast<std::size_t>(current_)].Traces.size());
  for (int i = 0; i < count; ++i) {
    const double position = TracePosition(i);
    if (position < first || position > last) continue;
    // Traces just outside the drag lie on the prolonged line. A drag from position 1 at 10 ms to 9
    // at 26 ms gives traces at 0, 5 and 10 the times 8, 18 and 28 ms before snapping. Equal ends
    // would divide by zero, so the starting time is used.
    const double along =
        toPosition > fromPosition ? (position - fromPosition) / (toPosition - fromPosition) : 0.0;
    TracePick pick;
    pick.TimeMs = SnapToSample(i, fromMs + along * (toMs - fromMs));
    pick.UncertaintyMs = NewPickUncertaintyMs();
    pick.Origin = PickOrigin::Manual;
    traces.push_back(static_cast<std::size_t>(i));
    picks.push_back(pick);
  }
  if (traces.empty()) return;
  // One trace is left to SetPick, with its rules for an unchanged pick and for keeping the
  // uncertainty.
  if (traces.size() == 1) {
    SetPick(static_cast<int>(traces.front()), picks.front()->TimeMs);
    return;
  }
  const QString text = QStringLiteral("pick %1 traces along a line").arg(traces.size());
  Push(text, std::move(traces), std::move(picks));
}

void GatherPage::SetPickRange(int trace, double earlyMs, double lateMs) {
  if (current_ < 0 || trace < 0 ||
      trace >= static_cast<int>(gathers_[static_cast<std::size_t>(current_)].Traces.size()))
    return;
  if (earlyMs > lateMs) std::swap(earlyMs, lateMs);
  TracePick pick;
  // A range from 30 to 36 ms gives 33 ± 3 ms. Snapping moves the centre to a sample but leaves the
  // half-width as drawn.
  pick.TimeMs = SnapToSample(trace, 0.5 * (earlyMs + lateMs));
  // A drag without height would give 0, so half a sample is the least, as in
  // ChangeCurrentUncertainty.
  pick.UncertaintyMs = std::max(0.5 * (lateMs - earlyMs), 0.5 * SampleInterval(trace));
  pick.Origin = PickOrigin::Manual;
  currentTrace_ = trace;
  const QString text = QStringLiteral("pick trace %1 at %2 ± %3 ms")
                           .arg(trace + 1)
                           .arg(ShortNumber(pick.TimeMs), ShortNumber(pick.UncertaintyMs));
  Push(text, {static_cast<std::size_t>(trace)}, {pick});
}

// Moves by whole samples, to earlier times for a negative number. Without a pick on the current
// trace nothing happens; no pick is made here.
void GatherPage::MoveCurrentPick(int samples) {
  if (current_ < 0 || currentTrace_ < 0 || samples == 0) return;
  const auto& old =
      picks_[static_cast<std::size_t>(current_)].PerTrace[static_cast<std::size_t>(currentTrace_)];
  if (!old) return;
  TracePick pick = *old;
  pick.TimeMs = SnapToSample(currentTrace_, old->TimeMs + samples * SampleInterval(currentTrace_));
  // At the first or last sample the snapping takes the move back, and no empty command is left on
  // the undo stack.
  if (pick.TimeMs == old->TimeMs) return;
  // From now on the pick counts as the user's own, so PickAutomatically leaves it in place.
  pick.Origin = PickOrigin::Manual;
  const QString text = QStringLiteral("move the pick of trace %1 to %2 ms")
                           .arg(currentTrace_ + 1)
                           .arg(ShortNumber(pick.TimeMs));
  Push(text, {static_cast<std::size_t>(currentTrace_)}, {pick});
}

void GatherPage::ChangeCurrentUncertainty(int samples) {
  if (current_ < 0 || currentTrace_ < 0 || samples == 0) return;
  const auto& old =
      picks_[static_cast<std::size_t>(current_)].PerTrace[static_cast<std::size_t>(currentTrace_)];
  if (!old) return;
  const double dt = SampleInterval(currentTrace_);
  TracePick pick = *old;
  // Never below half a sample: a pick is at best that exact.
  pick.UncertaintyMs = std::max(0.5 * dt, old->UncertaintyMs + samples * dt);
  if (pick.UncertaintyMs == old->UncertaintyMs) return;
  pick.Origin = PickOrigin::Manual;
  const QString text = QStringLiteral("uncertainty of trace %1 to %2 ms")
                           .arg(currentTrace_ + 1)
                           .arg(ShortNumber(pick.UncertaintyMs));
  Push(text, {static_cast<std::size_t>(currentTrace_)}, {pick});
}

void GatherPage::DeleteCurrentPick() {
  if (current_ < 0 || currentTrace_ < 0) return;
  if (!picks_[static_cast<std::size_t>(current_)].PerTrace[static_cast<std::size_t>(currentTrace_)])
    return;
  const QString text = QStringLiteral("delete the pick of trace %1").arg(currentTrace_ + 1);
  // The empty pick is the new state. The command keeps the old one with its uncertainty and
  // origin, so undo restores it in full.
  Push(text, {static_cast<std::size_t>(currentTrace_)}, {std::nullopt});
}

// Runs the picker over the shown shot or over all and gathers the differences into a single
// command, so one undo takes them all back. An error in any shot ends the run before the push, and
// the picks found until then are discarded.
void GatherPage::PickAutomatically(bool allShots) {
  if (current_ < 0) return;
  const Settings& settings = *settings_;
  const int from = allShots ? 0 : current_, to = allShots ? GatherCount() : current_ + 1;
  std::vector<PickEdit> changes;
  std::size_t picked = 0, changed = 0;
  try {
    BusyCursor busy;
    for (int g = from; g < to; ++g) {
      // LoadSamples has left its message in the label, and the throw carries it to the dialog
      // below. Loading shot after shot may drop the samples of the shown one; its drawing stays,
      // as it was made from copies.
      if (!LoadSamples(g)) throw InputOutputError(lbProcessing->text().toStdString());
      const GatherPicks automatic =
          PickFirstBreaks(gathers_[static_cast<std::size_t>(g)], settings);
      const GatherPicks& now = picks_[static_cast<std::size_t>(g)];
      PickEdit change{g, {}, {}};
      for (std::size_t t = 0; t < now.PerTrace.size() && t < automatic.PerTrace.size(); ++t) {
        // Counts the traces where the picker found a time, also those where a manual pick then
        // stays. The second figure in the status text counts the picks that really change.
        if (automatic.PerTrace[t]) ++picked;
        const std::optional<TracePick>& old = now.PerTrace[t];
        if (old && old->Origin == PickOrigin::Manual) continue;
        const std::optional<TracePick>& fresh = automatic.PerTrace[t];
        // Equal picks are left out of the command. An old automatic pick where the picker now
        // finds nothing is a difference too, and the empty result deletes it.
        const bool same =
            old.has_value() == fresh.has_value() &&
            (!old || (old->TimeMs == fresh->TimeMs && old->UncertaintyMs == fresh->UncertaintyMs));
        if (same) continue;
        change.Traces.push_back(t);
        change.Picks.push_back(fresh);
      }
      changed += change.Traces.size();
      if (!change.Traces.empty()) changes.push_back(std::move(change));
    }
  } catch (const std::exception& error) {
    dialogs_.ShowError(QString::fromStdString(error.what()));
    return;
  }
  emit statusText(QStringLiteral("Automatic picks: %1 traces picked, %2 picks changed")
                      .arg(picked)
                      .arg(changed));
  // Without a difference no command is pushed, so the redo history and the saved state are not
  // disturbed.
  if (changes.empty()) return;
  const QString text = allShots ? QStringLiteral("pick all shots automatically")
                                : QStringLiteral("pick shot %1 automatically").arg(current_ + 1);
  undo_->push(new PickChange(*this, text, std::move(changes)));
}

QStringList GatherPage::CheckPicks() {
  NeighbourLags lags;
  std::vector<PickedTrace> picked;
  {
    BusyCursor busy;
    for (int g = 0; g < GatherCount(); ++g) {
      // One shot that cannot be loaded ends the check with an empty list. The reason stands in
      // lbProcessing.
      if (!LoadSamples(g)) return {};
      const auto k = static_cast<std::size_t>(g);
      // Lags are collected gather by gather, while the picked traces of all shots must be together
      // before ReciprocalPairs can compare one shot with another.
      AddNeighbourLags(gathers_[k], picks_[k], lags);
      AppendPickedTraces(gathers_[k], picks_[k], picked);
    }
  }
  QStringList lines;
  for (const std::string& line : PickCheckLines(lags, ReciprocalPairs(picked)))
    lines << QString::fromStdString(line);
  lbPickChecks->setText(lines.join(QLatin1Char('\n')));
  lbPickChecks->setVisible(true);
  emit statusText(lines.join(QStringLiteral("; ")));
  return lines;
}

// Builds the survey in memory and writes nothing. Only headers, positions and picks have to be
// present, so no samples are loaded for it.
PickSurvey GatherPage::PicksAsSurvey() const {
  std::vector<PickedTrace> picked;
  for (std::size_t g = 0; g < gathers_.size(); ++g)
    AppendPickedTraces(gathers_[g], picks_[g], picked);
  const std::string folder = FolderOfRecords(gathers_).toStdString();
  // The path only gives the survey a name beside the records, or in the current folder when there
  // are none.
  return SurveyFromPicks(picked, (folder.empty() ? std::string(".") : folder) + "/picks.sgt");
}

bool GatherPage::SavePicksCommand() {
  if (current_ < 0) return false;
  // Beside the shot records.
  const QString folder =
      QFileInfo(QString::fromStdString(gathers_[static_cast<std::size_t>(current_)].Path))
          .absolutePath();
  const std::optional<QString> chosen =
      dialogs_.SavePicksFileName(QDir(folder).filePath(QStringLiteral("picks.sgt")));
  if (!chosen) return false;
  QString path = *chosen;
  if (!path.endsWith(QStringLiteral(".sgt"), Qt::CaseInsensitive)) {
    // An ending other than .sgt is replaced: picks.txt becomes picks.sgt. A name without one gets
    // it added, and picks.SGT is left alone.
    if (!QFileInfo(path).suffix().isEmpty()) path.chop(QFileInfo(path).suffix().size() + 1);
    path += QStringLiteral(".sgt");
  }
  try {
    BusyCursor busy;
    const PickSurvey picks = PicksAsSurvey();
    WritePickFile(QFile::encodeName(path).toStdString(), picks);
    // Only after the file has been written. The present index becomes the clean one and the
    // carried changes go to 0, so UnsavedChanges starts from nothing; a failed write leaves both
    // as they were.
    undo_->setClean();
    carriedChanges_ = 0;
    emit statusText(QStringLiteral("%1 picks saved to %2").arg(picks.Picks.ArrivalCount).arg(path));
    return true;
  } catch (...) {
    dialogs_.ShowError(QString::fromStdString(UserMessage(std::current_exception())));
    return false;
  }
}

// Keeps a copy, since later shot changes match their traces against the same model. A model
// without a result clears the predicted times.
void GatherPage::ShowModel(const Model& model) {
  model_ = model;
  haveModel_ = model_.HasResult();
  RebuildTraces();
}

std::optional<double> GatherPage::PredictedTime(int trace) const {
  if (trace < 0 || static_cast<std::size_t>(trace) >= predicted_.size()) return std::nullopt;
  return predicted_[static_cast<std::size_t>(trace)];
}

// Draws before it returns, where the queued replots used elsewhere wait for the event loop.
void GatherPage::ReplotNow() {
  plot_->replot(QCustomPlot::rpImmediateRefresh);
}

// The picking keys; false for any other key. The plot hands them over
// before the scroll area around the page could take the arrows and pages.
bool GatherPage::HandleKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // Ctrl is tested first, so with both keys held the step is 100 samples.
  const int step = mods & Qt::ControlModifier ? 100 : mods & Qt::ShiftModifier ? 10 : 1;
  switch (event->key()) {
    case Qt::Key_Up:
      MoveCurrentPick(-step);
      return true;
    case Qt::Key_Down:
      MoveCurrentPick(step);
      return true;
    case Qt::Key_Left:
      SetCurrentTrace(currentTrace_ - 1);
      return true;
    case Qt::Key_Right:
      SetCurrentTrace(currentTrace_ + 1);
      return true;
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so the plain key is accepted as well.
    case Qt::Key_Equal:
      ChangeCurrentUncertainty(1);
      return true;
    case Qt::Key_Minus:
      ChangeCurrentUncertainty(-1);
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      DeleteCurrentPick();
      return true;
    case Qt::Key_PageDown:
      NextGather();
      return true;
    case Qt::Key_PageUp:
      PreviousGather();
      return true;
    case Qt::Key_Home:
      ShowWholeGather();
      return true;
    default:
      return false;
  }
}

void GatherPage::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event)) QWidget::keyPressEvent(event);
}

// Turns the plot's events into gestures. A press stores the kind of gesture and its pixel, moves
// pan the view or draw the rubber band, and the release makes the pick. Events of other objects go
// to the base class.
bool GatherPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != plot_) return QWidget::eventFilter(watched, event);
  QCPAxis* keyAxis = plot_->xAxis2;
  QCPAxis* timeAxis = plot_->yAxis;
  switch (event->type()) {
    case QEvent::KeyPress:
      // A key that HandleKey does not know gives false and goes on to the plot as usual.
      return HandleKey(static_cast<QKeyEvent*>(event));
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // Qt reports eighths of a degree, 120 for a common wheel notch. Finer devices send smaller
      // amounts, which become fractions of a notch.
      const double notches = wheel->angleDelta().y() / 120.0;
      if (notches == 0.0) return true;
      // One notch forward multiplies the range by 0.85 and one back by 1/0.85, about 1.18, so the
      // two cancel out.
      const double factor = std::pow(kWheelStep, notches);
      const QPointF at = wheel->position();
      // Ctrl leaves this axis alone and Shift the time axis. Scaling is done about the pointer, so
      // the point under it stays where it is.
      if (!(wheel->modifiers() & Qt::ControlModifier))
        keyAxis->scaleRange(factor, keyAxis->pixelToCoord(at.x()));
      if (!(wheel->modifiers() & Qt::ShiftModifier))
        timeAxis->scaleRange(factor, timeAxis->pixelToCoord(at.y()));
      // From now on RebuildTraces keeps this range.
      viewSet_ = true;
      plot_->replot(QCustomPlot::rpQueuedReplot);
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        ShowWholeGather();
        return true;
      }
      // A left double click is swallowed. Its first press has already made the pick, and the
      // second release finds no gesture and does nothing.
      return mouse->button() == Qt::LeftButton;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      pressPixel_ = lastPixel_ = mouse->position();
      dragged_ = false;
      if (mouse->button() == Qt::RightButton || mouse->button() == Qt::MiddleButton)
        gesture_ = Gesture::Pan;
      else if (mouse->button() == Qt::LeftButton && current_ >= 0)
        gesture_ = mouse->modifiers() & Qt::ShiftModifier ? Gesture::Range : Gesture::Pick;
      else
        return false;
      // The press ends in this filter, so the focus is given by hand to let the picking keys reach
      // the plot.
      plot_->setFocus(Qt::MouseFocusReason);
      return true;
    }
    case QEvent::MouseMove: {
      if (gesture_ == Gesture::None) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPointF at = mouse->position();
      // Once set, this holds until the next press: coming back close to the start still counts as
      // a drag.
      if (std::hypot(at.x() - pressPixel_.x(), at.y() - pressPixel_.y()) >= kDragPixels)
        dragged_ = true;
      if (gesture_ == Gesture::Pan) {
        // Taken from the last pixel, not from the press, because the range has already moved with
        // the earlier steps. Both ends are converted by the same range, so the grabbed point
        // follows the pointer, also on the reversed time axis.
        const double dk = keyAxis->pixelToCoord(lastPixel_.x()) - keyAxis->pixelToCoord(at.x());
        const double dt = timeAxis->pixelToCoord(lastPixel_.y()) - timeAxis->pixelToCoord(at.y());
        keyAxis->moveRange(dk);
        timeAxis->moveRange(dt);
        viewSet_ = true;
      } else if (dragged_) {
        rubberBand_->data()->clear();
        const double x0 = keyAxis->pixelToCoord(pressPixel_.x());
        const double t0 = timeAxis->pixelToCoord(pressPixel_.y());
        if (gesture_ == Gesture::Range) {
          // A range belongs to one trace, so the line stays upright at the pressed position
          // however far the pointer wanders sideways.
          rubberBand_->addData(x0, t0);
          rubberBand_->addData(x0, timeAxis->pixelToCoord(at.y()));
        } else {
          rubberBand_->addData(x0, t0);
          rubberBand_->addData(keyAxis->pixelToCoord(at.x()), timeAxis->pixelToCoord(at.y()));
        }
      }
      lastPixel_ = at;
      plot_->replot(QCustomPlot::rpQueuedReplot);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (gesture_ == Gesture::None) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const Gesture gesture = gesture_;
      // Ended before the picks change, so that later moves find no gesture under way.
      gesture_ = Gesture::None;
      rubberBand_->data()->clear();
      const QPointF at = mouse->position();
      const double x0 = keyAxis->pixelToCoord(pressPixel_.x());
      const double t0 = timeAxis->pixelToCoord(pressPixel_.y());
      const double x1 = keyAxis->pixelToCoord(at.x());
      const double t1 = timeAxis->pixelToCoord(at.y());
      if (gesture == Gesture::Pick) {
        // A drag that begins and ends nearest to the same trace is treated like a click and picks
        // at the time of the release, not of the press.
        if (dragged_ && TraceNear(x0) != TraceNear(x1))
          SetPicksAlongLine(x0, t0, x1, t1);
        else
          SetPick(TraceNear(x1), t1);
      } else if (gesture == Gesture::Range) {
        SetPickRange(TraceNear(x0), t0, t1);
      }
      plot_->replot(QCustomPlot::rpQueuedReplot);
      return true;
    }
    default:
      return false;
  }
}

void GatherPage::ApplySurveyGeometry() {
  lbPickChecks->hide();  // the reciprocal times depend on the positions
  // Bounded by both lists, as surveyGeometry_ is empty until positions have been taken from a
  // survey.
  for (std::size_t g = 0; g < gathers_.size() && g < surveyGeometry_.size(); ++g)
    ApplyGeometry(surveyGeometry_[g], gathers_[g]);
}

bool GatherPage::TakePositionsFromSurvey(const Survey& survey) {
  if (gathers_.empty()) return false;
  std::vector<GatherOutline> outlines;
  for (const ShotGather& gather : gathers_) outlines.push_back(OutlineOf(gather));
  try {
    // If this throws, nothing is assigned and the positions taken earlier stay in force.
    surveyGeometry_ = GeometryFromSurvey(survey, outlines);
  } catch (...) {
    dialogs_.ShowError(QString::fromStdString(UserMessage(std::current_exception())));
    return false;
  }
  // Picks are tied to trace numbers and stay as they are. The change makes no command, so undo
  // does not bring the former positions back.
  ApplySurveyGeometry();
  // New positions mean new offsets, so the old range may miss the traces. RebuildTraces also
  // matches the predicted times again, as they are found by position.
  viewSet_ = false;
  RebuildTraces();
  DrawPlanView();
  planPlot_->ShowWholeExtent();
  std::size_t traces = 0;
  for (const ShotGather& gather : gathers_) traces += gather.Traces.size();
  emit statusText(QStringLiteral("Positions of %1 shots and %2 traces from %3")
                      .arg(gathers_.size())
                      .arg(traces)
                      .arg(QString::fromStdString(survey.InputPath)));
  return true;
}

bool GatherPage::TakePositionsFromLoadedSurvey() {
  const Survey* survey = loadedSurvey_ ? loadedSurvey_() : nullptr;
  if (!survey) {
    dialogs_.ShowError(QStringLiteral("No survey is loaded (File > Open...)."));
    return false;
  }
  return TakePositionsFromSurvey(*survey);
}

namespace {

// The time unit of a .sgt file to be read (asked); seconds for other files.
std::optional<TimeUnit> SgtUnitFor(Dialogs& dialogs, const QString& path) {
  if (!IsSgtPath(QFile::encodeName(path).toStdString())) return TimeUnit::Seconds;
  // An empty answer makes the callers stop without a message, just as a cancelled file dialog
  // does.
  return dialogs.SgtTimeUnit(path, Dialogs::SgtAccess::Read, TimeUnit::Seconds);
}

}  // namespace

bool GatherPage::TakePositionsFromSurveyFileCommand() {
  const std::optional<QString> path = dialogs_.OpenFileName(FolderOfRecords(gathers_), {});
  if (!path) return false;
  const std::optional<TimeUnit> unit = SgtUnitFor(dialogs_, *path);
  if (!unit) return false;
  return TakePositionsFromSurveyFile(*path, *unit);
}

// The survey is read for its positions and then let go: it does not become the loaded survey, and
// its picks are not put on the traces.
bool GatherPage::TakePositionsFromSurveyFile(const QString& path, TimeUnit sgtUnit) {
  Survey survey;
  try {
    BusyCursor busy;
    survey = ReadSurveyFile(QFile::encodeName(path).toStdString(), {sgtUnit});
  } catch (...) {
    dialogs_.ShowError(QString::fromStdString(UserMessage(std::current_exception())));
    return false;
  }
  return TakePositionsFromSurvey(survey);
}

bool GatherPage::ReadPicksCommand() {
  if (gathers_.empty()) return false;
  const std::optional<QString> path = dialogs_.OpenFileName(FolderOfRecords(gathers_), {});
  if (!path) return false;
  const std::optional<TimeUnit> unit = SgtUnitFor(dialogs_, *path);
  if (!unit) return false;
  return ReadPicks(*path, *unit);
}

bool GatherPage::ReadPicks(const QString& path, TimeUnit sgtUnit) {
  if (gathers_.empty()) return false;
  MatchedPicks matched;
  std::size_t total = 0;
  const std::string file = QFile::encodeName(path).toStdString();
  try {
    BusyCursor busy;
    const PickSurvey picks = ReadPickFile(file, {sgtUnit});
    total = picks.Picks.TimeData.size();
    matched = MatchPicks(picks, gathers_, NewPickUncertaintyMs());
    if (!matched.Unmatched.empty()) {
      // The entries of Unmatched are indices into the picks as read from the file, which gives
      // access to the positions named in the message.
      const std::size_t first = matched.Unmatched.front();
      const TCoord& s =
          picks.Picks.SourceXY[static_cast<std::size_t>(picks.Picks.TimeData[first].Source)];
      const TCoord& r = picks.Picks.ReceiverXY[first];
      const QString which = QStringLiteral(
                                "%1 of the %2 picks of \"%3\" lie on no trace of the open records "
                                "(source and receiver within %4 of a trace's; the first: source at "
                                "%5, %6, receiver at %7, %8)")
                                .arg(matched.Unmatched.size())
                                .arg(total)
                                .arg(path, ShortNumber(matched.Tolerance), ShortNumber(s.X),
                                     ShortNumber(s.Y), ShortNumber(r.X), ShortNumber(r.Y));
      // No match at all is an error and changes nothing. When only some picks find no trace, the
      // user is warned and the others are taken.
      if (matched.Matched == 0) throw InputOutputError(which.toStdString());
      dialogs_.ShowWarning(which + QStringLiteral("; they were left out."));
    }
  } catch (...) {
    dialogs_.ShowError(QString::fromStdString(UserMessage(std::current_exception())));
    return false;
  }
  // Only traces with a matched pick enter the change, so the rest keep the picks they have. All
  // shots go into one command, and one undo removes the whole reading.
  std::vector<PickEdit> edits;
  for (std::size_t g = 0; g < matched.Picks.size(); ++g) {
    PickEdit edit{static_cast<int>(g), {}, {}};
    for (std::size_t t = 0; t < matched.Picks[g].PerTrace.size(); ++t)
      if (matched.Picks[g].PerTrace[t]) {
        edit.Traces.push_back(t);
        edit.Picks.push_back(matched.Picks[g].PerTrace[t]);
      }
    if (!edit.Traces.empty()) edits.push_back(std::move(edit));
  }
  const QString name = QFileInfo(path).fileName();
  undo_->push(new PickChange(*this,
                             QStringLiteral("read %1 picks from %2").arg(matched.Matched).arg(name),
                             std::move(edits)));
  // The shown shot may have taken picks beyond the view's times.
  ShowWholeGather();
  emit statusText(QStringLiteral("%1 of %2 picks read onto the records from %3")
                      .arg(matched.Matched)
                      .arg(total)
                      .arg(path));
  return true;
}

void GatherPage::ApplyTimingSettings(const RecordSettings& to) {
  for (std::size_t g = 0; g < gathers_.size(); ++g) {
    // The start times are noted before ApplyTiming changes them; their difference is what the
    // picks move by.
    const std::vector<double> before = DelaysOf(gathers_[g]);
    ApplyTiming(recordSettings_, to, gathers_[g]);
    KeepPicksOnTheirSamples(before, gathers_[g], picks_[g]);
  }
  // Set after the loop, because ApplyTiming needs the settings now in the traces as well as the
  // new ones for each gather.
  recordSettings_ = to;
  RebuildTraces();
  ShowTimingControls();
}

void GatherPage::PushTiming(const QString& text, std::string what, RecordSettings to) {
  undo_->push(new TimingChange(*this, text, std::move(what), std::move(to)));
}

void GatherPage::SetTimeShift(const std::string& file, double ms) {
  const std::string name = QFileInfo(QString::fromStdString(file)).fileName().toStdString();
  // Setting the value already in force makes no command.
  if (name.empty() || ReadOptionsFor(recordSettings_, file).TimeShiftMs == ms) return;
  RecordSettings to = recordSettings_;
  // Stored under the file name without its folder. The whole settings are copied and one entry is
  // changed, since the command swaps complete settings.
  to.ShiftMs[name] = ms;
  PushTiming(QStringLiteral("time shift of %1 to %2 ms")
                 .arg(QString::fromStdString(name), ShortNumber(ms)),
             "shift " + name, std::move(to));
}

void GatherPage::SetDelaySignOfAllFiles(DelaySign sign) {
  RecordSettings to = recordSettings_;
  // Entries for single files go, so that the one for "*" holds for all of them.
  to.Delay.clear();
  to.Delay["*"] = sign;
  bool same = true;
  for (const ShotGather& gather : gathers_)
    same = same && ReadOptionsFor(recordSettings_, gather.Path).Delay == sign;
  // The signs in force and the stored table must both agree already. If single entries merely add
  // up to the same sign for the open files, the command is still made, as it changes what holds
  // for files opened later.
  if (same && recordSettings_.Delay == to.Delay) return;
  PushTiming(sign == DelaySign::Negated ? QStringLiteral("delay sign of every file negated")
                                        : QStringLiteral("delay sign of every file as recorded"),
             "delay sign", std::move(to));
}

void GatherPage::ShowTimingControls() {
  // Without the blockers, showing a shot from another file would change the box and push that
  // file's own shift, or the sign, as a new command.
  const QSignalBlocker blocks[] = {QSignalBlocker(seTimeShift), QSignalBlocker(cbDelaySign)};
  if (current_ < 0) return;
  const RecordReadOptions options =
      ReadOptionsFor(recordSettings_, gathers_[static_cast<std::size_t>(current_)].Path);
  seTimeShift->setValue(options.TimeShiftMs);
  cbDelaySign->setCurrentIndex(options.Delay == DelaySign::Negated ? 1 : 0);
}

bool GatherPage::EditPickerSettingsCommand() {
  PickerSettingsDialog dialog(*settings_, this);
  if (!dialogs_.ExecModal(dialog)) return false;
  // An error thrown by Result comes before the assignment starts, so *settings_ is untouched in
  // that case.
  try {
    *settings_ = dialog.Result();
  } catch (const SettingError& error) {
    dialogs_.ShowError(QString::fromStdString(error.what()) +
                       QStringLiteral(". The picker's settings are left as they were."));
    return false;
  }
  // The picks at hand are not made anew; the settings take effect with the next automatic picking.
  emit pickerSettingsChanged();
  return true;
}

}  // namespace stratovel
