#pragma once
// A plottable of markers at plan-view points, each filled with the colour of
// its value on a colour gradient (for values known only at scattered
// points, such as thicknesses under sources and receivers). A point whose
// value is NaN has no value and is drawn as a grey cross; a hatched point
// is drawn in its colour with a hatch over it.

#include <qcustomplot.h>

#include <QString>
#include <vector>

namespace stratovel {

struct ValuePoint {
  double X = 0.0;
  double Y = 0.0;
  double Value = 0.0;    // NaN: no value
  bool Hatched = false;  // drawn hatched over its colour: a value the data did not constrain
};

class ColouredScatter : public QCPAbstractPlottable {
  Q_OBJECT

 public:
  ColouredScatter(QCPAxis* keyAxis, QCPAxis* valueAxis);

  void SetPoints(std::vector<ValuePoint> points);
  const std::vector<ValuePoint>& Points() const { return points_; }

  void SetGradient(const QCPColorGradient& gradient) { gradient_ = gradient; }
  void SetDataRange(const QCPRange& range) { dataRange_ = range; }
  QCPRange DataRange() const { return dataRange_; }
  // A shape that the brush fills (ssCircle, ssTriangle, ssSquare, ...; not
  // ssDisc, which QCustomPlot fills with the pen's colour). Size in pixels.
  void SetMarker(QCPScatterStyle::ScatterShape shape, double size);

  // Index of the point nearest to a pixel position, or -1 when none lies
  // within maxPixels.
  int NearestPoint(const QPointF& pixel, double maxPixels) const;

  // Smallest and largest non-NaN value; found is false when there is none.
  QCPRange ValueBounds(bool& found) const;

  double selectTest(const QPointF& pos, bool onlySelectable,
                    QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  QCPScatterStyle StyleFor(double value) const;

  std::vector<ValuePoint> points_;
  mutable QCPColorGradient gradient_;  // its colour lookup caches a table
  QCPRange dataRange_{0.0, 1.0};
  QCPScatterStyle::ScatterShape shape_ = QCPScatterStyle::ssCircle;
  double size_ = 8.0;
};

}  // namespace stratovel
