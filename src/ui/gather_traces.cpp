/*
 * Draws one shot gather as a QCustomPlot plottable, with the points and pixels it paints bounded
 * by the plot's size rather than by the length of the records. SetTraces stores the traces and an
 * index sorted by position, which drawing and the key range rely on. On each replot, draw resets
 * the counters of drawn traces and points, then paints either wiggles with optional filled area or
 * a grey image. The setters only store their values, so the caller has to replot afterwards.
 */
#include "ui/gather_traces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stratovel {

GatherTraces::GatherTraces(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {
  // Width 0 gives a cosmetic pen, one pixel wide at any scale.
  setPen(QPen(Qt::black, 0.0));
  setBrush(QBrush(Qt::black));
  setSelectable(QCP::stNone);
  setAntialiased(false);
}

// Sorts indices rather than the traces, so traces_ keeps the caller's order; the stable sort does
// the same for traces at equal positions. A spacing that is not positive becomes 1, since it
// scales amplitudes and sets margins.
void GatherTraces::SetTraces(std::vector<DrawnTrace> traces, double spacing) {
  traces_ = std::move(traces);
  spacing_ = spacing > 0.0 ? spacing : 1.0;
  byPosition_.resize(traces_.size());
  for (std::size_t i = 0; i < traces_.size(); ++i) byPosition_[i] = i;
  std::stable_sort(byPosition_.begin(), byPosition_.end(), [this](std::size_t a, std::size_t b) {
    return traces_[a].Position < traces_[b].Position;
  });
}

void GatherTraces::SetDisplay(GatherDisplay display) {
  display_ = display;
}

// A negative distance tells QCustomPlot that nothing was hit, so clicks never select the gather.
double GatherTraces::selectTest(const QPointF&, bool, QVariant*) const {
  return -1.0;
}

// Adds one spacing at both ends, which leaves room for the outer wiggles and gives a single trace
// a range of non-zero width.
QCPRange GatherTraces::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  foundRange = !traces_.empty();
  if (!foundRange) return QCPRange();
  return QCPRange(traces_[byPosition_.front()].Position - spacing_,
                  traces_[byPosition_.back()].Position + spacing_);
}

QCPRange GatherTraces::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
  foundRange = false;
  QCPRange range;
  for (const DrawnTrace& trace : traces_) {
    // An empty trace counts as one sample, because size() - 1 would wrap around at zero. For
    // example, 1000 samples of 0.5 ms from -10 ms end at 489.5 ms.
    const double end =
        trace.StartMs +
        trace.IntervalMs *
            static_cast<double>(std::max<std::size_t>(trace.Amplitudes.size(), 1) - 1);
    if (!foundRange) {
      range = QCPRange(trace.StartMs, end);
      foundRange = true;
    }
    range.expand(trace.StartMs);
    range.expand(end);
  }
  return range;
}

void GatherTraces::draw(QCPPainter* painter) {
  drawnTraces_ = 0;
  drawnPoints_ = 0;
  if (traces_.empty() || !mKeyAxis || !mValueAxis) return;
  if (display_ == GatherDisplay::Image)
    DrawImage(painter);
  else
    DrawLines(painter);
}

namespace {

// The samples of a trace inside the visible times, one beyond at each end.
struct SampleSpan {
  std::size_t first = 0, end = 0;
};

// The end is exclusive: with a start of 0, an interval of 0.5 ms and times 10 to 20 ms, the span
// is 19 to 42, so samples 19 to 41 are drawn and the line runs past both edges. Clamping comes
// before the cast because converting a negative double to size_t is undefined. A trace far outside
// the view gives an empty span.
SampleSpan VisibleSamples(const DrawnTrace& trace, const QCPRange& times) {
  const auto n = static_cast<double>(trace.Amplitudes.size());
  const double from = std::floor((times.lower - trace.StartMs) / trace.IntervalMs) - 1.0;
  const double to = std::ceil((times.upper - trace.StartMs) / trace.IntervalMs) + 2.0;
  return {static_cast<std::size_t>(std::clamp(from, 0.0, n)),
          static_cast<std::size_t>(std::clamp(to, 0.0, n))};
}

}  // namespace

