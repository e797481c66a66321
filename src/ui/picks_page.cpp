/*
 * Shows a survey's picks as time against offset, as travel-time curves and on a map, and lets the
 * user select and edit them. An edit by the user is a command on the undo stack: pushing it
 * changes edits_, and the stack's signal then leads to OnUndoIndexChanged, which redraws. The
 * stack's index also serves as the version of the picks, against which unsaved edits, stale
 * results and layer assignments are measured. SetSurvey rebuilds the arrays kept per record, shot
 * and receiver, so it comes before other work on a survey.
 */
#include "ui/picks_page.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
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
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>

#include "common/errors.h"
#include "common/output_file.h"
#include "session/survey_file.h"
#include "survey/survey_elevations.h"
#include "survey/vocabulary.h"
#include "ui/assignment_overlay.h"
#include "ui/colour_maps.h"
#include "ui/dialogs.h"
#include "ui/equal_aspect_plot.h"
#include "ui/page_parts.h"
#include "ui/travel_time_curves_view.h"

namespace stratovel {
namespace {

// The page thins what it draws itself (Decimator), so QCustomPlot's own
// sampling, which would thin it once more, is off.
QCPGraph* AddDecimatedPoints(QCustomPlot* plot, const QString& name, const QCPScatterStyle& style) {
  QCPGraph* graph = AddPoints(plot, name, style);
  graph->setAdaptiveSampling(false);
  return graph;
}

// Keeps the first point of every screen cell (cell pixels wide) among the
// points inside the visible ranges; when there are few points, keeps all.
class Decimator {
 public:
  // Copies the axis ranges, so one object serves one drawing pass; after a zoom its cells would no
  // longer match the screen.
  Decimator(const QCPAxis* xAxis, const QCPAxis* yAxis, bool thin)
      : x_(xAxis->range()), y_(yAxis->range()), thin_(thin) {
    const QRect rect = xAxis->axisRect()->rect();
    // A plot not laid out yet can be narrower than one cell; the lower limit of 1 keeps the grid
    // from being empty and Take from indexing into nothing.
    columns_ = std::max(1, rect.width() / PicksPage::kDecimationPixels);
    rows_ = std::max(1, rect.height() / PicksPage::kDecimationPixels);
    if (thin_)
      taken_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
  }

  // Without thinning it accepts points outside the visible ranges too; with thinning they are
  // dropped. For a range of 0 to 100 over 50 columns, x = 37 gives 37 / 100 * 50 = 18.5 and so
  // column 18.
  bool Take(double x, double y) {
    if (!thin_) return true;
    if (!x_.contains(x) || !y_.contains(y)) return false;
    // A point exactly on the upper end counts as inside and would give column 50 where the last
    // one is 49, hence the limit; the rows have the same edge.
    const int column =
        std::min(columns_ - 1, static_cast<int>((x - x_.lower) / x_.size() * columns_));
    const int row = std::min(rows_ - 1, static_cast<int>((y - y_.lower) / y_.size() * rows_));
    std::uint8_t& cell = taken_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                                static_cast<std::size_t>(column)];
    if (cell) return false;
    cell = 1;
    return true;
  }

 private:
  QCPRange x_, y_;
  bool thin_;
  int columns_ = 1, rows_ = 1;
  std::vector<std::uint8_t> taken_;
};

}  // namespace

// One edit: the records it touches with their layers and deleted marks
// before and after.
class PicksPage::PickChange : public QUndoCommand {
 public:
  // The old state is read from the page here, so a command must be made before its edit is carried
  // out. records, layers and deleted run in parallel: entry k of each belongs to the same pick.
  PickChange(PicksPage& page, const QString& text, std::vector<std::size_t> records,
             std::vector<double> layers, std::vector<std::uint8_t> deleted)
      : QUndoCommand(text),
        page_(page),
        records_(std::move(records)),
        newLayers_(std::move(layers)),
        newDeleted_(std::move(deleted)) {
    oldLayers_.reserve(records_.size());
    oldDeleted_.reserve(records_.size());
    for (std::size_t record : records_) {
      oldLayers_.push_back(page_.edits_.Layer(record));
      oldDeleted_.push_back(page_.edits_.Deleted(record) ? 1 : 0);
    }
  }
  void redo() override { page_.Apply(records_, newLayers_, newDeleted_); }
  void undo() override { page_.Apply(records_, oldLayers_, oldDeleted_); }

 private:
  PicksPage& page_;
  std::vector<std::size_t> records_;
  std::vector<double> newLayers_, oldLayers_;
  std::vector<std::uint8_t> newDeleted_, oldDeleted_;
};

// Keeps both times as absolute values, so undo brings back exactly the old number. Two changes of
// one pick in a row stay two undo steps, as the command defines no id for merging.
class PicksPage::PickTimeChange : public QUndoCommand {
 public:
  PickTimeChange(PicksPage& page, std::size_t record, double time)
      : QUndoCommand(QStringLiteral("set the time of 1 pick")),
        page_(page),
        record_(record),
        newTime_(time),
        oldTime_(page.edits_.Time(record)) {}
  void redo() override { page_.edits_.SetTime(record_, newTime_); }
  void undo() override { page_.edits_.SetTime(record_, oldTime_); }

 private:
  PicksPage& page_;
  std::size_t record_;
  double newTime_, oldTime_;
};

PicksPage::PicksPage(Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
  undo_ = new QUndoStack(this);
  BuildLayout();
  connect(undo_, &QUndoStack::indexChanged, this, &PicksPage::OnUndoIndexChanged);
  connect(undo_, &QUndoStack::cleanChanged, this, [this] { emit editCountChanged(EditCount()); });
}

PicksPage::~PicksPage() {
  // The commands refer to this page; they go before its members do, and
  // nobody hears of it.
  undo_->blockSignals(true);
  undo_->clear();
}

