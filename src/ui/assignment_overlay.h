#pragma once
// The layer assignment drawn over the "Picks" page's time–offset plot, and
// the user's hand on it.
//
//  - For each shown shot (at most kMostShots), every side's segment lines
//    (least squares over the side's picks) and a vertical line at each of
//    its crossovers, labelled with the side's azimuth: dashed while the
//    side follows the automatic assignment, solid when it is locked.
//  - A crossover line dragged with the left mouse button moves that
//    crossover; a right click offers, per drawn side, to type its
//    crossovers or to lock or unlock it. A moved or typed side is locked, so
//    that the next automatic assignment keeps it (LockedSides).
// The overlay only draws and asks; the page changes the picks
// (crossoverChosen) as one undoable command. What it shows follows the
// undo stack: each assignment and each moved side is recorded with the
// undo index after it, and ShowAt(index) shows the last record at or
// before that index.

#include <QObject>
#include <vector>

#include "survey/layer_assignment.h"

class QCPCurve;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;

namespace stratovel {

class Dialogs;

class AssignmentOverlay : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kMostShots = 12;
  static constexpr int kGrabPixels = 5;

  AssignmentOverlay(QCustomPlot* plot, Dialogs& dialogs, QObject* parent);

  // A new survey: nothing recorded.
  void Reset();
  // An assignment whose picks were changed up to undo index undoIndex.
  void RecordAssignment(int undoIndex, const LayerAssignmentReport& report, int sectors);
  // A side numbered anew by the user's crossovers (and locked).
  void RecordSide(int undoIndex, const SideReport& side);
  void ShowAt(int undoIndex);

  bool HasAssignment() const { return current_ >= 0; }
  int Sectors() const;
  // The shown state's side, or none.
  const SideReport* Side(int source, int sector) const;
  bool Locked(int source, int sector) const;
  void SetLocked(int source, int sector, bool locked);
  // The locked sides with their crossovers, for an assignment of `layers`.
  std::vector<FixedSide> LockedSides(int layers) const;

  // Draws for the shown shots; slowness reduces the times (0: none). Does
  // not replot.
  void Draw(const std::vector<int>& shots, double slowness);
  // The drawn crossover lines (for tests and screenshots): their x.
  std::vector<double> DrawnCrossovers() const;

 signals:
  // The user moved or typed a side's crossovers (rising).
  void crossoverChosen(int source, int sector, std::vector<double> crossovers);
  // The user locked or unlocked a side (the page redraws).
  void lockChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct State {
    int undoIndex = 0;
    int sectors = 8;
    std::vector<SideReport> sides;
    std::vector<char> locked;  // per side
  };
  struct DrawnLine {
    std::size_t side;  // index into the shown state's sides
    std::size_t crossover;
    QCPItemStraightLine* line;
    QCPItemText* label;
  };

  std::size_t IndexOf(int source, int sector) const;  // sides.size() when none
  void KeepUpTo(int undoIndex);
  void ShowMenu(const QPoint& globalAt);
  void TypeCrossovers(std::size_t side);

  QCustomPlot* plot_;
  Dialogs& dialogs_;
  std::vector<State> states_;  // by rising undo index
  int current_ = -1;           // index into states_ of the state shown
  QCPCurve* segmentCurve_;     // lines in the order given, NaN between them
  std::vector<DrawnLine> lines_;
  std::vector<int> drawnShots_;
  double slowness_ = 0;
  int dragging_ = -1;  // index into lines_
};

}  // namespace stratovel
