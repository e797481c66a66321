/*
 * Turns three fixed colour tables and one marker table into QCustomPlot objects for the result
 * plots. Both gradients start from the settings in NewGradient and differ only in their stops, and
 * a call builds a fresh gradient that shares no state with earlier ones. Layer colours and markers
 * skip the gradients: Wrap turns the layer number into a table index.
 */
#include "ui/colour_maps.h"

#include <array>

namespace stratovel {
namespace {

struct Stop {
  double position;
  QRgb colour;
};

// Samples of the viridis table (van der Walt and Smith) at 17 points; the
// gradient interpolates linearly between them.
constexpr std::array<Stop, 17> kViridis = {{
    {0.0000, 0x440154},
    {0.0627, 0x48186a},
    {0.1255, 0x472d7b},
    {0.1882, 0x424086},
    {0.2510, 0x3b528b},
    {0.3137, 0x33638d},
    {0.3765, 0x2c728e},
    {0.4392, 0x26828e},
    {0.5020, 0x21918c},
    {0.5608, 0x1f9f88},
    {0.6235, 0x27ad81},
    {0.6863, 0x3dbc74},
    {0.7490, 0x5cc863},
    {0.8118, 0x81d34d},
    {0.8745, 0xaadc32},
    {0.9373, 0xd5e21a},
    {1.0000, 0xfde725},
}};

// ColorBrewer RdBu (11 classes), from blue (negative) through white (zero)
// to red (positive).
constexpr std::array<QRgb, 11> kRedBlue = {0x053061, 0x2166ac, 0x4393c3, 0x92c5de,
                                           0xd1e5f0, 0xf7f7f7, 0xfddbc7, 0xf4a582,
                                           0xd6604d, 0xb2182b, 0x67001f};

// Okabe-Ito colours, without yellow (too faint on white).
constexpr std::array<QRgb, 7> kLayerColours = {0x0072b2, 0xd55e00, 0x009e73, 0xcc79a7,
                                               0xe69f00, 0x56b4e9, 0x000000};

// One entry fewer than the colours, so a repeated colour comes with another shape: layer 8 has the
// colour of layer 1 but marker index 7 % 6 = 1, the triangle.
constexpr std::array<QCPScatterStyle::ScatterShape, 6> kLayerMarkers = {
    QCPScatterStyle::ssDisc,    QCPScatterStyle::ssTriangle, QCPScatterStyle::ssSquare,
    QCPScatterStyle::ssDiamond, QCPScatterStyle::ssCircle,   QCPScatterStyle::ssTriangleInverted};

// Layers count from 1, hence the - 1. C++ gives a negative remainder for layers below 1, which + n
// and the second % n bring back into range: with 7 entries, layer 0 gives (-1 + 7) % 7 = 6.
template <typename Table>
std::size_t Wrap(int layer, const Table& table) {
  const int n = static_cast<int>(table.size());
  return static_cast<std::size_t>(((layer - 1) % n + n) % n);
}

QCPColorGradient NewGradient() {
  QCPColorGradient gradient;
  gradient.clearColorStops();
  gradient.setColorInterpolation(QCPColorGradient::ciRGB);
  gradient.setNanHandling(QCPColorGradient::nhTransparent);
  gradient.setLevelCount(256);
  return gradient;
}

}  // namespace

QCPColorGradient ViridisGradient() {
  QCPColorGradient gradient = NewGradient();
  for (const Stop& stop : kViridis) gradient.setColorStopAt(stop.position, QColor(stop.colour));
  return gradient;
}

QCPColorGradient ResidualGradient() {
  QCPColorGradient gradient = NewGradient();
  // Spaces the colours evenly over 0 to 1, so entry 5 of 0 to 10, the white one, sits at 0.5.
  const double last = static_cast<double>(kRedBlue.size() - 1);
  for (std::size_t i = 0; i < kRedBlue.size(); ++i)
    gradient.setColorStopAt(static_cast<double>(i) / last, QColor(kRedBlue[i]));
  return gradient;
}

QColor LayerColour(int layer) {
  return QColor(kLayerColours[Wrap(layer, kLayerColours)]);
}

QCPScatterStyle::ScatterShape LayerMarker(int layer) {
  return kLayerMarkers[Wrap(layer, kLayerMarkers)];
}

}  // namespace stratovel