// Sets the controls' start values before connecting their signals near the end, so that no handler
// runs while graphs or views are still missing. A new start value belongs before the connections
// too.
void PicksPage::BuildLayout() {
  setFocusPolicy(Qt::StrongFocus);
  lstShots = new QListWidget(this);
  lstShots->setObjectName(QStringLiteral("lstShots"));
  lstShots->setSelectionMode(QAbstractItemView::ExtendedSelection);
  cbAllShots = new QCheckBox(QStringLiteral("All shots"), this);
  cbAllShots->setObjectName(QStringLiteral("cbAllShots"));
  cbReduced = new QCheckBox(QStringLiteral("Reduced time t − x / v"), this);
  cbReduced->setObjectName(QStringLiteral("cbReduced"));
  seReductionVelocity = new QDoubleSpinBox(this);
  seReductionVelocity->setObjectName(QStringLiteral("seReductionVelocity"));
  seReductionVelocity->setRange(0.01, 100.0);
  seReductionVelocity->setDecimals(2);
  seReductionVelocity->setValue(reductionVelocity_);
  seReductionVelocity->setSuffix(QStringLiteral(" km/s"));
  cbShowDeleted = new QCheckBox(QStringLiteral("Show deleted picks"), this);
  cbShowDeleted->setObjectName(QStringLiteral("cbShowDeleted"));
  cbShowDeleted->setChecked(true);

  auto* btAssign = new QPushButton(QStringLiteral("Assign layers..."), this);
  btAssign->setObjectName(QStringLiteral("btAssignLayers"));
  auto* btLayer = new QToolButton(this);
  btLayer->setObjectName(QStringLiteral("btSetLayer"));
  btLayer->setText(QStringLiteral("Layer"));
  btLayer->setPopupMode(QToolButton::InstantPopup);
  auto* layerMenu = new QMenu(btLayer);
  for (int layer = 1; layer <= 9; ++layer) {
    QAction* action = layerMenu->addAction(
        LayerCaptionText(layer) + (layer == 1 ? QStringLiteral(", direct waves") : QString()));
    action->setObjectName(QStringLiteral("miLayer%1").arg(layer));
    connect(action, &QAction::triggered, this, [this, layer] { SetLayerOfSelection(layer); });
  }
  btLayer->setMenu(layerMenu);
  auto* btDelete = new QPushButton(QStringLiteral("Delete"), this);
  btDelete->setObjectName(QStringLiteral("btDeletePicks"));
  auto* btRestore = new QPushButton(QStringLiteral("Restore"), this);
  btRestore->setObjectName(QStringLiteral("btRestorePicks"));
  QAction* undoAction = undo_->createUndoAction(this, QStringLiteral("Undo"));
  undoAction->setShortcut(QKeySequence::Undo);
  undoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  QAction* redoAction = undo_->createRedoAction(this, QStringLiteral("Redo"));
  redoAction->setShortcut(QKeySequence::Redo);
  redoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The shortcuts act while the focus is in the widget that owns the action or in one of its
  // children, so the page itself must own them; the tool buttons alone would not do.
  addAction(undoAction);
  addAction(redoAction);
  auto* btUndo = new QToolButton(this);
  btUndo->setDefaultAction(undoAction);
  auto* btRedo = new QToolButton(this);
  btRedo->setDefaultAction(redoAction);

  lbInfo = new QLabel(this);
  lbInfo->setObjectName(QStringLiteral("lbPickInfo"));
  lbInfo->setWordWrap(true);
  lbStale = new QLabel(
      QStringLiteral("The picks were edited after the last run: the results shown are stale "
                     "until the next run."),
      this);
  lbStale->setObjectName(QStringLiteral("lbStale"));
  lbStale->setWordWrap(true);
  lbStale->setStyleSheet(QStringLiteral("color: #b00000"));
  lbStale->setVisible(false);

  auto* left = new QWidget(this);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(2, 2, 2, 2);
  column->addWidget(new QLabel(QStringLiteral("Shot (x, y) [m]:"), left));
  column->addWidget(lstShots, 1);
  column->addWidget(cbAllShots);
  column->addWidget(cbReduced);
  column->addWidget(seReductionVelocity);
  column->addWidget(cbShowDeleted);
  auto* editRow = new QHBoxLayout;
  editRow->addWidget(btLayer);
  editRow->addWidget(btDelete);
  editRow->addWidget(btRestore);
  auto* btTime = new QPushButton(QStringLiteral("Time..."), this);
  btTime->setObjectName(QStringLiteral("btPickTime"));
  btTime->setToolTip(
      QStringLiteral("Type the arrival time of the selected pick, in ms (T); "
                     "on the travel-time curves drag a pick up or down"));
  connect(btTime, &QPushButton::clicked, this, &PicksPage::SetTimeCommand);
  editRow->addWidget(btTime);
  column->addLayout(editRow);
  auto* undoRow = new QHBoxLayout;
  undoRow->addWidget(btUndo);
  undoRow->addWidget(btRedo);
  undoRow->addStretch(1);
  column->addLayout(undoRow);
  column->addWidget(btAssign);
  column->addWidget(lbInfo);
  column->addWidget(lbStale);
  column->addWidget(new QLabel(
      QStringLiteral(
          "Drag a rectangle to select, Shift+drag a lasso (Ctrl adds); keys 1–9 "
          "set the layer, Del deletes, T types the time of one pick; wheel zooms, double "
          "click shows all."),
      left));
  column->itemAt(column->count() - 1)->widget()->setProperty("wordWrap", true);

  timePlot_ = new QCustomPlot(this);
  timePlot_->setObjectName(QStringLiteral("pickPlot"));
  timePlot_->setMinimumSize(200, 150);
  // A click on the plot takes the focus there, so that the number keys and
  // Del reach the page instead of the shot list.
  timePlot_->setFocusPolicy(Qt::ClickFocus);
  timePlot_->xAxis->setLabel(QStringLiteral("offset [m]"));
  timePlot_->yAxis->setLabel(QStringLiteral("time [ms]"));
  timePlot_->setInteraction(QCP::iRangeZoom, true);
  // In this mode QCustomPlot only draws the rectangle and reports it through accepted; what it
  // selects is decided in SelectPixelRectangle.
  timePlot_->setSelectionRectMode(QCP::srmCustom);
  timePlot_->setNoAntialiasingOnDrag(true);
  timePlot_->setPlottingHint(QCP::phFastPolylines, true);
  timePlot_->legend->setVisible(true);
  timePlot_->legend->setFont(QFont(font().family(), 8));
  // Travel times rise to the right: the upper left corner stays free.
  timePlot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
  deletedGraph_ =
      AddDecimatedPoints(timePlot_, QStringLiteral("deleted"),
                         QCPScatterStyle(QCPScatterStyle::ssCross, QColor(150, 150, 150), 6));
  predictedGraph_ = AddDecimatedPoints(
      timePlot_, QStringLiteral("predicted"),
      QCPScatterStyle(QCPScatterStyle::ssPlus, QPen(Qt::black, 1.2), Qt::NoBrush, 8));
  selectedGraph_ = AddDecimatedPoints(
      timePlot_, QStringLiteral("selected"),
      QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black, 1.5), Qt::NoBrush, 10));
  connect(timePlot_->selectionRect(), &QCPSelectionRect::accepted, this,
          [this](const QRect& rect, QMouseEvent* event) {
            SelectPixelRectangle(rect, event->modifiers() & Qt::ControlModifier);
          });
  // A QCPCurve keeps points in the order they are added, while a QCPGraph would sort them by
  // offset and destroy the outline of the lasso.
  lasso_ = new QCPCurve(timePlot_->xAxis, timePlot_->yAxis);
  lasso_->setObjectName(QStringLiteral("lasso"));
  lasso_->setPen(QPen(Qt::black, 1.0, Qt::DashLine));
  lasso_->removeFromLegend();
  // The filter sees the mouse events before the plot does, which lets a Shift+drag become a lasso
  // instead of a selection rectangle.
  timePlot_->installEventFilter(this);
  connect(timePlot_, &QCustomPlot::mouseDoubleClick, this, [this] {
    FitTimeRange();
    Redraw();
  });
  connect(timePlot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &PicksPage::ScheduleRedraw);
  connect(timePlot_->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &PicksPage::ScheduleRedraw);

  planPlot_ = new EqualAspectPlot(this);
  planPlot_->setObjectName(QStringLiteral("pickPlanPlot"));
  planPlot_->setMinimumSize(200, 120);
  planPlot_->xAxis->setLabel(QStringLiteral("x [m]"));
  planPlot_->yAxis->setLabel(QStringLiteral("y [m]"));
  planReceivers_ =
      AddDecimatedPoints(planPlot_, QString::fromLatin1(kReceiversWord),
                         QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(170, 170, 170), 4));
  planPicks_ = AddDecimatedPoints(planPlot_, QStringLiteral("picks of the shown shots"),
                                  QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(0x0072b2), 6));
  planSelected_ = AddDecimatedPoints(
      planPlot_, QStringLiteral("selected picks"),
      QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black, 1.5), Qt::NoBrush, 10));
  planSources_ = AddDecimatedPoints(
      planPlot_, QStringLiteral("shots"),
      QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(Qt::black, 1.0), QBrush(Qt::white), 9));
  planShown_ = AddDecimatedPoints(
      planPlot_, QStringLiteral("shown shots"),
      QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(Qt::black, 1.5), QBrush(Qt::black), 12));
  // The legend goes below the map, so that it hides no geophone.
  LegendBelow(planPlot_);
  planPlot_->legend->setFont(QFont(font().family(), 8));

  curves_ = new TravelTimeCurvesView(this);
  curves_->setObjectName(QStringLiteral("curvesView"));
  curves_->describePick = [this](std::size_t record) { return PickDescription(record); };
  // Turns the dragged, perhaps reduced, time back into a real one by adding the shift to the
  // stored time. A pick at 80 ms that is plotted at 50 ms and dragged to 55 ms gets 80 + 55 - 50 =
  // 85 ms.
  connect(curves_, &TravelTimeCurvesView::pickTimeDragged, this,
          [this](std::size_t record, double plotted) {
            // The curves show the plotted time; the offset is the same.
            SetPickTime(record, edits_.Time(record) + plotted - PlottedTime(record));
          });
  tbTimeViews = new QTabWidget(this);
  tbTimeViews->setObjectName(QStringLiteral("tbTimeViews"));
  tbTimeViews->addTab(timePlot_, QStringLiteral("Time against offset"));
  tbTimeViews->addTab(curves_, QStringLiteral("Travel-time curves"));
  tbTimeViews->setTabToolTip(0, QStringLiteral("Time against offset (shot to receiver); select "
                                               "and edit picks here"));
  tbTimeViews->setTabToolTip(1, QStringLiteral("Time against receiver position, one curve for "
                                               "each side of each shown shot"));
  // Redraw fills the curves only while their tab is in front, so changing tabs has to bring them
  // up to date.
  connect(tbTimeViews, &QTabWidget::currentChanged, this, [this] { Redraw(); });
  auto* right = new QSplitter(Qt::Vertical, this);
  right->setObjectName(QStringLiteral("picksTimeSplitter"));
  right->addWidget(tbTimeViews);
  right->addWidget(planPlot_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);
  auto* columns = new QSplitter(Qt::Horizontal, this);
  columns->setObjectName(QStringLiteral("picksSplitter"));
  columns->addWidget(left);
  columns->addWidget(right);
  columns->setStretchFactor(0, 0);
  columns->setStretchFactor(1, 1);
  columns->setMinimumSize(560, 420);
  FillWithScrolling(this, columns);

  connect(lstShots, &QListWidget::itemSelectionChanged, this, &PicksPage::OnShotListChanged);
  connect(cbAllShots, &QCheckBox::toggled, this, [this](bool all) {
    lstShots->setEnabled(!all);
    OnShotListChanged();
  });
  connect(cbReduced, &QCheckBox::toggled, this,
          [this](bool on) { SetReducedTime(on, seReductionVelocity->value()); });
  // A velocity typed while reduction is off just stays in the box and is taken up when cbReduced
  // is ticked.
  connect(seReductionVelocity, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (reduced_) SetReducedTime(true, v);
  });
  connect(cbShowDeleted, &QCheckBox::toggled, this, [this] { Redraw(); });
  connect(btAssign, &QPushButton::clicked, this, &PicksPage::AssignLayersCommand);
  connect(btDelete, &QPushButton::clicked, this, &PicksPage::DeleteSelection);
  connect(btRestore, &QPushButton::clicked, this, &PicksPage::RestoreDeleted);
  overlay_ = new AssignmentOverlay(timePlot_, dialogs_, this);
  connect(overlay_, &AssignmentOverlay::crossoverChosen, this, &PicksPage::SetSideCrossovers);
  connect(overlay_, &AssignmentOverlay::lockChanged, this, &PicksPage::Redraw);
}

