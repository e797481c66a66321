#pragma once
// The traces of one shot gather drawn into a QCustomPlot: the key axis
// holds the trace positions (offset or channel), the value axis the time
// (ms, drawn downward when the axis is reversed). An amplitude of 1 moves
// the trace by one `spacing` along the key axis.
//
//  - Wiggle: each trace as a line about its position.
//  - Variable area: the wiggle with its positive lobes filled.
//  - Image: the amplitudes as grey levels (black positive, white negative,
//    full scale at ±1), each trace filling the columns nearest to it.
//
// Only what is visible is drawn: the samples inside the time range, at most
// two per pixel row (the least and the largest of the samples that fall on
// it, in order), and at most one trace per kMinTracePixels pixel columns, so
// a redraw costs about the plot's pixel count whatever the gather's size.

#include <qcustomplot.h>

#include <vector>

namespace stratovel {

enum class GatherDisplay { Wiggle, VariableArea, Image };

struct DrawnTrace {
  double Position = 0.0;    // on the key axis
  double StartMs = 0.0;     // time of the first sample
  double IntervalMs = 1.0;  // > 0
  std::vector<float> Amplitudes;
};

class GatherTraces : public QCPAbstractPlottable {
  Q_OBJECT

 public:
  static constexpr int kMinTracePixels = 2;

  GatherTraces(QCPAxis* keyAxis, QCPAxis* valueAxis);

  // Traces in any order; spacing > 0.
  void SetTraces(std::vector<DrawnTrace> traces, double spacing);
  void SetDisplay(GatherDisplay display);
  GatherDisplay Display() const { return display_; }
  const std::vector<DrawnTrace>& Traces() const { return traces_; }

  // Traces and line points drawn by the last replot (for checks of the
  // thinning).
  int DrawnTraceCount() const { return drawnTraces_; }
  long long DrawnPointCount() const { return drawnPoints_; }

  double selectTest(const QPointF& pos, bool onlySelectable,
                    QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  void DrawLines(QCPPainter* painter);
  void DrawImage(QCPPainter* painter);

  std::vector<DrawnTrace> traces_;
  std::vector<std::size_t> byPosition_;  // trace indices sorted by position
  double spacing_ = 1.0;
  GatherDisplay display_ = GatherDisplay::VariableArea;
  int drawnTraces_ = 0;
  long long drawnPoints_ = 0;
};

}  // namespace stratovel
