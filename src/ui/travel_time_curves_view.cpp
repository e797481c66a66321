/*
 * Draws observed and predicted travel-time curves on one plot and lets a pick be hovered or
 * dragged in time. SetSurvey fixes the axis along which positions are measured and must come
 * before Show, which builds the curves with that axis and replaces everything drawn. The mouse
 * handlers search the observed curves kept by Show. A drag runs from press through move to
 * release, sharing dragged_ and dragTime_, and changes no pick here: the release emits the new
 * time.
 */
#include "ui/travel_time_curves_view.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/colour_maps.h"
#include "ui/page_parts.h"

namespace stratovel {
namespace {

constexpr double kHoverPixels = 8.0;

QColor ShotColour(int shot) {
  static const QColor colours[] = {
      QColor(0x0072b2), QColor(0xd55e00), QColor(0x009e73), QColor(0xcc79a7), QColor(0xe69f00),
      QColor(0x56b4e9), QColor(0, 0, 0),  QColor(0x882255), QColor(0x44aa99), QColor(0x999933)};
  // The palette repeats after ten shots: shot 12 takes the colour at index 2.
  return colours[static_cast<std::size_t>(shot) % std::size(colours)];
}

}  // namespace

TravelTimeCurvesView::TravelTimeCurvesView(QWidget* parent) : QWidget(parent) {
  plot_ = new QCustomPlot(this);
  plot_->setObjectName(QStringLiteral("curvesPlot"));
  plot_->setMinimumSize(200, 150);
  plot_->xAxis->setLabel(QStringLiteral("receiver position along the line [m]"));
  plot_->yAxis->setLabel(QStringLiteral("time [ms]"));
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot_->setPlottingHint(QCP::phFastPolylines, true);
  LegendBelow(plot_);
  plot_->legend->setFont(QFont(font().family(), 8));
  lbHover = new QLabel(this);
  lbHover->setObjectName(QStringLiteral("lbCurveHover"));
  lbHover->setText(QStringLiteral("Hover a pick to see it."));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(plot_, 1);
  column->addWidget(lbHover);
  connect(plot_, &QCustomPlot::mouseMove, this,
          [this](QMouseEvent* event) { OnMouseMove(event->position()); });
  connect(plot_, &QCustomPlot::mousePress, this, &TravelTimeCurvesView::OnMousePress);
  connect(plot_, &QCustomPlot::mouseRelease, this, &TravelTimeCurvesView::OnMouseRelease);
  // A double click fits the axes to everything drawn, the predicted curves included, whereas Show
  // fits them to the observed ones.
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] {
    plot_->rescaleAxes();
    plot_->replot();
  });
}

void TravelTimeCurvesView::SetSurvey(const Survey& survey) {
  std::vector<TCoord> positions = survey.SourceXY;
  positions.insert(positions.end(), survey.ReceiverXY.begin(), survey.ReceiverXY.end());
  // Without a principal axis the default one serves, so projecting still works for an empty survey
  // or coinciding points.
  axis_ = PrincipalAxis(positions).value_or(ProfileAxis{});
  const bool alongX = axis_.UY == 0.0 && axis_.UX == 1.0;
  plot_->xAxis->setLabel(alongX ? QStringLiteral("receiver x [m]")
                                : QStringLiteral("receiver position along the line [m]"));
  // The old curves were projected on the former axis. The plot itself keeps its drawing until the
  // next Show.
  observed_.clear();
  predicted_.clear();
}

