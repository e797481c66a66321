#include "ui/map_quantity.h"

#include <algorithm>
#include <limits>

namespace stratovel {
namespace {

constexpr double kNoValue = -1.0;

bool Inside(const Grid3& grid, int plane, int ix, int iy) {
  return plane >= 0 && plane < grid.Layers() && ix >= 0 && ix < grid.NX() && iy >= 0 &&
         iy < grid.NY();
}

int ClampedTrunc(double value, int count) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= count) return std::max(count - 1, 0);
  return static_cast<int>(value);
}

}  // namespace

std::vector<MapQuantity> MapQuantities(int layerCount) {
  std::vector<MapQuantity> list;
  for (int k = 0; k < layerCount; ++k) {
    list.push_back({QuantityKind::Velocity, k});
    if (k >= 1) list.push_back({QuantityKind::VelocityStd, k});
  }
  for (int k = 0; k + 1 < layerCount; ++k) {
    list.push_back({QuantityKind::Thickness, k});
    list.push_back({QuantityKind::ThicknessStd, k});
  }
  return list;
}

QString QuantityName(const MapQuantity& quantity) {
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
      return QStringLiteral("v%1").arg(quantity.Plane);
    case QuantityKind::VelocityStd:
      return QStringLiteral("std_v%1").arg(quantity.Plane);
    case QuantityKind::Thickness:
      return QStringLiteral("d%1").arg(quantity.Plane);
    case QuantityKind::ThicknessStd:
      return QStringLiteral("std_d%1").arg(quantity.Plane);
  }
  return QString();
}

QString QuantityUnit(const MapQuantity& quantity) {
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
      return QStringLiteral("km/s");
    case QuantityKind::VelocityStd:
      return QStringLiteral("ms/m");
    case QuantityKind::Thickness:
    case QuantityKind::ThicknessStd:
      return QStringLiteral("m");
  }
  return QString();
}

QString QuantityDescription(const MapQuantity& quantity) {
  const QString layer = QStringLiteral("layer %1").arg(quantity.Plane + 1);
  const QString top = quantity.Plane == 0 ? QStringLiteral(" (top, from direct waves)") : QString();
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
      return QStringLiteral("v%1: velocity of %2%3 [km/s for a file in m and ms]")
          .arg(quantity.Plane)
          .arg(layer, top);
    case QuantityKind::VelocityStd:
      return QStringLiteral("std_v%1: std. deviation of the slowness 1/v%1 [ms/m]; 100 = rejected")
          .arg(quantity.Plane);
    case QuantityKind::Thickness:
      return QStringLiteral("d%1: thickness of %2%3 [m], at sources and receivers")
          .arg(quantity.Plane)
          .arg(layer, top);
    case QuantityKind::ThicknessStd:
      return QStringLiteral("std_d%1: std. deviation of the thickness of %2 [m]")
          .arg(quantity.Plane)
          .arg(layer);
  }
  return QString();
}

bool AtSurveyPointsOnly(const MapQuantity& quantity) {
  return quantity.Kind == QuantityKind::Thickness || quantity.Kind == QuantityKind::ThicknessStd;
}

double QuantityValue(const Model& model, const MapQuantity& quantity, int ix, int iy) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const int k = quantity.Plane;
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
    case QuantityKind::VelocityStd: {
      if (!Inside(model.Velocity, k, ix, iy)) return nan;
      if (model.Velocity.At(k, ix, iy) == kNoValue) return nan;
      if (quantity.Kind == QuantityKind::Velocity) return model.Velocity.At(k, ix, iy);
      return Inside(model.VelocityStd, k, ix, iy) ? model.VelocityStd.At(k, ix, iy) : nan;
    }
    case QuantityKind::Thickness:
    case QuantityKind::ThicknessStd: {
      if (!Inside(model.Depth, k, ix, iy)) return nan;
      if (model.Depth.At(k, ix, iy) == kNoValue) return nan;
      if (quantity.Kind == QuantityKind::Thickness)
        return model.GridSpacing * model.Depth.At(k, ix, iy);
      return Inside(model.DepthStd, k, ix, iy) ? model.GridSpacing * model.DepthStd.At(k, ix, iy)
                                               : nan;
    }
  }
  return nan;
}

NodeIndex CellOfPoint(const Model& model, const TCoord& point) {
  const double u = point.X / model.GridSpacing - model.GridXMin;
  const double v = point.Y / model.GridSpacing - model.GridYMin;
  return {ClampedTrunc(u, model.GridNX), ClampedTrunc(v, model.GridNY)};
}

}  // namespace stratovel