void GatherTraces::DrawLines(QCPPainter* painter) {
  QCPAxis* keyAxis = mKeyAxis.data();
  QCPAxis* valueAxis = mValueAxis.data();
  const QCPRange keys = keyAxis->range(), times = valueAxis->range();
  // Amplitudes rarely reach further than a few trace spacings.
  const double margin = 4.0 * spacing_;
  const bool fill = display_ == GatherDisplay::VariableArea;
  double lastPixel = -std::numeric_limits<double>::infinity();
  QVector<QPointF> line, area;
  painter->setPen(QPen(mPen.color(), 0.0));
  for (std::size_t index : byPosition_) {
    const DrawnTrace& trace = traces_[index];
    if (trace.Position < keys.lower - margin || trace.Position > keys.upper + margin) continue;
    const double base = keyAxis->coordToPixel(trace.Position);
    if (std::abs(base - lastPixel) < kMinTracePixels) continue;
    const SampleSpan span = VisibleSamples(trace, times);
    if (span.end <= span.first) continue;
    // Set only once the trace is known to have visible samples; otherwise an empty one would
    // suppress its neighbour in the thinning above.
    lastPixel = base;
    // Pixels per unit of amplitude: an amplitude of 1 reaches one spacing. It is negative on a
    // reversed axis.
    const double scale = keyAxis->coordToPixel(trace.Position + spacing_) - base;
    const double y0 = valueAxis->coordToPixel(trace.StartMs);
    const double dy = valueAxis->coordToPixel(trace.StartMs + trace.IntervalMs) - y0;
    line.clear();
    // Where several samples fall on one pixel row, their least and largest
    // value (in the order they come) draw the same line as all of them.
    if (std::abs(dy) >= 0.5) {
      for (std::size_t i = span.first; i < span.end; ++i)
        line.append(QPointF(base + trace.Amplitudes[i] * scale, y0 + dy * static_cast<double>(i)));
    } else {
      long row = std::numeric_limits<long>::min();
      float low = 0, high = 0;
      std::size_t lowAt = 0, highAt = 0;
      // Emits the finished row's extremes in sample order, or one point when they coincide. With
      // amplitudes 0.1, 0.9, -0.4, 0.2 at samples 5 to 8, samples 6 and 7 are kept.
      auto flush = [&] {
        if (row == std::numeric_limits<long>::min()) return;
        const std::size_t a = std::min(lowAt, highAt), b = std::max(lowAt, highAt);
        line.append(QPointF(base + trace.Amplitudes[a] * scale, y0 + dy * static_cast<double>(a)));
        if (b != a)
          line.append(
              QPointF(base + trace.Amplitudes[b] * scale, y0 + dy * static_cast<double>(b)));
      };
      for (std::size_t i = span.first; i < span.end; ++i) {
        const auto at = static_cast<long>(std::floor(y0 + dy * static_cast<double>(i)));
        const float a = trace.Amplitudes[i];
        if (at != row) {
          flush();
          row = at;
          low = high = a;
          lowAt = highAt = i;
          continue;
        }
        if (a < low) {
          low = a;
          lowAt = i;
        }
        if (a > high) {
          high = a;
          highAt = i;
        }
      }
      // The loop flushes only when the row changes, so the last row is still pending here.
      flush();
    }
    ++drawnTraces_;
    drawnPoints_ += line.size();
    if (fill) {
      area.clear();
      area.append(QPointF(base, line.front().y()));
      // Multiplying by scale makes the test depend on the amplitude's sign alone, so positive
      // lobes are filled on a reversed axis too. Other points collapse onto the baseline.
      for (const QPointF& point : line)
        area.append(QPointF((point.x() - base) * scale > 0.0 ? point.x() : base, point.y()));
      area.append(QPointF(base, line.back().y()));
      painter->setPen(Qt::NoPen);
      painter->setBrush(mBrush);
      painter->drawPolygon(area.constData(), static_cast<int>(area.size()));
      // Without this the outline below would be drawn with no pen.
      painter->setPen(QPen(mPen.color(), 0.0));
      painter->setBrush(Qt::NoBrush);
    }
    painter->drawPolyline(line.constData(), static_cast<int>(line.size()));
  }
}

