#pragma once
// The "Picks" page: the first arrivals of the loaded survey, to be seen,
// numbered by layer and cleaned before a run.
//
//  - Travel time against plan-view offset for one shot, several or all
//    (the shot list), each pick coloured by its layer; optionally the
//    reduced time t − offset / v_red. Deleted picks are grey crosses.
//    After a run the times the model predicts for the shown shots are
//    drawn over the picks (as on the "Fit" page).
//  - Beside it, the travel-time curves: time against receiver position,
//    one curve per side of each shown shot, with the predicted times of
//    the last run (travel_time_curves_view.h).
//  - A plan view of shots and geophones with the shown shots and their
//    picks highlighted.
//  - Editing: a rectangle dragged on the time–offset plot selects the picks
//    inside it, Shift + drag draws a lasso (Ctrl adds to the selection);
//    the number keys 1–9 or the
//    "Layer" menu set their layer, Delete deletes them, "Restore" brings
//    back the selected deleted picks (all deleted picks of the shown shots
//    when none is selected). "Time..." (or T) types the time of the one
//    selected pick; on the travel-time curves a pick is dragged in time.
//    "Assign layers..." numbers all remaining picks
//    by the fit of straight segments (layer_assignment.h). Every edit is a
//    command on the page's undo stack (Ctrl+Z, Ctrl+Shift+Z).
//  - Saving writes the edited picks as a travel-time file or, for a name
//    ending in .sgt, in pyGIMLi's unified data format; the file the survey
//    was opened from (the protected file, output_file.h) is overwritten
//    only after the user agrees.
//
// Drawing shows at most one point per layer and per screen cell of
// kDecimationPixels when more than kDrawAllLimit picks are shown;
// selection and edits always work on every pick.

#include <QPolygonF>
#include <QRectF>
#include <QVector>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "survey/layer_assignment.h"
#include "survey/model.h"
#include "survey/pick_edits.h"
#include "survey/sgt_file.h"

class QCheckBox;
class QCPCurve;
class QCPGraph;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QUndoStack;

namespace stratovel {

class AssignmentOverlay;
class Dialogs;
class EqualAspectPlot;
class TravelTimeCurvesView;

class PicksPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::size_t kDrawAllLimit = 50000;
  static constexpr int kDecimationPixels = 2;

  explicit PicksPage(Dialogs& dialogs, QWidget* parent = nullptr);
  ~PicksPage() override;

  // A newly loaded survey: no edit, no selection, an empty undo stack, the
  // first shot shown, no predicted times.
  void SetSurvey(const Survey& survey);
  // A survey reopened with its edits (a project): edits.Original() as
  // SetSurvey takes it, then the layers, times and deleted marks of edits as
  // the starting state, with an empty undo stack.
  void SetEditedSurvey(const PickEdits& edits);
  bool HasSurvey() const { return edits_.Size() > 0; }

  // Where "Save picks" starts: <survey>_picks.sgt in the survey's folder.
  QString ProposedPicksFileName() const;

  // Predicted times of the model's run (drawn while the picks are as they
  // were at the last MarkRun).
  void ShowModel(const Model& model);
  // The picks as they are now are the ones of the run that starts.
  void MarkRun();
  // True when the picks were edited since the last run started.
  bool ResultsStale() const;

  // Number of edits since the survey was loaded or the picks last saved.
  int EditCount() const;

  // The survey as edited (the loaded one itself while no edit is in
  // effect). Throws InputOutputError when no pick remains.
  Survey EditedSurvey() const;
  // Elevation points of the site (file units) that the edited survey's
  // sources and receivers take; none: the loaded survey's own elevations.
  // A newly loaded survey drops them.
  void SetElevationPoints(std::vector<SurfacePoint> points);
  const PickEdits& Edits() const { return edits_; }
  QUndoStack* UndoStack() const { return undo_; }

  // Shots shown (indices into SourceXY), chosen in the shot list.
  void ShowShots(const std::vector<int>& shots);
  void ShowAllShots();
  std::vector<int> ShownShots() const;

  void SetReducedTime(bool on, double velocity);
  // Time as plotted for a record (reduced when that option is on).
  double PlottedTime(std::size_t record) const;

  // Selects the picks of the shown shots (deleted ones included while they
  // are drawn) whose offset and plotted time lie inside area (plot units);
  // add keeps the present selection. Returns the number selected.
  std::size_t SelectRectangle(const QRectF& area, bool add);
  // The same for a rectangle in pixels of the time–offset plot.
  std::size_t SelectPixelRectangle(const QRect& pixels, bool add);
  // The same for the picks inside a closed polygon (lasso), in plot units.
  std::size_t SelectPolygon(const QPolygonF& area, bool add);
  const std::vector<std::size_t>& SelectedRecords() const { return selected_; }
  void ClearSelection();

  // Edits, each one undoable command; they do nothing without a selection.
  void SetLayerOfSelection(int layer);
  void DeleteSelection();
  void RestoreDeleted();
  // Gives one pick another arrival time (in the unit times are held, ms), as
  // one undoable command; false, and nothing changed, for a deleted or
  // unknown record or a time that is not a finite number above 0.
  bool SetPickTime(std::size_t record, double time);
  // Asks the new time of the one selected pick (Dialogs::PickTime) and sets
  // it; says in the status text when not exactly one pick is selected.
  void SetTimeCommand();
  // Numbers every remaining pick anew (keeping the locked sides); false
  // (and nothing changed) when no shot side could be fitted.
  bool AssignLayers(const LayerAssignmentOptions& options);
  // Numbers the picks of one side of the last assignment by the given
  // crossovers, as one command, and locks the side (assignment_overlay.h);
  // false when there is no assignment or the side holds no pick.
  bool SetSideCrossovers(int source, int sector, std::vector<double> crossovers);
  void SetSideLocked(int source, int sector, bool locked);
  const AssignmentOverlay& Overlay() const { return *overlay_; }

