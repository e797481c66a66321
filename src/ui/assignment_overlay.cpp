/*
 * Keeps a history of layer assignments keyed by undo index and draws the current one over the plot
 * as fitted segments and crossover lines. RecordAssignment and RecordSide append a state, ShowAt
 * picks one, and Draw rebuilds the picture from it. The drawn lines refer to sides of the current
 * state by index, so Draw has to follow a change of state before the mouse is used again. Dragging
 * a line or typing a value does not alter the state; it emits crossoverChosen and leaves the
 * recording to the receiver.
 */
#include "ui/assignment_overlay.h"

#include <qcustomplot.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/dialogs.h"

namespace stratovel {
namespace {

// Sources are counted from 0 but shown from 1: source 0 with azimuth 45 reads "shot 1, side 45°".
QString SideName(const SideReport& side) {
  return QStringLiteral("shot %1, side %2°").arg(side.Source + 1).arg(side.Azimuth);
}

}  // namespace

AssignmentOverlay::AssignmentOverlay(QCustomPlot* plot, Dialogs& dialogs, QObject* parent)
    : QObject(parent), plot_(plot), dialogs_(dialogs) {
  auto* curve = new QCPCurve(plot_->xAxis, plot_->yAxis);
  curve->setObjectName(QStringLiteral("assignmentSegments"));
  curve->setName(QStringLiteral("fitted segments"));
  curve->setPen(QPen(QColor(40, 40, 40), 1.5));
  curve->removeFromLegend();
  segmentCurve_ = curve;
  // The filter lets eventFilter see the plot's mouse events before the plot itself handles them.
  plot_->installEventFilter(this);
}

void AssignmentOverlay::Reset() {
  states_.clear();
  current_ = -1;
  // With current_ at -1 Draw removes the old lines and segments and then stops.
  Draw({}, 0);
}

// Drops the states at or after the given index, so a new record replaces what it overrides. With
// states at 2, 5 and 7, recording at 5 leaves 2 and then appends the new 5, which keeps the
// indices ascending. current_ is not touched here; both callers set it after their append.
void AssignmentOverlay::KeepUpTo(int undoIndex) {
  while (!states_.empty() && states_.back().undoIndex >= undoIndex) states_.pop_back();
}

void AssignmentOverlay::RecordAssignment(int undoIndex, const LayerAssignmentReport& report,
                                         int sectors) {
  State state;
  state.undoIndex = undoIndex;
  state.sectors = sectors;
  state.sides = report.Sides;
  // The locked flags run parallel to the sides, one per side in the same order. Sides that were
  // held fixed in the assignment start out locked.
  for (const SideReport& side : state.sides)
    state.locked.push_back(side.Outcome == SideOutcome::Fixed ? 1 : 0);
  KeepUpTo(undoIndex);
  states_.push_back(std::move(state));
  current_ = static_cast<int>(states_.size()) - 1;
}

// Adds a copy of the current state in which one side is replaced, or appended if it is new, and
// locked. Without a current state there is nothing to build on and the call does nothing.
void AssignmentOverlay::RecordSide(int undoIndex, const SideReport& side) {
  if (current_ < 0) return;
  // Copied, and the index looked up, before KeepUpTo, which may remove the very state that
  // current_ points to.
  State state = states_[static_cast<std::size_t>(current_)];
  state.undoIndex = undoIndex;
  const std::size_t at = IndexOf(side.Source, side.Sector);
  if (at < state.sides.size()) {
    state.sides[at] = side;
    state.locked[at] = 1;
  } else {
    state.sides.push_back(side);
    state.locked.push_back(1);
  }
  KeepUpTo(undoIndex);
  states_.push_back(std::move(state));
  current_ = static_cast<int>(states_.size()) - 1;
}

// Picks the newest state not later than the index: with states at 2, 5 and 7, index 6 shows 5 and
// index 1 shows none. Later states are kept, so a higher index can bring them back.
void AssignmentOverlay::ShowAt(int undoIndex) {
  current_ = -1;
  for (std::size_t k = 0; k < states_.size(); ++k)
    if (states_[k].undoIndex <= undoIndex) current_ = static_cast<int>(k);
}

int AssignmentOverlay::Sectors() const {
  return current_ < 0 ? 8 : states_[static_cast<std::size_t>(current_)].sectors;
}

// Returns the number of sides when none matches, which callers test for. Without a current state
// it returns 0, so they check current_ first.
std::size_t AssignmentOverlay::IndexOf(int source, int sector) const {
  if (current_ < 0) return 0;
  const State& state = states_[static_cast<std::size_t>(current_)];
  for (std::size_t k = 0; k < state.sides.size(); ++k)
    if (state.sides[k].Source == source && state.sides[k].Sector == sector) return k;
  return state.sides.size();
}

// The pointer leads into the history and is valid only until states are recorded or removed.
const SideReport* AssignmentOverlay::Side(int source, int sector) const {
  if (current_ < 0) return nullptr;
  const State& state = states_[static_cast<std::size_t>(current_)];
  const std::size_t at = IndexOf(source, sector);
  return at < state.sides.size() ? &state.sides[at] : nullptr;
}

bool AssignmentOverlay::Locked(int source, int sector) const {
  if (current_ < 0) return false;
  const State& state = states_[static_cast<std::size_t>(current_)];
  const std::size_t at = IndexOf(source, sector);
  return at < state.sides.size() && state.locked[at] != 0;
}

// Changes the current state in place without a new history entry; the line style follows at the
// next Draw.
void AssignmentOverlay::SetLocked(int source, int sector, bool locked) {
  if (current_ < 0) return;
  State& state = states_[static_cast<std::size_t>(current_)];
  const std::size_t at = IndexOf(source, sector);
  if (at < state.sides.size()) state.locked[at] = locked ? 1 : 0;
}

// A side counts only if its crossovers fit the wanted number of layers: 3 layers need 2
// crossovers. Locked sides with another number are passed over but stay locked.
std::vector<FixedSide> AssignmentOverlay::LockedSides(int layers) const {
  std::vector<FixedSide> fixed;
  if (current_ < 0) return fixed;
  const State& state = states_[static_cast<std::size_t>(current_)];
  for (std::size_t k = 0; k < state.sides.size(); ++k) {
    const SideReport& side = state.sides[k];
    if (state.locked[k] && side.Crossovers.size() == static_cast<std::size_t>(layers - 1))
      fixed.push_back({side.Source, side.Sector, side.Crossovers});
  }
  return fixed;
}

// Rebuilds all items from the current state and does not replot, so the caller has to. An empty
// shot list, or one longer than kMostShots, leaves the overlay blank.
void AssignmentOverlay::Draw(const std::vector<int>& shots, double slowness) {
  for (const DrawnLine& drawn : lines_) {
    plot_->removeItem(drawn.line);
    plot_->removeItem(drawn.label);
  }
  lines_.clear();
  // A drag in progress refers to a line that has just been removed, so it ends here.
  dragging_ = -1;
  drawnShots_ = shots;
  slowness_ = slowness;
  QCPCurve* curve = segmentCurve_;
  curve->data()->clear();
  if (current_ < 0 || shots.empty() || shots.size() > kMostShots) return;
  const State& state = states_[static_cast<std::size_t>(current_)];
  QVector<double> index, x, t;
  // The running index is the curve parameter, which makes the curve join its points in the order
  // they are added.
  auto add = [&](double offset, double time) {
    index << static_cast<double>(index.size());
    x << offset;
    t << time;
  };
  // A point that is not a number breaks the curve, so separate segments are not joined to each
  // other.
  const double gap = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t k = 0; k < state.sides.size(); ++k) {
    const SideReport& side = state.sides[k];
    if (std::find(shots.begin(), shots.end(), side.Source) == shots.end()) continue;
    for (std::size_t s = 0; s < side.Velocities.size(); ++s) {
      // The negated test also skips a velocity that is not a number.
      if (!(side.Velocities[s] > 0) || side.SegmentPicks[s] < 2) continue;
      const double slope = 1 / side.Velocities[s];
      // Times are reduced by slowness times offset. With intercept 10, velocity 2, slowness 0.25
      // and offset 40 the point lies at 10 + (0.5 - 0.25) * 40 = 20, where the unreduced time
      // would be 30.
      for (double offset : {side.SegmentFrom[s], side.SegmentTo[s]})
        add(offset, side.Intercepts[s] + (slope - slowness) * offset);
      add(gap, gap);
    }
    const bool locked = state.locked[k] != 0;
    for (std::size_t c = 0; c < side.Crossovers.size(); ++c) {
      auto* line = new QCPItemStraightLine(plot_);
      // Two points with the same x give a vertical line across the whole plot, whatever the time
      // range.
      line->point1->setCoords(side.Crossovers[c], 0);
      line->point2->setCoords(side.Crossovers[c], 1);
      line->setPen(
          QPen(QColor(80, 80, 80), locked ? 1.5 : 1.0, locked ? Qt::SolidLine : Qt::DashLine));
      line->setSelectable(false);
      auto* label = new QCPItemText(plot_);
      label->position->setTypeX(QCPItemPosition::ptPlotCoords);
      label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
      // Upright along the line, in the middle of the plot's height: the
      // legend holds the upper left corner, the first picks the lower one.
      label->position->setCoords(side.Crossovers[c], 0.75);
      label->setRotation(-90);
      label->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
      label->setFont(QFont(plot_->font().family(), 7));
      label->setText(SideName(side) + (locked ? QStringLiteral(" (locked)") : QString()));
      label->setSelectable(false);
      lines_.push_back({k, c, line, label});
    }
  }
  curve->setData(index, x, t, true);
}