// Layers can be fractional, and the drawing needs a small whole number: 2.7 becomes 2, 0 becomes 1
// and 99 becomes 64. The lower end of 1 matters, since DrawTimePlot subtracts 1 to get an index.
static std::uint8_t LayerCode(double layer) {
  return static_cast<std::uint8_t>(std::clamp(std::trunc(layer), 1.0, 64.0));
}

// Replaces what the page holds of the old survey. The order counts: the history goes before the
// edits it refers to, and the arrays are built before the shot list selects a shot, because that
// selection already draws.
void PicksPage::SetSurvey(const Survey& survey) {
  surveyPath_ = QFile::decodeName(survey.InputPath.c_str());
  // Clearing a filled stack signals an index change and so can cause a redraw; at this point
  // edits_ and the arrays still belong together.
  undo_->clear();
  curves_->SetSurvey(survey);
  overlay_->Reset();
  edits_ = PickEdits(survey);
  // SetElevationPoints therefore has to be called after SetSurvey, or its points are lost.
  elevationPoints_.clear();
  const std::size_t records = edits_.Size();
  isSelected_.assign(records, 0);
  selected_.clear();
  const std::size_t shots = survey.SourceXY.size();
  // Sorts the record numbers by shot by counting. Slot source + 1 counts a shot's records, and the
  // running sum turns counts into starts: for sources 1, 0, 1 the slots 0, 1, 2 become starts 0,
  // 1, 3, and order_ becomes 1, 0, 2. Shot s then owns order_ from shotStart_[s] up to, not
  // including, shotStart_[s + 1]. Source numbers must lie below the number of shots.
  shotStart_.assign(shots + 1, 0);
  for (const TTimeRecord& record : survey.TimeData)
    ++shotStart_[static_cast<std::size_t>(record.Source) + 1];
  for (std::size_t s = 0; s < shots; ++s) shotStart_[s + 1] += shotStart_[s];
  order_.resize(records);
  {
    // Works on a copy of the starts, as each is moved on while its shot fills up; within a shot
    // the records keep their order in the survey.
    std::vector<std::size_t> next(shotStart_.begin(), shotStart_.end() - 1);
    for (std::size_t i = 0; i < records; ++i)
      order_[next[static_cast<std::size_t>(survey.TimeData[i].Source)]++] = i;
  }
  layerCode_.resize(records);
  receiverOf_.resize(records);
  receiverX_.clear();
  receiverY_.clear();
  for (std::size_t i = 0; i < records; ++i) {
    layerCode_[i] = LayerCode(survey.TimeData[i].LayerAsRead);
    receiverOf_[i] = static_cast<std::uint32_t>(survey.TimeData[i].Receiver);
    // One point per receiver position, however many records share it. DrawPlanView looks the
    // points up by receiver number, so the n-th position met here, counted from 0, has to be
    // receiver n.
    if (survey.FirstAtReceiverPosition(i)) {
      receiverX_ << survey.ReceiverXY[i].X;
      receiverY_ << survey.ReceiverXY[i].Y;
    }
  }
  receiverMark_.assign(static_cast<std::size_t>(receiverX_.size()), 0);
  shotShown_.assign(shots, 0);
  haveModel_ = false;
  // -1 stands for no run yet, and ResultsStale then reports nothing as stale.
  runIndex_ = -1;
  lbStale->setVisible(false);
  FillShotList();
  {
    QSignalBlocker block(cbAllShots);
    cbAllShots->setChecked(false);
    lstShots->setEnabled(true);
  }
  if (lstShots->count() > 0) lstShots->setCurrentRow(0);
  OnShotListChanged();
  planExtent_.reset();
  planPlot_->ShowWholeExtent();
  emit editCountChanged(0);
}

// Calls f for each record of the shown shots, shot by shot and in survey order within a shot.
// Deleted records are passed too, whether or not they are displayed, so a caller that does not
// want them must skip them.
template <typename F>
void PicksPage::ForShownRecords(F f) const {
  for (std::size_t s = 0; s + 1 < shotStart_.size(); ++s) {
    if (!shotShown_[s]) continue;
    for (std::size_t k = shotStart_[s]; k < shotStart_[s + 1]; ++k) f(order_[k]);
  }
}

// Takes the counts from the shot starts without visiting a record; deleted picks are included.
// With starts 0, 1, 3 and only shot 1 shown the result is 3 - 1 = 2.
std::size_t PicksPage::ShownCount() const {
  std::size_t shown = 0;
  for (std::size_t s = 0; s + 1 < shotStart_.size(); ++s)
    if (shotShown_[s]) shown += shotStart_[s + 1] - shotStart_[s];
  return shown;
}

// Row number and shot number must stay equal, because OnShotListChanged and ShowShots convert one
// into the other; only the text counts from 1. The signals are blocked, since SetSurvey draws once
// the list is complete.
void PicksPage::FillShotList() {
  QSignalBlocker block(lstShots);
  lstShots->clear();
  const Survey& survey = edits_.Original();
  for (std::size_t s = 0; s < survey.SourceXY.size(); ++s)
    lstShots->addItem(
        QStringLiteral("%1: (%2, %3)")
            .arg(s + 1)
            .arg(ShortNumber(survey.SourceXY[s].X), ShortNumber(survey.SourceXY[s].Y)));
}