  // Commands with dialogs: the options dialog for the assignment, the file
  // name for saving (the time unit for a .sgt file, and the question before
  // the opened file is overwritten). Errors are shown through the dialogs.
  void AssignLayersCommand();
  // True when the picks were written.
  bool SavePicksCommand();
  // Writes the edited picks (by extension, see survey_file.h; a .sgt file's
  // times in sgtUnit) and marks them saved. The protected file of the loaded
  // survey is replaced only with replaceOpenedFile (the user agreed);
  // otherwise InputOutputError refuses it.
  void SavePicks(const QString& path, TimeUnit sgtUnit = TimeUnit::Seconds,
                 bool replaceOpenedFile = false);
  // The time unit offered first when a .sgt file is saved.
  void SetSgtTimeUnit(TimeUnit unit) { sgtTimeUnit_ = unit; }

  QCustomPlot* TimePlot() const { return timePlot_; }
  // The travel-time curves beside the time–offset plot, and whether they
  // are the view shown.
  TravelTimeCurvesView* Curves() const { return curves_; }
  void ShowCurves(bool curves);
  // Shot, receiver, time, layer and, after a run of these picks, the
  // residual of one record, as hovering a pick shows them.
  QString PickDescription(std::size_t record) const;
  // Points drawn on the time–offset plot now, all layers together.
  int DrawnPickCount() const;

 signals:
  void editCountChanged(int count);
  void resultsStaleChanged(bool stale);
  void statusText(const QString& text);
  // The user chose the time unit of a .sgt file being saved.
  void sgtTimeUnitChosen(TimeUnit unit);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Shift + drag on the time–offset plot draws a lasso.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Selects the shown picks inside box (plot units) and, when polygon is
  // given, inside it too.
  std::size_t SelectInside(const QRectF& box, const QPolygonF* polygon, bool add);

  class PickChange;
  class PickTimeChange;

  void BuildLayout();
  void FillShotList();
  void OnShotListChanged();
  void Redraw();
  void ScheduleRedraw();
  void DrawTimePlot();
  void DrawPlanView();
  void DrawCurves();
  void FitTimeRange();
  void UpdateInfo();
  void Apply(const std::vector<std::size_t>& records, const std::vector<double>& layers,
             const std::vector<std::uint8_t>& deleted);
  // text is the undo caption; callers form it before moving the records in,
  // since the order in which a call's arguments are evaluated is unspecified.
  void Push(const QString& text, std::vector<std::size_t> records, std::vector<double> layers,
            std::vector<std::uint8_t> deleted);
  void OnUndoIndexChanged();
  bool RecordShown(std::size_t record) const;
  std::size_t ShownCount() const;
  // Calls f(record) for every record of the shown shots.
  template <typename F>
  void ForShownRecords(F f) const;

  Dialogs& dialogs_;
  std::vector<SurfacePoint> elevationPoints_;
  PickEdits edits_;
  QString surveyPath_;                    // the file the survey was read from
  std::vector<std::uint8_t> shotShown_;   // per source
  std::vector<std::uint8_t> isSelected_;  // per record
  std::vector<std::size_t> selected_;
  std::vector<std::size_t> order_;         // records grouped by shot, in record order
  std::vector<std::size_t> shotStart_;     // shot s: order_[shotStart_[s]..shotStart_[s + 1])
  std::vector<std::uint8_t> layerCode_;    // per record: its whole layer, 1..64
  std::vector<std::uint32_t> receiverOf_;  // per record: its distinct receiver
  QVector<double> receiverX_, receiverY_;  // distinct receiver positions
  std::vector<std::uint8_t> receiverMark_;
  TimeUnit sgtTimeUnit_ = TimeUnit::Seconds;
  bool reduced_ = false;
  double reductionVelocity_ = 2.0;
  Model model_;
  bool haveModel_ = false;
  int runIndex_ = -1;  // undo index when the last run started
  bool redrawPending_ = false;
  bool dirty_ = false;

  QUndoStack* undo_;
  QListWidget* lstShots;
  QCheckBox* cbAllShots;
  QCheckBox* cbReduced;
  QDoubleSpinBox* seReductionVelocity;
  QCheckBox* cbShowDeleted;
  QLabel* lbInfo;
  QLabel* lbStale;
  QCustomPlot* timePlot_;
  QTabWidget* tbTimeViews;
  TravelTimeCurvesView* curves_;
  EqualAspectPlot* planPlot_;
  // What the plan view shows now: the x and y ranges set on it, the marks
  // of the receivers and the shown shots.
  std::optional<std::array<double, 4>> planExtent_;
  std::vector<std::uint8_t> planMarks_, planShots_;
  std::vector<QCPGraph*> layerGraphs_;
  QCPGraph* deletedGraph_ = nullptr;
  QCPGraph* selectedGraph_ = nullptr;
  QCPGraph* predictedGraph_ = nullptr;
  QCPGraph* planReceivers_ = nullptr;
  QCPGraph* planSources_ = nullptr;
  QCPGraph* planShown_ = nullptr;
  QCPGraph* planPicks_ = nullptr;
  QCPGraph* planSelected_ = nullptr;
  QCPCurve* lasso_ = nullptr;
  AssignmentOverlay* overlay_ = nullptr;
  bool lassoActive_ = false;
  bool lassoAdds_ = false;
};

// The options of the layer assignment, asked in a small dialog.
std::optional<LayerAssignmentOptions> AskAssignmentOptions(Dialogs& dialogs, QWidget* parent);

}  // namespace stratovel