// Read from the items, so during a drag this gives the position under the mouse.
std::vector<double> AssignmentOverlay::DrawnCrossovers() const {
  std::vector<double> at;
  for (const DrawnLine& drawn : lines_) at.push_back(drawn.line->point1->coords().x());
  return at;
}

// Returning true keeps an event from the plot, so that dragging a line does not also trigger the
// plot's own mouse handling. With no lines drawn everything passes through.
bool AssignmentOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched != plot_ || lines_.empty()) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const double pixelX = mouse->position().x();
  auto nearest = [&]() {
    int found = -1;
    // Distance is measured in pixels, so the grab width does not depend on the zoom. Of two
    // equally near lines the one drawn first wins.
    double best = kGrabPixels + 0.5;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      const double x = plot_->xAxis->coordToPixel(lines_[k].line->point1->coords().x());
      if (std::abs(x - pixelX) < best) {
        best = std::abs(x - pixelX);
        found = static_cast<int>(k);
      }
    }
    return found;
  };
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() == Qt::RightButton) {
      ShowMenu(mouse->globalPosition().toPoint());
      return true;
    }
    if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier) return false;
    dragging_ = nearest();
    return dragging_ >= 0;
  }
  if (dragging_ < 0) {
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
      plot_->setCursor(nearest() >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return false;
  }
  const DrawnLine& drawn = lines_[static_cast<std::size_t>(dragging_)];
  // An offset is a distance, so a drag past the left end stops at 0.
  const double x = std::max(0.0, plot_->xAxis->pixelToCoord(pixelX));
  drawn.line->point1->setCoords(x, 0);
  drawn.line->point2->setCoords(x, 1);
  drawn.label->position->setCoords(x, drawn.label->position->coords().y());
  if (type == QEvent::MouseMove) {
    plot_->replot(QCustomPlot::rpQueuedReplot);
    return true;
  }
  const SideReport& side = states_[static_cast<std::size_t>(current_)].sides[drawn.side];
  std::vector<double> crossovers = side.Crossovers;
  crossovers[drawn.crossover] = x;
  // A line may be dragged past its neighbour: moving 50 in {50, 120} to 150 gives {120, 150}.
  std::sort(crossovers.begin(), crossovers.end());
  // Copied, and the drag ended, before the signal: a receiver that records the side or redraws
  // would invalidate the references held here.
  const int source = side.Source, sector = side.Sector;
  dragging_ = -1;
  emit crossoverChosen(source, sector, crossovers);
  return true;
}

