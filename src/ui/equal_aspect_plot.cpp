/*
 * Fits two axis ranges into a widget at one common scale and refits them when the extent or the
 * widget size changes. A press or wheel turn sets userMoved_, after which resizing and an
 * unchanged extent leave the user's x range alone; ShowWholeExtent clears the flag again.
 */
#include "ui/equal_aspect_plot.h"

#include <algorithm>
#include <cmath>

namespace stratovel {
namespace {

constexpr double kMarginFraction = 0.05;
constexpr int kLayoutRounds = 3;

// A range with some room on both sides, never of zero size.
QCPRange Padded(const QCPRange& range) {
  const double size = range.size();
  // 5 % on each side: 0 to 100 becomes -5 to 105. A single position at 500 gets 25 each way, and
  // one at 0 gets 1.
  const double pad =
      size > 0 ? size * kMarginFraction : std::max(1.0, std::abs(range.center()) * 0.05);
  return QCPRange(range.lower - pad, range.upper + pad);
}

}  // namespace

EqualAspectPlot::EqualAspectPlot(QWidget* parent) : QCustomPlot(parent) {
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  setToolTip(QStringLiteral("Drag to pan, wheel to zoom, double click to show everything"));
}

bool EqualAspectPlot::AxisRectHasArea() const {
  return axisRect() && axisRect()->width() > 0 && axisRect()->height() > 0;
}

void EqualAspectPlot::SetExtent(const QCPRange& x, const QCPRange& y) {
  const bool same = x == extentX_ && y == extentY_;
  extentX_ = x;
  extentY_ = y;
  if (same && userMoved_) {
    replot();
    return;
  }
  ShowWholeExtent();
}

void EqualAspectPlot::ShowWholeExtent() {
  userMoved_ = false;
  const QCPRange x = Padded(extentX_), y = Padded(extentY_);
  xAxis->setRange(x);
  yAxis->setRange(y);
  // Each replot lays out the axis rect, whose size the scales depend on and
  // which depends on the tick labels in turn; a few rounds settle it.
  for (int round = 0; round < kLayoutRounds; ++round) {
    replot();
    if (!AxisRectHasArea()) return;
    // The tighter direction decides: 110 units over 550 pixels need 0.2 per pixel, 110 over 220
    // need 0.5, so 0.5 serves both and x widens to 275.
    const double perPixel =
        std::max(x.size() / axisRect()->width(), y.size() / axisRect()->height());
    xAxis->setRange(x.center(), perPixel * axisRect()->width(), Qt::AlignCenter);
    yAxis->setRange(y.center(), perPixel * axisRect()->height(), Qt::AlignCenter);
  }
  replot();
}

void EqualAspectPlot::resizeEvent(QResizeEvent* event) {
  QCustomPlot::resizeEvent(event);
  if (!userMoved_) {
    ShowWholeExtent();
    return;
  }
  for (int round = 0; round < kLayoutRounds; ++round) {
    replot();
    if (!AxisRectHasArea()) return;
    // Keeps the user's x range and resizes y about its centre.
    yAxis->setScaleRatio(xAxis, 1.0);
  }
  replot();
}

void EqualAspectPlot::mousePressEvent(QMouseEvent* event) {
  userMoved_ = true;
  QCustomPlot::mousePressEvent(event);
}

void EqualAspectPlot::wheelEvent(QWheelEvent* event) {
  userMoved_ = true;
  QCustomPlot::wheelEvent(event);
}

void EqualAspectPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first press of the double click has set userMoved_, so the refit comes last and clears it.
  QCustomPlot::mouseDoubleClickEvent(event);
  ShowWholeExtent();
}

}  // namespace stratovel
