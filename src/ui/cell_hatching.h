#pragma once
// A plottable that hatches squares of a plan-view map, laid over a colour
// map to mark cells whose value the data did not constrain. Each square is
// given by its centre and side in plot coordinates; it is drawn with a
// cross hatch of a light and a dark diagonal, visible on dark and on light
// colours, and a thin outline, so the colour beneath stays visible.

#include <qcustomplot.h>

#include <array>
#include <vector>

namespace stratovel {

struct HatchedSquare {
  double X = 0.0;  // centre
  double Y = 0.0;
  double Side = 1.0;
};

class CellHatching : public QCPAbstractPlottable {
  Q_OBJECT

 public:
  CellHatching(QCPAxis* keyAxis, QCPAxis* valueAxis);

  void SetSquares(std::vector<HatchedSquare> squares) { squares_ = std::move(squares); }
  const std::vector<HatchedSquare>& Squares() const { return squares_; }

  double selectTest(const QPointF& pos, bool onlySelectable,
                    QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  std::vector<HatchedSquare> squares_;
};

// The two brushes of the hatch (light, then dark) and the outline of
// hatched cells and markers.
std::array<QBrush, 2> HatchBrushes();
QPen HatchOutline();

}  // namespace stratovel