// Assigns a trace to each pixel column once, then looks up one sample per pixel. Pixels without a
// trace or sample stay white.
void GatherTraces::DrawImage(QCPPainter* painter) {
  QCPAxis* keyAxis = mKeyAxis.data();
  QCPAxis* valueAxis = mValueAxis.data();
  const QRect rect = keyAxis->axisRect()->rect();
  if (rect.width() <= 0 || rect.height() <= 0) return;
  QImage image(rect.size(), QImage::Format_Grayscale8);
  image.fill(255);
  // The trace nearest to each pixel column, when it lies within half a
  // spacing of it.
  std::vector<long> traceOfColumn(static_cast<std::size_t>(rect.width()), -1);
  std::vector<double> positions;
  positions.reserve(byPosition_.size());
  for (std::size_t index : byPosition_) positions.push_back(traces_[index].Position);
  int lastTrace = -1;
  for (int column = 0; column < rect.width(); ++column) {
    const double key = keyAxis->pixelToCoord(rect.left() + column + 0.5);
    const auto upper = std::lower_bound(positions.begin(), positions.end(), key);
    std::size_t nearest = static_cast<std::size_t>(upper - positions.begin());
    // lower_bound gives the first trace at or after the key, so the one before it may be nearer.
    // With positions 0, 10, 20 and key 14 it gives 20, and the distances 4 and 6 select 10. A key
    // beyond the last trace takes the last one.
    if (nearest == positions.size() ||
        (nearest > 0 && key - positions[nearest - 1] < positions[nearest] - key))
      nearest = nearest == 0 ? 0 : nearest - 1;
    if (std::abs(positions[nearest] - key) > 0.5 * spacing_) continue;
    traceOfColumn[static_cast<std::size_t>(column)] = static_cast<long>(byPosition_[nearest]);
    // Columns and positions are both in order, so a trace's columns are adjacent and counting
    // changes counts it once.
    if (static_cast<int>(nearest) != lastTrace) ++drawnTraces_;
    lastTrace = static_cast<int>(nearest);
  }
  const double t0 = valueAxis->pixelToCoord(rect.top() + 0.5);
  // The time step of one pixel row, applied to all rows, which presumes a linear time axis.
  const double dt = valueAxis->pixelToCoord(rect.top() + 1.5) - t0;
  for (int row = 0; row < rect.height(); ++row) {
    uchar* pixels = image.scanLine(row);
    const double t = t0 + dt * row;
    for (int column = 0; column < rect.width(); ++column) {
      const long index = traceOfColumn[static_cast<std::size_t>(column)];
      if (index < 0) continue;
      const DrawnTrace& trace = traces_[static_cast<std::size_t>(index)];
      const double sample = std::round((t - trace.StartMs) / trace.IntervalMs);
      // The negated comparison also rejects NaN, which must not reach the cast to an index.
      if (!(sample >= 0.0) || sample >= static_cast<double>(trace.Amplitudes.size())) continue;
      const float a = std::clamp(trace.Amplitudes[static_cast<std::size_t>(sample)], -1.0f, 1.0f);
      // Amplitude 1 gives 0 (black), 0 gives 128 and -1 gives 255 (white); the clamp keeps the
      // result within a byte.
      pixels[column] = static_cast<uchar>(std::lround(127.5 - 127.5 * a));
    }
  }
  // Counts the pixels of the whole image, including those left white.
  drawnPoints_ = static_cast<long long>(rect.width()) * rect.height();
  painter->drawImage(rect.topLeft(), image);
}

void GatherTraces::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  painter->setPen(QPen(mPen.color(), 0.0));
  const double x = rect.center().x(), w = rect.width() / 3.0;
  painter->drawLine(QLineF(x, rect.top(), x + w, rect.center().y()));
  painter->drawLine(QLineF(x + w, rect.center().y(), x, rect.bottom()));
}

}  // namespace stratovel