// Rebuilds shotShown_ from the widgets and fits the axes to the shots, which gives up any zoom.
// The selection of picks is not touched, so selected picks of a shot now hidden still take part in
// edits.
void PicksPage::OnShotListChanged() {
  std::fill(shotShown_.begin(), shotShown_.end(), 0);
  if (cbAllShots->isChecked()) {
    std::fill(shotShown_.begin(), shotShown_.end(), 1);
  } else {
    for (const QListWidgetItem* item : lstShots->selectedItems())
      shotShown_[static_cast<std::size_t>(lstShots->row(item))] = 1;
  }
  FitTimeRange();
  Redraw();
}

void PicksPage::ShowShots(const std::vector<int>& shots) {
  {
    // Blocked, so that selecting several shots leads to one update at the end instead of one per
    // shot.
    QSignalBlocker block(lstShots);
    cbAllShots->setChecked(false);
    lstShots->clearSelection();
    for (int shot : shots)
      if (shot >= 0 && shot < lstShots->count()) lstShots->item(shot)->setSelected(true);
  }
  OnShotListChanged();
}

void PicksPage::ShowAllShots() {
  // Ticking a box that is ticked already sends no signal, so the update is called directly in that
  // case.
  if (cbAllShots->isChecked())
    OnShotListChanged();
  else
    cbAllShots->setChecked(true);
}

std::vector<int> PicksPage::ShownShots() const {
  std::vector<int> shots;
  for (std::size_t s = 0; s < shotShown_.size(); ++s)
    if (shotShown_[s]) shots.push_back(static_cast<int>(s));
  return shots;
}

// Also writes the values back to the widgets, with their signals blocked so that they do not call
// this again. The spin box rounds to two decimals, while reductionVelocity_ keeps the value given.
// The velocity must not be 0 when on is true, as the slowness is its inverse.
void PicksPage::SetReducedTime(bool on, double velocity) {
  reduced_ = on;
  reductionVelocity_ = velocity;
  {
    QSignalBlocker blockCheck(cbReduced);
    QSignalBlocker blockValue(seReductionVelocity);
    cbReduced->setChecked(on);
    seReductionVelocity->setValue(velocity);
  }
  timePlot_->yAxis->setLabel(on ? QStringLiteral("t − x / %1 [ms]").arg(ShortNumber(velocity))
                                : QStringLiteral("time [ms]"));
  FitTimeRange();
  Redraw();
}

// Offsets are in metres, times in milliseconds and the velocity in km/s, which equals m/ms, so no
// factor is needed: 80 ms at 120 m with 4 km/s is plotted at 80 - 120 / 4 = 50 ms.
double PicksPage::PlottedTime(std::size_t record) const {
  // The same arithmetic as the drawing and selection loops, which inline it.
  const double slowness = reduced_ ? 1.0 / reductionVelocity_ : 0.0;
  return edits_.Time(record) - edits_.Offsets()[record] * slowness;
}

bool PicksPage::RecordShown(std::size_t record) const {
  const auto source = static_cast<std::size_t>(edits_.Original().TimeData[record].Source);
  return shotShown_[source] && (!edits_.Deleted(record) || cbShowDeleted->isChecked());
}

// Fits the axes to the picks of the shown shots, deleted ones included even while they are hidden.
// The axis signals are blocked, so callers follow up with a redraw themselves.
void PicksPage::FitTimeRange() {
  bool any = false;
  double x0 = 0, x1 = 1, t0 = 0, t1 = 1;
  const std::vector<double>& offsets = edits_.Offsets();
  const std::vector<double>& times = edits_.Times();
  const double slowness = reduced_ ? 1.0 / reductionVelocity_ : 0.0;
  ForShownRecords([&](std::size_t i) {
    const double x = offsets[i], t = times[i] - x * slowness;
    if (!any) {
      x0 = x1 = x;
      t0 = t1 = t;
      any = true;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    t0 = std::min(t0, t);
    t1 = std::max(t1, t);
  });
  QSignalBlocker blockX(timePlot_->xAxis);
  QSignalBlocker blockY(timePlot_->yAxis);
  // The offset axis starts at the shot. Plain times keep 0 in view, while reduced ones can be
  // negative or far from 0 and are fitted at both ends.
  timePlot_->xAxis->setRange(QCPRange(0.0, PaddedRange(std::min(0.0, x0), x1).upper));
  timePlot_->yAxis->setRange(reduced_ ? PaddedRange(t0, t1) : PaddedRange(std::min(0.0, t0), t1));
}

// A zoom can change both axes, and each reports it; the flag and the timer of 0 ms merge the
// changes made before control returns to the event loop into one drawing.
void PicksPage::ScheduleRedraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    DrawTimePlot();
  });
}

void PicksPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (dirty_) Redraw();
}

// A hidden page only notes that it is out of date and showEvent makes up for it; the line of
// counts is kept current regardless.
void PicksPage::Redraw() {
  if (!isVisible()) {
    dirty_ = true;
    UpdateInfo();
    return;
  }
  dirty_ = false;
  DrawTimePlot();
  if (tbTimeViews->currentWidget() == curves_) DrawCurves();
  DrawPlanView();
  UpdateInfo();
}

// Sorts the shown picks into one series per layer plus the deleted and the selected ones and thins
// each separately. The predicted times and the overlay follow with the same slowness, so that the
// whole plot is reduced alike.
void PicksPage::DrawTimePlot() {
  const bool thin = ShownCount() > kDrawAllLimit;
  const bool showDeleted = cbShowDeleted->isChecked();
  const std::vector<double>& offsets = edits_.Offsets();
  const std::vector<double>& times = edits_.Times();
  const double slowness = reduced_ ? 1.0 / reductionVelocity_ : 0.0;

  struct Series {
    QVector<double> x, t;
  };
  std::vector<Series> layers;
  Series deleted, selected;
  // These have grids of their own, or a pick already drawn in a cell would hide a selected or
  // deleted one there.
  Decimator deletedCells(timePlot_->xAxis, timePlot_->yAxis, thin);
  Decimator selectedCells(timePlot_->xAxis, timePlot_->yAxis, thin);
  // One grid of cells per layer, so that every layer stays visible.
  std::vector<Decimator> perLayer;
  ForShownRecords([&](std::size_t i) {
    const bool isDeleted = edits_.Deleted(i);
    if (isDeleted && !showDeleted) return;
    const double x = offsets[i], t = times[i] - x * slowness;
    // A selected pick is drawn twice, as its own marker and as the ring around it, so there is no
    // return after this block.
    if (isSelected_[i] && selectedCells.Take(x, t)) {
      selected.x << x;
      selected.t << t;
    }
    if (isDeleted) {
      if (deletedCells.Take(x, t)) {
        deleted.x << x;
        deleted.t << t;
      }
      return;
    }
    // LayerCode gives at least 1, so the subtraction cannot wrap around.
    const std::size_t k = layerCode_[i] - 1u;
    while (layers.size() <= k) {
      layers.emplace_back();
      perLayer.emplace_back(timePlot_->xAxis, timePlot_->yAxis, thin);
    }
    if (!perLayer[k].Take(x, t)) return;
    layers[k].x << x;
    layers[k].t << t;
  });
  while (layerGraphs_.size() < layers.size()) {
    const int layer = static_cast<int>(layerGraphs_.size()) + 1;
    const QColor colour = LayerColour(layer);
    layerGraphs_.push_back(
        AddDecimatedPoints(timePlot_, LayerCaptionText(layer),
                           QCPScatterStyle(LayerMarker(layer), colour, colour, 6)));
  }
  // Graphs of layers that do not occur now are emptied and leave the legend, or they would still
  // show the picks of the last drawing.
  for (std::size_t k = 0; k < layerGraphs_.size(); ++k) {
    if (k < layers.size())
      layerGraphs_[k]->setData(layers[k].x, layers[k].t);
    else
      layerGraphs_[k]->data()->clear();
    const bool used = k < layers.size() && !layers[k].x.isEmpty();
    if (used)
      layerGraphs_[k]->addToLegend();
    else
      layerGraphs_[k]->removeFromLegend();
  }
  deletedGraph_->setData(deleted.x, deleted.t);
  selectedGraph_->setData(selected.x, selected.t);
  if (selected.x.isEmpty())
    selectedGraph_->removeFromLegend();
  else
    selectedGraph_->addToLegend();

  QVector<double> px, pt;
  // Predicted times belong to the picks of the run, so they are left out once the undo index has
  // moved away from it.
  if (haveModel_ && !ResultsStale()) {
    for (const ArrivalFit& fit : model_.Fit) {
      if (!fit.Modelled || fit.Source < 0 ||
          static_cast<std::size_t>(fit.Source) >= shotShown_.size() ||
          !shotShown_[static_cast<std::size_t>(fit.Source)])
        continue;
      px << fit.Distance;
      pt << fit.Predicted - fit.Distance * slowness;
    }
  }
  predictedGraph_->setData(px, pt);
  if (px.isEmpty())
    predictedGraph_->removeFromLegend();
  else
    predictedGraph_->addToLegend();
  if (deleted.x.isEmpty())
    deletedGraph_->removeFromLegend();
  else
    deletedGraph_->addToLegend();
  overlay_->Draw(ShownShots(), slowness);
  timePlot_->replot(QCustomPlot::rpQueuedReplot);
}