void AssignmentOverlay::ShowMenu(const QPoint& globalAt) {
  QMenu menu;
  // A side has one line per crossover but gets one submenu, so repeated indices are dropped.
  std::vector<std::size_t> sides;
  for (const DrawnLine& drawn : lines_)
    if (std::find(sides.begin(), sides.end(), drawn.side) == sides.end())
      sides.push_back(drawn.side);
  const State& state = states_[static_cast<std::size_t>(current_)];
  for (std::size_t k : sides) {
    const SideReport& side = state.sides[k];
    QMenu* sub = menu.addMenu(SideName(side));
    sub->addAction(QStringLiteral("Set crossover..."), this, [this, k] { TypeCrossovers(k); });
    const bool locked = state.locked[k] != 0;
    const int source = side.Source, sector = side.Sector;
    sub->addAction(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"), this,
                   [this, source, sector, locked] {
                     SetLocked(source, sector, !locked);
                     emit lockChanged();
                   });
  }
  menu.exec(globalAt);
}

void AssignmentOverlay::TypeCrossovers(std::size_t k) {
  // A copy, since events handled while the dialog is open could change the history.
  const SideReport side = states_[static_cast<std::size_t>(current_)].sides[k];
  QDialog dialog(plot_);
  dialog.setObjectName(QStringLiteral("frmSideCrossover"));
  dialog.setWindowTitle(QStringLiteral("Crossover of ") + SideName(side));
  auto* form = new QFormLayout(&dialog);
  std::vector<QDoubleSpinBox*> fields;
  for (std::size_t c = 0; c < side.Crossovers.size(); ++c) {
    auto* field = new QDoubleSpinBox(&dialog);
    field->setObjectName(QStringLiteral("seCrossover%1").arg(c + 1));
    // The range is set before the value because a spin box clamps to its current range, by default
    // at most 99.99; a crossover of 250 would be cut otherwise.
    field->setRange(0, 1e6);
    field->setDecimals(2);
    field->setValue(side.Crossovers[c]);
    form->addRow(QStringLiteral("Crossover %1 (offset):").arg(c + 1), field);
    fields.push_back(field);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (!dialogs_.ExecModal(dialog)) return;
  std::vector<double> crossovers;
  for (QDoubleSpinBox* field : fields) crossovers.push_back(field->value());
  // Sorted as after a drag, so the fields may be filled in any order.
  std::sort(crossovers.begin(), crossovers.end());
  emit crossoverChosen(side.Source, side.Sector, crossovers);
}

}  // namespace stratovel
