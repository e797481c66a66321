/*
 * Builds shared plot and widget parts for the pages: number and caption texts, legend placement,
 * marker graphs, padded axis ranges, a running plan extent and a scrolling page frame.
 */
#include "ui/page_parts.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "survey/vocabulary.h"

namespace stratovel {

QString ShortNumber(double value) {
  return QString::number(value, 'g', 6);
}

QString LayerCaptionText(int layer) {
  return QString::fromStdString(LayerCaption(layer));
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

void LegendBelow(QCustomPlot* plot) {
  plot->legend->setVisible(true);
  // take() releases the legend from the inset layout without deleting it, so the plot's grid can
  // hold it as a new last row.
  plot->axisRect()->insetLayout()->take(plot->legend);
  plot->plotLayout()->addElement(plot->plotLayout()->rowCount(), 0, plot->legend);
  // Rows default to a stretch of 1, so this tiny positive factor leaves nearly all spare height to
  // the plot.
  plot->plotLayout()->setRowStretchFactor(plot->plotLayout()->rowCount() - 1, 0.001);
  plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  plot->legend->setBorderPen(Qt::NoPen);
  plot->legend->setMargins(QMargins(0, 0, 0, 0));
}

QCPGraph* AddPoints(QCustomPlot* plot, const QString& name, const QCPScatterStyle& style) {
  QCPGraph* graph = plot->addGraph();
  graph->setName(name);
  graph->setObjectName(name);
  graph->setLineStyle(QCPGraph::lsNone);
  graph->setScatterStyle(style);
  return graph;
}

QCPRange PaddedRange(double lower, double upper) {
  // 10..30 becomes 9..31; 5..5 becomes 4..6, which keeps the axis from having zero width.
  const double pad = upper > lower ? 0.05 * (upper - lower) : 1.0;
  return QCPRange(lower - pad, upper + pad);
}

void PlanExtent::Add(double x, double y) {
  // The first point replaces the 0..1 placeholder; merging instead would turn x values 500 and 700
  // into 0..700.
  if (empty_) {
    xLow_ = xHigh_ = x;
    yLow_ = yHigh_ = y;
    empty_ = false;
    return;
  }
  xLow_ = std::min(xLow_, x);
  xHigh_ = std::max(xHigh_, x);
  yLow_ = std::min(yLow_, y);
  yHigh_ = std::max(yHigh_, y);
}

QCPRange PlanExtent::X() const {
  return QCPRange(xLow_, xHigh_);
}

QCPRange PlanExtent::Y() const {
  return QCPRange(yLow_, yHigh_);
}

void FillWithScrolling(QWidget* page, QWidget* content) {
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  // This installs the page's layout, so the page must not have one already.
  auto* fill = new QVBoxLayout(page);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(scroll);
}

}  // namespace stratovel
