#pragma once
// Small pieces the result and picks pages share: how a number is shown, how
// a plot keeps its legend clear of the data, how a page scrolls in a small
// window.

#include <QString>

class QCPGraph;
class QCPRange;
class QCPScatterStyle;
class QCustomPlot;
class QLabel;
class QWidget;

namespace stratovel {

// Six significant digits, as the pages show coordinates and velocities.
QString ShortNumber(double value);

QLabel* WrappedLabel(const QString& text, QWidget* parent);

// A layer as legends name it (survey/vocabulary.h): "layer 2 (v1)".
QString LayerCaptionText(int layer);

// Moves the plot's legend below it, in columns, so that it never hides points.
void LegendBelow(QCustomPlot* plot);

// A graph of unconnected markers, named (and object-named) `name`.
QCPGraph* AddPoints(QCustomPlot* plot, const QString& name, const QCPScatterStyle& style);

// lower..upper widened by 5 % on each side (by 1 when the range is empty).
QCPRange PaddedRange(double lower, double upper);

// The smallest x and y ranges that hold every point added: the extent of a
// plan view. Until a point is added both are (0, 1).
class PlanExtent {
 public:
  void Add(double x, double y);
  bool Empty() const { return empty_; }
  QCPRange X() const;
  QCPRange Y() const;

 private:
  bool empty_ = true;
  double xLow_ = 0.0, xHigh_ = 1.0, yLow_ = 0.0, yHigh_ = 1.0;
};

// Makes `content` the scrolled, frameless filling of `page`, so that a small
// window scrolls the page instead of growing.
void FillWithScrolling(QWidget* page, QWidget* content);

}  // namespace stratovel
