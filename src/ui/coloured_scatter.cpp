/*
 * Draws value-coloured markers on a QCustomPlot and answers the plot's questions about their
 * extent. The setters only store points, gradient, range and marker; the plot later calls draw,
 * which asks StyleFor for the look of each visible point. The range functions share Extent and
 * differ in the coordinate they pass to it. None of the setters asks for a replot, so a change
 * shows only when the plot is next drawn.
 */
#include "ui/coloured_scatter.h"

#include <cmath>
#include <limits>

#include "ui/cell_hatching.h"

namespace stratovel {
namespace {

// Zero lies in neither one-sided domain, as a logarithmic axis requires.
bool InDomain(double value, QCP::SignDomain domain) {
  switch (domain) {
    case QCP::sdNegative:
      return value < 0;
    case QCP::sdPositive:
      return value > 0;
    case QCP::sdBoth:
      return true;
  }
  return true;
}

template <typename Coordinate>
QCPRange Extent(const std::vector<ValuePoint>& points, Coordinate coordinate, bool& found,
                QCP::SignDomain domain) {
  found = false;
  QCPRange range;
  for (const ValuePoint& point : points) {
    const double value = coordinate(point);
    if (!std::isfinite(value) || !InDomain(value, domain)) continue;
    // The first accepted value sets both bounds, because a default QCPRange is 0 to 0 and
    // expanding it would pull in zero: 3 and 5 must give 3 to 5, not 0 to 5.
    if (!found) {
      range = QCPRange(value, value);
      found = true;
    } else {
      range.expand(value);
    }
  }
  return range;
}

}  // namespace

ColouredScatter::ColouredScatter(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {
  setSelectable(QCP::stNone);
  setPen(QPen(Qt::black, 1.0));
}

void ColouredScatter::SetPoints(std::vector<ValuePoint> points) {
  points_ = std::move(points);
}

void ColouredScatter::SetMarker(QCPScatterStyle::ScatterShape shape, double size) {
  shape_ = shape;
  size_ = size;
}

// Compares squared distances, which saves the root. The limit is inclusive and a later point wins
// a tie: with maxPixels 5, a point 3 across and 4 down has 25 <= 25 and counts.
int ColouredScatter::NearestPoint(const QPointF& pixel, double maxPixels) const {
  int nearest = -1;
  double best = maxPixels * maxPixels;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const QPointF at = coordsToPixels(points_[i].X, points_[i].Y);
    const double dx = at.x() - pixel.x(), dy = at.y() - pixel.y();
    const double distance = dx * dx + dy * dy;
    if (distance <= best) {
      best = distance;
      nearest = static_cast<int>(i);
    }
  }
  return nearest;
}

QCPRange ColouredScatter::ValueBounds(bool& found) const {
  return Extent(
      points_, [](const ValuePoint& p) { return p.Value; }, found, QCP::sdBoth);
}

// A negative distance tells QCustomPlot that the click missed; NearestPoint does the hit testing
// instead.
double ColouredScatter::selectTest(const QPointF&, bool, QVariant*) const {
  return -1.0;
}

QCPRange ColouredScatter::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
  return Extent(
      points_, [](const ValuePoint& p) { return p.X; }, foundRange, inSignDomain);
}

// The key range is ignored, so the extent covers points outside the visible keys too.
QCPRange ColouredScatter::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                        const QCPRange&) const {
  return Extent(
      points_, [](const ValuePoint& p) { return p.Y; }, foundRange, inSignDomain);
}

QCPScatterStyle ColouredScatter::StyleFor(double value) const {
  // Tested before the gradient is asked, so its own NaN colour is not used here. The cross is
  // slightly smaller than a marker: 6.4 pixels for the default size 8.
  if (std::isnan(value))
    return QCPScatterStyle(QCPScatterStyle::ssCross, QPen(Qt::gray, 1.5), Qt::NoBrush, 0.8 * size_);
  const QColor fill = QColor::fromRgb(gradient_.color(value, dataRange_));
  return QCPScatterStyle(shape_, pen(), QBrush(fill), size_);
}

void ColouredScatter::draw(QCPPainter* painter) {
  if (!mKeyAxis || !mValueAxis) return;
  const QRectF clip = clipRect();
  // Points without a value first, so that coloured markers stay on top.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ValuePoint& point : points_) {
      if (std::isnan(point.Value) != (pass == 0)) continue;
      const QPointF at = coordsToPixels(point.X, point.Y);
      // The clip rectangle grows by the marker size, so a marker centred just outside still shows
      // the part that reaches in.
      if (!clip.adjusted(-size_, -size_, size_, size_).contains(at)) continue;
      const QCPScatterStyle style = StyleFor(point.Value);
      applyScattersAntialiasingHint(painter);
      style.applyTo(painter, pen());
      style.drawShape(painter, at);
      if (point.Hatched && !std::isnan(point.Value)) {
        // A scatter style holds one brush, so the same shape is drawn again over the coloured
        // marker for each hatch brush.
        for (const QBrush& brush : HatchBrushes()) {
          const QCPScatterStyle hatch(shape_, HatchOutline(), brush, size_);
          hatch.applyTo(painter, pen());
          hatch.drawShape(painter, at);
        }
      }
    }
  }
}

void ColouredScatter::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  // The legend has no value of its own and takes the colour at the middle of the data range.
  const QColor fill = QColor::fromRgb(gradient_.color(dataRange_.center(), dataRange_));
  const QCPScatterStyle style(shape_, pen(), QBrush(fill), size_);
  applyScattersAntialiasingHint(painter);
  style.applyTo(painter, pen());
  style.drawShape(painter, rect.center());
}

}  // namespace stratovel