void PicksPage::DrawPlanView() {
  const Survey& survey = edits_.Original();
  // The extent covers the whole survey, not the shown shots, so the map holds still when the
  // choice of shots changes.
  PlanExtent extent;
  for (int r = 0; r < receiverX_.size(); ++r) extent.Add(receiverX_[r], receiverY_[r]);
  for (const TCoord& source : survey.SourceXY) extent.Add(source.X, source.Y);
  const QCPRange x = extent.X(), y = extent.Y();
  const std::array<double, 4> bounds = {x.lower, x.upper, y.lower, y.upper};
  // A receiver is marked once however many shown picks it has: bit 1 for a
  // remaining pick, bit 2 for a selected one.
  std::fill(receiverMark_.begin(), receiverMark_.end(), 0);
  ForShownRecords([&](std::size_t i) {
    if (edits_.Deleted(i)) return;
    receiverMark_[receiverOf_[i]] |= static_cast<std::uint8_t>(isSelected_[i] ? 3 : 1);
  });
  // An edit of layers only leaves the plan view as it is.
  if (planExtent_ == bounds && planMarks_ == receiverMark_ && planShots_ == shotShown_) return;
  planMarks_ = receiverMark_;
  planShots_ = shotShown_;

  QVector<double> sx, sy, hx, hy, kx, ky, cx, cy;
  for (std::size_t s = 0; s < survey.SourceXY.size(); ++s) {
    sx << survey.SourceXY[s].X;
    sy << survey.SourceXY[s].Y;
    if (!shotShown_[s]) continue;
    hx << survey.SourceXY[s].X;
    hy << survey.SourceXY[s].Y;
  }
  for (std::size_t r = 0; r < receiverMark_.size(); ++r) {
    if (!receiverMark_[r]) continue;
    const double rx = receiverX_[static_cast<int>(r)], ry = receiverY_[static_cast<int>(r)];
    kx << rx;
    ky << ry;
    if (receiverMark_[r] & 2) {
      cx << rx;
      cy << ry;
    }
  }
  planReceivers_->setData(receiverX_, receiverY_);
  planSources_->setData(sx, sy);
  planShown_->setData(hx, hy);
  planPicks_->setData(kx, ky);
  planSelected_->setData(cx, cy);
  // The positions, and so the extent, change only with the survey; fitting
  // the view again would cost several replots on every edit.
  if (planExtent_ == bounds) {
    planPlot_->replot();
    return;
  }
  planExtent_ = bounds;
  planPlot_->SetExtent(x, y);
}

// Shown counts the records of the shown shots, deleted ones among them even while the check box
// hides them.
void PicksPage::UpdateInfo() {
  lbInfo->setText(QStringLiteral("%1 picks, %2 shown, %3 selected, %4 deleted")
                      .arg(edits_.Size())
                      .arg(ShownCount())
                      .arg(selected_.size())
                      .arg(edits_.DeletedCount()));
}

// Counts the points after thinning, so it can be below ShownCount. The rings of the selection are
// left out, since they repeat picks that have a marker of their own.
int PicksPage::DrawnPickCount() const {
  int count = 0;
  for (const QCPGraph* graph : layerGraphs_) count += graph->dataCount();
  return count + deletedGraph_->dataCount();
}

std::size_t PicksPage::SelectRectangle(const QRectF& area, bool add) {
  return SelectInside(area.normalized(), nullptr, add);
}

std::size_t PicksPage::SelectPolygon(const QPolygonF& area, bool add) {
  return SelectInside(area.boundingRect(), &area, add);
}

// Does the work for both shapes: the box is a cheap first test, and the polygon, if given, decides
// for points inside it. isSelected_ and selected_ hold the same set, one for lookup and one for
// walking, and must be changed together. The result is the size of the whole selection, not just
// of what was added.
std::size_t PicksPage::SelectInside(const QRectF& box, const QPolygonF* polygon, bool add) {
  if (!add) {
    for (std::size_t i : selected_) isSelected_[i] = 0;
    selected_.clear();
  }
  const bool showDeleted = cbShowDeleted->isChecked();
  const std::vector<double>& offsets = edits_.Offsets();
  const std::vector<double>& times = edits_.Times();
  const double slowness = reduced_ ? 1.0 / reductionVelocity_ : 0.0;
  ForShownRecords([&](std::size_t i) {
    // Skipping picks that are selected already keeps duplicates out of selected_; a hidden deleted
    // pick cannot be selected.
    if (isSelected_[i] || (!showDeleted && edits_.Deleted(i))) return;
    const double x = offsets[i], t = times[i] - x * slowness;
    // Top is the smaller time here: QRectF takes top for the lower value, although the time axis
    // points up.
    if (x < box.left() || x > box.right() || t < box.top() || t > box.bottom()) return;
    // With this fill rule a part that a lasso encircles twice counts as outside.
    if (polygon && !polygon->containsPoint(QPointF(x, t), Qt::OddEvenFill)) return;
    isSelected_[i] = 1;
    selected_.push_back(i);
  });
  std::sort(selected_.begin(), selected_.end());
  Redraw();
  return selected_.size();
}

// Handles the lasso from press to release. Returning true keeps an event from the plot, and
// returning false lets the plot use it for its own rectangle.
bool PicksPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != timePlot_) return QWidget::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF at(timePlot_->xAxis->pixelToCoord(mouse->position().x()),
                   timePlot_->yAxis->pixelToCoord(mouse->position().y()));
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ShiftModifier))
      return false;
    lassoActive_ = true;
    lassoAdds_ = mouse->modifiers() & Qt::ControlModifier;
    lasso_->data()->clear();
    lasso_->addData(at.x(), at.y());
    return true;
  }
  if (!lassoActive_) return false;
  lasso_->addData(at.x(), at.y());
  if (type == QEvent::MouseMove) {
    timePlot_->replot(QCustomPlot::rpQueuedReplot);
    return true;
  }
  lassoActive_ = false;
  QPolygonF polygon;
  for (auto it = lasso_->data()->constBegin(); it != lasso_->data()->constEnd(); ++it)
    polygon << QPointF(it->key, it->value);
  lasso_->data()->clear();
  // A mere click gives two points, the press and the release, which enclose nothing, so the
  // selection stays as it was.
  if (polygon.size() >= 3) SelectPolygon(polygon, lassoAdds_);
  timePlot_->replot(QCustomPlot::rpQueuedReplot);
  return true;
}

std::size_t PicksPage::SelectPixelRectangle(const QRect& pixels, bool add) {
  const double x0 = timePlot_->xAxis->pixelToCoord(pixels.left());
  const double x1 = timePlot_->xAxis->pixelToCoord(pixels.right());
  // Pixel rows count downward while the time axis points up, so the top pixel gives the larger
  // time; min and max put the ends in order.
  const double t0 = timePlot_->yAxis->pixelToCoord(pixels.top());
  const double t1 = timePlot_->yAxis->pixelToCoord(pixels.bottom());
  return SelectRectangle(QRectF(QPointF(std::min(x0, x1), std::min(t0, t1)),
                                QPointF(std::max(x0, x1), std::max(t0, t1))),
                         add);
}

