#pragma once
// A plot of plan-view data whose x and y axes keep the same scale (one metre
// is as long across as up), also when the widget is resized, zoomed or
// panned. Drag pans, the wheel zooms; a double click shows the whole extent
// again.

#include <qcustomplot.h>

namespace stratovel {

class EqualAspectPlot : public QCustomPlot {
  Q_OBJECT

 public:
  explicit EqualAspectPlot(QWidget* parent = nullptr);

  // Sets the extent (file units) that the plot shows whole. The view is
  // refitted unless the extent is unchanged and the user has zoomed or
  // panned since. Replots.
  void SetExtent(const QCPRange& x, const QCPRange& y);

  // Shows the whole extent with equal scales and replots.
  void ShowWholeExtent();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool AxisRectHasArea() const;

  QCPRange extentX_{0.0, 1.0};
  QCPRange extentY_{0.0, 1.0};
  bool userMoved_ = false;
};

}  // namespace stratovel
