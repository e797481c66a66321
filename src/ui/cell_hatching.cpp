/*
 * Draws hatched squares as a QCustomPlot plottable. The squares set by the owner feed both the
 * axis ranges and the drawing, and the shared brushes and outline give map and legend icon the
 * same look.
 */
#include "ui/cell_hatching.h"

#include <algorithm>
#include <utility>

namespace stratovel {

std::array<QBrush, 2> HatchBrushes() {
  return {QBrush(QColor(255, 255, 255, 220), Qt::BDiagPattern),
          QBrush(QColor(30, 30, 30, 220), Qt::FDiagPattern)};
}

QPen HatchOutline() {
  return QPen(QColor(40, 40, 40, 160), 0.8);
}

CellHatching::CellHatching(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {
  setSelectable(QCP::stNone);
  setPen(HatchOutline());
}

// A negative distance tells QCustomPlot that nothing was hit, so clicks pass to what lies beneath.
double CellHatching::selectTest(const QPointF&, bool, QVariant*) const {
  return -1.0;
}

namespace {

// Extent of the squares along one axis (centre member X or Y).
QCPRange SquaresExtent(const std::vector<HatchedSquare>& squares, double HatchedSquare::*centre,
                       bool& foundRange) {
  // Stays false without squares, which marks the returned range as meaningless.
  foundRange = false;
  QCPRange range;
  for (const HatchedSquare& square : squares) {
    // Reaches half a side beyond the centre: centre 10 and side 4 give 8 to 12.
    const QCPRange side(square.*centre - square.Side / 2, square.*centre + square.Side / 2);
    range = foundRange
                ? QCPRange(std::min(range.lower, side.lower), std::max(range.upper, side.upper))
                : side;
    foundRange = true;
  }
  return range;
}

}  // namespace

QCPRange CellHatching::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  return SquaresExtent(squares_, &HatchedSquare::X, foundRange);
}

QCPRange CellHatching::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
  return SquaresExtent(squares_, &HatchedSquare::Y, foundRange);
}

void CellHatching::draw(QCPPainter* painter) {
  if (!mKeyAxis || !mValueAxis || squares_.empty()) return;
  const QRectF clip = clipRect();
  // A brush holds one diagonal, so the squares are painted twice, light first and dark over it.
  for (const QBrush& hatch : HatchBrushes()) {
    painter->setPen(pen());
    painter->setBrush(hatch);
    for (const HatchedSquare& square : squares_) {
      const QPointF a = coordsToPixels(square.X - square.Side / 2, square.Y - square.Side / 2);
      const QPointF b = coordsToPixels(square.X + square.Side / 2, square.Y + square.Side / 2);
      // Pixel y usually grows downwards while plot values grow upwards, so the corners can come
      // out swapped; normalized() restores a positive size for the clip test.
      const QRectF rect = QRectF(a, b).normalized();
      if (rect.intersects(clip)) painter->drawRect(rect);
    }
  }
}

void CellHatching::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  for (const QBrush& hatch : HatchBrushes()) {
    painter->setPen(pen());
    painter->setBrush(hatch);
    painter->drawRect(rect.adjusted(2, 2, -2, -2));
  }
}

}  // namespace stratovel