void PicksPage::ClearSelection() {
  for (std::size_t i : selected_) isSelected_[i] = 0;
  selected_.clear();
  Redraw();
}

// Carries out both directions of a PickChange. layerCode_ has to change along with the layer,
// since the drawing and the descriptions read the code and not the layer in edits_.
void PicksPage::Apply(const std::vector<std::size_t>& records, const std::vector<double>& layers,
                      const std::vector<std::uint8_t>& deleted) {
  for (std::size_t k = 0; k < records.size(); ++k) {
    edits_.SetLayer(records[k], layers[k]);
    layerCode_[records[k]] = LayerCode(layers[k]);
    edits_.SetDeleted(records[k], deleted[k] != 0);
  }
  // Drawn when the undo stack's index has moved (OnUndoIndexChanged), with
  // the staleness of the results as it is after this change.
}

// The stack takes ownership of the command, runs its redo at once, which carries out the edit, and
// drops commands that were undone before.
void PicksPage::Push(const QString& text, std::vector<std::size_t> records,
                     std::vector<double> layers, std::vector<std::uint8_t> deleted) {
  undo_->push(
      new PickChange(*this, text, std::move(records), std::move(layers), std::move(deleted)));
}

// Deleted picks and picks already in the layer are passed over, and if none is left no empty undo
// step is made. The comparison uses the full value, so setting layer 2 does change a pick that has
// 2.5.
void PicksPage::SetLayerOfSelection(int layer) {
  std::vector<std::size_t> records;
  for (std::size_t i : selected_)
    if (!edits_.Deleted(i) && edits_.Layer(i) != layer) records.push_back(i);
  if (records.empty()) return;
  std::vector<double> layers(records.size(), static_cast<double>(layer));
  std::vector<std::uint8_t> deleted(records.size(), 0);
  // Built before the moves, since records is empty afterwards and the count would be 0.
  const QString text = QStringLiteral("set layer %1 of %2 picks").arg(layer).arg(records.size());
  Push(text, std::move(records), std::move(layers), std::move(deleted));
}

void PicksPage::DeleteSelection() {
  std::vector<std::size_t> records;
  for (std::size_t i : selected_)
    if (!edits_.Deleted(i)) records.push_back(i);
  if (records.empty()) return;
  // With 10 picks of which 7 are deleted, deleting the other 3 gives 3 + 7 = 10 and is refused.
  if (records.size() + edits_.DeletedCount() >= edits_.Size()) {
    dialogs_.ShowError(QStringLiteral("At least one pick must remain."));
    return;
  }
  std::vector<double> layers;
  // A PickChange writes layers as well as marks, so the present layers go along to stay as they
  // are.
  for (std::size_t i : records) layers.push_back(edits_.Layer(i));
  std::vector<std::uint8_t> deleted(records.size(), 1);
  const QString text = QStringLiteral("delete %1 picks").arg(records.size());
  Push(text, std::move(records), std::move(layers), std::move(deleted));
}

void PicksPage::RestoreDeleted() {
  std::vector<std::size_t> records;
  for (std::size_t i : selected_)
    if (edits_.Deleted(i)) records.push_back(i);
  // With no deleted pick selected it takes the deleted picks of the shown shots, even while the
  // check box hides them.
  if (records.empty())
    ForShownRecords([&](std::size_t i) {
      if (edits_.Deleted(i)) records.push_back(i);
    });
  if (records.empty()) return;
  std::vector<double> layers;
  for (std::size_t i : records) layers.push_back(edits_.Layer(i));
  std::vector<std::uint8_t> deleted(records.size(), 0);
  const QString text = QStringLiteral("restore %1 picks").arg(records.size());
  Push(text, std::move(records), std::move(layers), std::move(deleted));
}

// False means that no shot side could be fitted, and nothing has been changed then. True promises
// a fit, not that a pick has changed.
bool PicksPage::AssignLayers(const LayerAssignmentOptions& options) {
  // Without deletions the loaded records are the remaining ones; their
  // layers as loaded matter only when nothing can be fitted, and then
  // nothing is changed.
  std::vector<std::size_t> recordOf;
  Survey remaining;
  // recordOf leads from a pick's place in the assignment back to its record. If records 0, 2 and 3
  // remain in this order, assigned[1] belongs to record 2.
  if (edits_.DeletedCount() > 0) {
    remaining = edits_.RemainingRecords(&recordOf);
  } else {
    recordOf.resize(edits_.Size());
    for (std::size_t i = 0; i < recordOf.size(); ++i) recordOf[i] = i;
  }
  LayerAssignmentOptions withLocks = options;
  withLocks.Fixed = overlay_->LockedSides(options.Layers);
  LayerAssignmentReport report;
  // The namespace is written out because the member function of the same name would hide the free
  // one.
  const std::vector<int> assigned = stratovel::AssignLayers(
      edits_.DeletedCount() > 0 ? remaining : edits_.Original(), withLocks, &report);
  if (report.FittedSectors == 0) return false;
  std::vector<std::size_t> records;
  std::vector<double> layers;
  for (std::size_t k = 0; k < recordOf.size(); ++k) {
    if (edits_.Layer(recordOf[k]) == assigned[k]) continue;
    records.push_back(recordOf[k]);
    layers.push_back(assigned[k]);
  }
  QString crossovers;
  for (double crossover : report.MedianCrossovers)
    crossovers += QLatin1Char(' ') + ShortNumber(crossover);
  emit statusText(QStringLiteral("Layers assigned: %1 shot sides fitted, %2 flagged (took their "
                                 "neighbours' crossover), %3 locked, %4 took the median crossover "
                                 "offset%5 m; %6 picks changed.")
                      .arg(report.FittedSectors)
                      .arg(report.FlaggedSectors)
                      .arg(report.FixedSectors)
                      .arg(report.MedianSectors)
                      .arg(crossovers)
                      .arg(records.size()));
  if (!records.empty()) {
    std::vector<std::uint8_t> deleted(records.size(), 0);
    Push(QStringLiteral("assign %1 layers").arg(options.Layers), std::move(records),
         std::move(layers), std::move(deleted));
  }
  // Comes after Push, so that the index is that of the state holding the new layers; if no layer
  // changed it is the present one. Push has already redrawn the page without this report, hence
  // the second Redraw.
  overlay_->RecordAssignment(undo_->index(), report, options.Sectors);
  Redraw();
  return true;
}

// Gives one shot side new crossovers by hand. It needs an earlier assignment, because the sector
// number only has a meaning with that assignment's number of sectors.
bool PicksPage::SetSideCrossovers(int source, int sector, std::vector<double> crossovers) {
  if (!overlay_->HasAssignment()) return false;
  // A crossover may have been moved past another one, so they are put in order before
  // LayerAtOffset uses them.
  std::sort(crossovers.begin(), crossovers.end());
  const Survey& survey = edits_.Original();
  const std::vector<std::size_t> side = RecordsOfSide(survey, source, sector, overlay_->Sectors());
  if (side.empty()) return false;
  std::vector<std::size_t> records;
  std::vector<double> layers;
  // Deleted picks of the side get their layer too and keep their mark, so a later restore brings
  // them back matching the crossovers.
  for (std::size_t i : side) {
    const int layer = LayerAtOffset(crossovers, edits_.Offsets()[i]);
    if (edits_.Layer(i) == layer) continue;
    records.push_back(i);
    layers.push_back(layer);
  }
  if (!records.empty()) {
    std::vector<std::uint8_t> deleted;
    for (std::size_t i : records) deleted.push_back(edits_.Deleted(i) ? 1 : 0);
    const QString text = QStringLiteral("set crossover of shot %1").arg(source + 1);
    Push(text, std::move(records), std::move(layers), std::move(deleted));
  }
  std::vector<std::size_t> kept;
  for (std::size_t i : side)
    if (!edits_.Deleted(i)) kept.push_back(i);
  // Recorded after Push for the same reason as in AssignLayers; the side is described from its
  // remaining picks only.
  overlay_->RecordSide(undo_->index(),
                       DescribeSide(survey, source, sector, overlay_->Sectors(), kept, crossovers));
  Redraw();
  return true;
}

