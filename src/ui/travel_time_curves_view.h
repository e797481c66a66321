#pragma once
// The travel-time curves of the "Picks" page: time against the receivers'
// position along the survey's line (survey/travel_time_curves.h), one line
// for each side of each shown shot in the shot's colour, its picks marked by
// layer, and after a run the predicted times of the same shots and sides as
// dashed black lines. With more than kColouredShotLimit shots shown, every
// shot is drawn in one grey so that the set stays readable. Hovering a pick
// names it (the page supplies the text: shot, receiver, time, layer,
// residual); pressing on a pick and dragging moves it in time, and the
// release hands the new time to the page (pickTimeDragged), which makes it
// an undoable edit.
//
// Positions are in the file's distance unit along the line through the
// sources and receivers (x itself for a line along x); times as the page
// plots them (ms, or reduced time).

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "survey/profile_axis.h"
#include "survey/survey.h"
#include "survey/travel_time_curves.h"

class QCustomPlot;
class QLabel;

namespace stratovel {

class TravelTimeCurvesView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColouredShotLimit = 60;

  explicit TravelTimeCurvesView(QWidget* parent = nullptr);

  // The line along which positions are measured: through all sources and
  // receivers of the survey (along x when they do not define one).
  void SetSurvey(const Survey& survey);
  const ProfileAxis& Axis() const { return axis_; }

  // Draws the observed picks and the predicted times as curves and fits the
  // axes to the observed ones.
  void Show(const std::vector<CurvePick>& observed, const std::vector<CurvePick>& predicted);

  const std::vector<TravelTimeCurve>& ObservedCurves() const { return observed_; }
  const std::vector<TravelTimeCurve>& PredictedCurves() const { return predicted_; }
  QCustomPlot* Plot() const { return plot_; }

  // The pick drawn nearest to a pixel of the plot, within 8 pixels.
  std::optional<CurvePoint> PickNear(const QPointF& pixel) const;
  // The text shown for a hovered pick (its record); set by the page.
  std::function<QString(std::size_t record)> describePick;
  QString HoverText() const;

 signals:
  // A pick was dragged to another time (plot units) and released.
  void pickTimeDragged(std::size_t record, double time);

 private:
  void OnMousePress(QMouseEvent* event);
  void OnMouseMove(const QPointF& pixel);
  void OnMouseRelease(QMouseEvent* event);

  ProfileAxis axis_;
  std::vector<TravelTimeCurve> observed_, predicted_;
  QCustomPlot* plot_;
  QLabel* lbHover;
  // The pick being dragged and where it is now.
  std::optional<CurvePoint> dragged_;
  double dragTime_ = 0.0;
};

}  // namespace stratovel