void TravelTimeCurvesView::Show(const std::vector<CurvePick>& observed,
                                const std::vector<CurvePick>& predicted) {
  observed_ = TravelTimeCurves(observed, axis_);
  predicted_ = TravelTimeCurves(predicted, axis_);
  plot_->clearPlottables();
  // A shot can have two curves, one per side, so the limit of 60 shots is tested as 120 curves.
  const bool coloured = observed_.size() <= 2 * static_cast<std::size_t>(kColouredShotLimit);
  // Started at infinity so that the first point replaces each bound. With no observed point they
  // stay infinite, which is tested before the axes are set.
  double lowX = std::numeric_limits<double>::infinity(), highX = -lowX;
  double lowT = lowX, highT = -lowX;
  // The picks of each layer, whatever their shot, with the marks of the
  // offset view.
  std::vector<QCPCurve*> layerMarks;
  // Makes the series up to the asked layer in order, so that layer n sits at index n - 1. If layer
  // 3 is met first, series 1 and 2 are made too, and stay empty unless picks of those layers
  // follow.
  auto marksOf = [&](int layer) {
    while (static_cast<int>(layerMarks.size()) < layer) {
      const int next = static_cast<int>(layerMarks.size()) + 1;
      auto* marks = new QCPCurve(plot_->xAxis, plot_->yAxis);
      marks->setName(LayerCaptionText(next));
      marks->setObjectName(QStringLiteral("layer%1").arg(next));
      marks->setLineStyle(QCPCurve::lsNone);
      marks->setScatterStyle(
          QCPScatterStyle(LayerMarker(next), LayerColour(next), LayerColour(next), 5));
      layerMarks.push_back(marks);
    }
    return layerMarks[static_cast<std::size_t>(layer) - 1];
  };
  for (const TravelTimeCurve& curve : observed_) {
    const QColor colour = coloured ? ShotColour(curve.Shot) : QColor(120, 120, 120);
    // A curve keeps its points in the order given, where a graph of the plot library would sort
    // them by position.
    auto* line = new QCPCurve(plot_->xAxis, plot_->yAxis);
    line->setObjectName(QStringLiteral("shot%1_side%2").arg(curve.Shot + 1).arg(curve.Side));
    line->setPen(QPen(colour, 1.2));
    line->removeFromLegend();
    QVector<double> position, time;
    for (const CurvePoint& point : curve.Points) {
      position << point.Position;
      time << point.Time;
      // The clamp keeps the index valid for a layer of 0 or less and bounds the number of series
      // at 64.
      marksOf(std::clamp(point.Layer, 1, 64))->addData(point.Position, point.Time);
      lowX = std::min(lowX, point.Position);
      highX = std::max(highX, point.Position);
      lowT = std::min(lowT, point.Time);
      highT = std::max(highT, point.Time);
    }
    line->setData(position, time);
  }
  // Series made just to fill a gap in the layer numbers get no legend entry.
  for (QCPCurve* marks : layerMarks)
    if (marks->dataCount() == 0) marks->removeFromLegend();
  for (const TravelTimeCurve& curve : predicted_) {
    auto* line = new QCPCurve(plot_->xAxis, plot_->yAxis);
    line->setObjectName(
        QStringLiteral("predicted_shot%1_side%2").arg(curve.Shot + 1).arg(curve.Side));
    line->setPen(QPen(Qt::black, 1.0, Qt::DashLine));
    QVector<double> position, time;
    for (const CurvePoint& point : curve.Points) {
      position << point.Position;
      time << point.Time;
    }
    line->setData(position, time);
    // One legend entry stands for all predicted curves, so the first keeps its place and the
    // others are removed.
    if (&curve == &predicted_.front())
      line->setName(QStringLiteral("predicted"));
    else
      line->removeFromLegend();
  }
  if (std::isfinite(lowX)) {
    plot_->xAxis->setRange(PaddedRange(lowX, highX));
    // Zero time is kept in view: picks from 12 to 80 give the range 0 to 80 before padding, while
    // a negative lowest time extends it downwards.
    plot_->yAxis->setRange(PaddedRange(std::min(0.0, lowT), highT));
  }
  plot_->replot();
}

std::optional<CurvePoint> TravelTimeCurvesView::PickNear(const QPointF& pixel) const {
  std::optional<CurvePoint> nearest;
  // Shrinks with each nearer pick. Distances are taken in pixels, so the reach looks the same at
  // any zoom and does not mix metres with milliseconds. Of picks equally near, the last one drawn
  // wins.
  double best = kHoverPixels;
  for (const TravelTimeCurve& curve : observed_)
    for (const CurvePoint& point : curve.Points) {
      const double px = plot_->xAxis->coordToPixel(point.Position);
      const double py = plot_->yAxis->coordToPixel(point.Time);
      const double distance = std::hypot(px - pixel.x(), py - pixel.y());
      if (distance <= best) {
        best = distance;
        nearest = point;
      }
    }
  return nearest;
}

QString TravelTimeCurvesView::HoverText() const {
  return lbHover->text();
}

void TravelTimeCurvesView::OnMousePress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragged_ = PickNear(event->position());
  if (!dragged_) return;
  // Starting from the pick's own time makes a click without movement end with no change to report.
  dragTime_ = dragged_->Time;
  // The plot would pan instead.
  plot_->setInteraction(QCP::iRangeDrag, false);
}

void TravelTimeCurvesView::OnMouseRelease(QMouseEvent* /*event*/) {
  if (!dragged_) return;
  // Copied because the drag is ended first: a slot of the signal may redraw the curves, and must
  // find no drag in progress and panning restored.
  const CurvePoint point = *dragged_;
  dragged_.reset();
  plot_->setInteraction(QCP::iRangeDrag, true);
  if (dragTime_ != point.Time) emit pickTimeDragged(point.Record, dragTime_);
}

void TravelTimeCurvesView::OnMouseMove(const QPointF& pixel) {
  if (dragged_) {
    // Just the vertical place of the mouse counts; the pick keeps its position along the line.
    dragTime_ = plot_->yAxis->pixelToCoord(pixel.y());
    lbHover->setText(QStringLiteral("%1 → %2 ms (release to set it)")
                         .arg(describePick ? describePick(dragged_->Record) : QString(),
                              ShortNumber(dragTime_)));
    return;
  }
  const std::optional<CurvePoint> point = PickNear(pixel);
  // Away from any pick the text of the last one stays.
  if (!point) return;
  lbHover->setText(describePick ? describePick(point->Record)
                                : QStringLiteral("%1 m, %2 ms")
                                      .arg(ShortNumber(point->Position), ShortNumber(point->Time)));
}

}  // namespace stratovel