// A lock changes no pick, so it makes no undo step; AssignLayers asks the overlay for the locked
// sides at its next call.
void PicksPage::SetSideLocked(int source, int sector, bool locked) {
  overlay_->SetLocked(source, sector, locked);
  Redraw();
}

void PicksPage::AssignLayersCommand() {
  if (!HasSurvey()) return;
  const std::optional<LayerAssignmentOptions> options = AskAssignmentOptions(dialogs_, this);
  if (!options) return;
  if (!AssignLayers(*options))
    dialogs_.ShowError(
        QStringLiteral("No shot side has picks that %1 straight segments with velocities "
                       "increasing outward fit; no layer was changed.")
            .arg(options->Layers));
}

// An exception from the writer passes to the caller before setClean is reached, so the edits still
// count as unsaved.
void PicksPage::SavePicks(const QString& path, TimeUnit sgtUnit, bool replaceOpenedFile) {
  WriteSurveyFile(QFile::encodeName(path).toStdString(), EditedSurvey(), {sgtUnit},
                  replaceOpenedFile ? ProtectedTarget::Replace : ProtectedTarget::Refuse);
  undo_->setClean();
  emit editCountChanged(EditCount());
  emit statusText(QStringLiteral("Picks saved to ") + path);
}

// Beside the survey, named after it, as .sgt: the picks are written apart
// from the file they were read from.
QString PicksPage::ProposedPicksFileName() const {
  // completeBaseName drops only the last suffix: line.07.sgt leads to line.07_picks.sgt.
  const QFileInfo survey(surveyPath_);
  return QDir(survey.absolutePath())
      .filePath(survey.completeBaseName() + QStringLiteral("_picks.sgt"));
}

// False covers a missing survey, a cancelled question and a failed write alike; the picks and
// their undo history are as before in each case.
bool PicksPage::SavePicksCommand() {
  if (!HasSurvey()) return false;
  const std::optional<QString> path = dialogs_.SavePicksFileName(ProposedPicksFileName());
  if (!path) return false;
  const std::string local = QFile::encodeName(*path).toStdString();
  // The loaded survey's file may be replaced after the user agreed; any
  // other protected file (the elevations) is refused by the writer.
  const bool overOpened = ProtectedFileKind(local) == kSurveyFileKind;
  if (overOpened && !dialogs_.ConfirmOverwriteOpenedFile(*path)) return false;
  TimeUnit unit = sgtTimeUnit_;
  // The unit is asked for only with this format. The answer is remembered and offered the next
  // time, even if the writing fails afterwards.
  if (SurveyFormatOf(local) == SurveyFormat::Sgt) {
    const std::optional<TimeUnit> chosenUnit =
        dialogs_.SgtTimeUnit(*path, Dialogs::SgtAccess::Write, sgtTimeUnit_);
    if (!chosenUnit) return false;
    unit = sgtTimeUnit_ = *chosenUnit;
    emit sgtTimeUnitChosen(unit);
  }
  try {
    SavePicks(*path, unit, overOpened);
    return true;
  } catch (const std::exception& error) {
    dialogs_.ShowError(QString::fromStdString(error.what()));
    return false;
  }
}

Survey PicksPage::EditedSurvey() const {
  Survey survey = undo_->index() == 0 ? edits_.Original() : edits_.Edited();
  if (!elevationPoints_.empty()) AttachElevations(survey, elevationPoints_);
  return survey;
}

void PicksPage::SetElevationPoints(std::vector<SurfacePoint> points) {
  elevationPoints_ = std::move(points);
}

void PicksPage::SetEditedSurvey(const PickEdits& edits) {
  SetSurvey(edits.Original());
  edits_ = edits;
  // SetSurvey took the codes from the layers as read, so they are computed again from the edited
  // ones.
  for (std::size_t i = 0; i < edits_.Size(); ++i) layerCode_[i] = LayerCode(edits_.Layer(i));
  Redraw();
}

// Counts the steps between the present state and the saved one, in either direction: saved at 5
// and undone to 3 gives 2. If a new edit after an undo has cut off the saved state, cleanIndex is
// -1 and the distance is unknown; the result is then at least 1, so the picks count as unsaved.
int PicksPage::EditCount() const {
  const int clean = undo_->cleanIndex();
  if (clean < 0) return std::max(1, undo_->index());
  return std::abs(undo_->index() - clean);
}

// Ties the results to the present undo index. It does not redraw, so it has to come before
// ShowModel, whose drawing would otherwise leave out the new predicted times when picks were
// edited since the previous run.
void PicksPage::MarkRun() {
  runIndex_ = undo_->index();
  lbStale->setVisible(false);
  emit resultsStaleChanged(false);
}

// Serves dragged and typed times. The range of record is tested first, as the other calls use it
// as an index. False means refused; setting the time a pick already has succeeds without an undo
// step.
bool PicksPage::SetPickTime(std::size_t record, double time) {
  if (record >= edits_.Size() || edits_.Deleted(record) || !std::isfinite(time) || time <= 0.0)
    return false;
  if (time == edits_.Time(record)) return true;
  undo_->push(new PickTimeChange(*this, record, time));
  return true;
}

void PicksPage::SetTimeCommand() {
  // Deleted picks do not count, so a single remaining pick among several selected ones is enough.
  std::vector<std::size_t> remaining;
  for (std::size_t i : selected_)
    if (!edits_.Deleted(i)) remaining.push_back(i);
  if (remaining.size() != 1) {
    emit statusText(
        QStringLiteral("Select one pick to type its time (%1 selected).").arg(remaining.size()));
    return;
  }
  const std::size_t record = remaining.front();
  const std::optional<double> time =
      dialogs_.PickTime(PickDescription(record), edits_.Time(record));
  if (!time) return;
  // The record is valid and not deleted here, so only the time itself can be the cause of a
  // refusal.
  if (!SetPickTime(record, *time))
    dialogs_.ShowError(QStringLiteral("A time must be a number above 0 ms: %1").arg(*time));
}

void PicksPage::ShowCurves(bool curves) {
  tbTimeViews->setCurrentIndex(curves ? 1 : 0);
}

namespace {

// The index of each record among the remaining ones, which is its index in
// the fit of a run of these picks; -1 for a deleted record.
std::vector<std::ptrdiff_t> FitIndexOfRecords(const PickEdits& edits) {
  // With record 1 of 4 deleted the result is 0, -1, 1, 2.
  std::vector<std::ptrdiff_t> index(edits.Size(), -1);
  std::ptrdiff_t next = 0;
  for (std::size_t i = 0; i < edits.Size(); ++i)
    if (!edits.Deleted(i)) index[i] = next++;
  return index;
}

}  // namespace

// The shown shots' remaining picks, and after a run of these picks the
// modelled times of the same shots, at the time the offset view plots.
void PicksPage::DrawCurves() {
  const Survey& survey = edits_.Original();
  const double slowness = reduced_ ? 1.0 / reductionVelocity_ : 0.0;
  std::vector<CurvePick> observed, predicted;
  ForShownRecords([&](std::size_t i) {
    if (edits_.Deleted(i)) return;
    const auto shot = static_cast<std::size_t>(survey.TimeData[i].Source);
    observed.push_back({static_cast<int>(shot), survey.SourceXY[shot], survey.ReceiverXY[i],
                        PlottedTime(i), layerCode_[i], i});
  });
  if (haveModel_ && !ResultsStale())
    for (std::size_t k = 0; k < model_.Fit.size(); ++k) {
      const ArrivalFit& fit = model_.Fit[k];
      // A negative number becomes a huge one in the cast, so the upper limits below catch it too.
      const auto shot = static_cast<std::size_t>(fit.Source);
      const auto receiver = static_cast<std::size_t>(fit.Receiver);
      if (!fit.Modelled || shot >= shotShown_.size() || !shotShown_[shot] ||
          shot >= model_.Sources.size() || receiver >= model_.Receivers.size())
        continue;
      predicted.push_back({fit.Source, model_.Sources[shot], model_.Receivers[receiver],
                           fit.Predicted - fit.Distance * slowness, fit.Layer, k});
    }
  curves_->Plot()->yAxis->setLabel(timePlot_->yAxis->label());
  curves_->Show(observed, predicted);
}

QString PicksPage::PickDescription(std::size_t record) const {
  if (record >= edits_.Size()) return QString();
  const Survey& survey = edits_.Original();
  const auto shot = static_cast<std::size_t>(survey.TimeData[record].Source);
  const TCoord& s = survey.SourceXY[shot];
  const TCoord& r = survey.ReceiverXY[record];
  QString text = QStringLiteral("shot %1 at (%2, %3), receiver at (%4, %5): %6 ms, %7")
                     .arg(shot + 1)
                     .arg(ShortNumber(s.X), ShortNumber(s.Y), ShortNumber(r.X), ShortNumber(r.Y),
                          ShortNumber(edits_.Time(record)),
                          LayerCaptionText(static_cast<int>(layerCode_[record])));
  if (edits_.Deleted(record)) return text + QStringLiteral(", deleted");
  if (!haveModel_ || ResultsStale()) return text;
  // The translation holds only while the results are not stale, which is tested above; after
  // another deletion the places in the fit would be shifted.
  const std::ptrdiff_t k = FitIndexOfRecords(edits_)[record];
  if (k < 0 || static_cast<std::size_t>(k) >= model_.Fit.size()) return text;
  const ArrivalFit& fit = model_.Fit[static_cast<std::size_t>(k)];
  // The residual is observed minus predicted: 52 ms against 50 ms gives 2 ms, a late arrival.
  if (fit.Modelled)
    text += QStringLiteral(", predicted %1 ms, residual %2 ms")
                .arg(ShortNumber(fit.Predicted), ShortNumber(fit.Observed - fit.Predicted));
  return text;
}

// Compares undo indices, not picks. After a run at index 3, two edits lead to 5 and make the
// results stale, and two undos back to 3 bring them back into use.
bool PicksPage::ResultsStale() const {
  return runIndex_ >= 0 && undo_->index() != runIndex_;
}

void PicksPage::ShowModel(const Model& model) {
  model_ = model;
  haveModel_ = model_.HasResult();
  Redraw();
}

// Edits, undo and redo all end here. The overlay is switched to the new index first, since Redraw
// draws it; the signals go out after the redraw, when the page already has the new state.
void PicksPage::OnUndoIndexChanged() {
  overlay_->ShowAt(undo_->index());
  Redraw();
  emit editCountChanged(EditCount());
  const bool stale = ResultsStale();
  lbStale->setVisible(stale && haveModel_);
  emit resultsStaleChanged(stale);
}

void PicksPage::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The key codes of the digits are consecutive, so Key_5 - Key_0 gives 5. Digits of a keypad
  // carry a modifier of their own and are passed on.
  if (key >= Qt::Key_1 && key <= Qt::Key_9 && event->modifiers() == Qt::NoModifier) {
    SetLayerOfSelection(key - Qt::Key_0);
    return;
  }
  if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
    DeleteSelection();
    return;
  }
  if (key == Qt::Key_Escape && !selected_.empty()) {
    ClearSelection();
    return;
  }
  if (key == Qt::Key_T && event->modifiers() == Qt::NoModifier) {
    SetTimeCommand();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Asks for the options in a modal dialog and returns nothing when it is cancelled. It changes no
// pick itself; AssignLayersCommand hands the result to AssignLayers.
std::optional<LayerAssignmentOptions> AskAssignmentOptions(Dialogs& dialogs, QWidget* parent) {
  const LayerAssignmentOptions defaults;
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("frmAssignLayers"));
  dialog.setWindowTitle(QStringLiteral("Assign layers"));
  auto* layers = new QSpinBox(&dialog);
  layers->setObjectName(QStringLiteral("seLayers"));
  layers->setRange(2, 3);
  layers->setValue(2);
  auto* rule = new QComboBox(&dialog);
  rule->setObjectName(QStringLiteral("cbBreakRule"));
  rule->addItem(QStringLiteral("first clear slope break"));
  rule->addItem(QStringLiteral("best fit of straight lines (earlier versions)"));
  auto* minPicks = new QSpinBox(&dialog);
  minPicks->setObjectName(QStringLiteral("seMinPicks"));
  minPicks->setRange(2, 100);
  minPicks->setValue(defaults.MinPicks());
  // Changing the rule sets this number to 2 or 3 and overwrites one typed before. The connection
  // is made after the start values, so the default is not touched at opening.
  QObject::connect(rule, &QComboBox::currentIndexChanged, minPicks,
                   [minPicks](int index) { minPicks->setValue(index == 0 ? 2 : 3); });
  auto* ratio = new QDoubleSpinBox(&dialog);
  ratio->setObjectName(QStringLiteral("seMinVelocityRatio"));
  ratio->setRange(1.01, 20);
  ratio->setSingleStep(0.1);
  ratio->setValue(defaults.MinVelocityRatio);
  auto* maxDirect = new QDoubleSpinBox(&dialog);
  maxDirect->setObjectName(QStringLiteral("seMaxDirectOffset"));
  maxDirect->setRange(0, 1e6);
  // A spin box shows this text at its minimum, so 0 stands for no limit, and MaxDirectOffset is
  // then left at its default.
  maxDirect->setSpecialValueText(QStringLiteral("no limit"));
  maxDirect->setValue(0);
  auto* neighbourRatio = new QDoubleSpinBox(&dialog);
  neighbourRatio->setObjectName(QStringLiteral("seNeighbourRatio"));
  neighbourRatio->setRange(1, 20);
  neighbourRatio->setSingleStep(0.5);
  neighbourRatio->setSpecialValueText(QStringLiteral("no check"));
  neighbourRatio->setValue(defaults.NeighbourRatio);
  auto* reciprocal = new QCheckBox(QStringLiteral("Reciprocal picks get one layer"), &dialog);
  reciprocal->setObjectName(QStringLiteral("cbReciprocal"));
  reciprocal->setChecked(defaults.ReciprocalPairs);
  auto* sectors = new QSpinBox(&dialog);
  sectors->setObjectName(QStringLiteral("seSectors"));
  sectors->setRange(2, 36);
  sectors->setValue(defaults.Sectors);
  auto* form = new QFormLayout(&dialog);
  form->addRow(new QLabel(QStringLiteral("Cuts the times of each shot side (azimuth sector) "
                                         "against offset into straight segments, slower ones "
                                         "nearer the shot, at the first clear change of "
                                         "slope. Locked sides keep their crossovers."),
                          &dialog));
  form->itemAt(0)->widget()->setProperty("wordWrap", true);
  form->addRow(QStringLiteral("Number of layers:"), layers);
  form->addRow(QStringLiteral("Where segments break:"), rule);
  form->addRow(QStringLiteral("Smallest number of picks per segment:"), minPicks);
  form->addRow(QStringLiteral("Least velocity ratio of a segment to the one before:"), ratio);
  form->addRow(QStringLiteral("Largest offset of a direct wave:"), maxDirect);
  form->addRow(QStringLiteral("Flag a side whose crossover differs from its neighbours' by "
                              "more than (times):"),
               neighbourRatio);
  form->addRow(reciprocal);
  form->addRow(QStringLiteral("Azimuth sectors around a shot:"), sectors);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (!dialogs.ExecModal(dialog)) return std::nullopt;
  LayerAssignmentOptions options;
  options.Layers = layers->value();
  options.Rule = rule->currentIndex() == 0 ? BreakRule::FirstBreak : BreakRule::BestFit;
  options.MinPicksPerSegment = minPicks->value();
  options.MinVelocityRatio = ratio->value();
  if (maxDirect->value() > 0) options.MaxDirectOffset = maxDirect->value();
  // The minimum of 1 is displayed as no check and passed on as 0; 2.5 stays 2.5.
  options.NeighbourRatio = neighbourRatio->value() > 1 ? neighbourRatio->value() : 0;
  options.ReciprocalPairs = reciprocal->isChecked();
  options.Sectors = sectors->value();
  return options;
}

}  // namespace stratovel
