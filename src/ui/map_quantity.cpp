/*
 * Turns one entry of the result table into what a map page shows: label, unit, one-line
 * description, value and the reason why the data do not determine that value. Units and
 * descriptions are chosen by the quantity's Kind, with its Layer filled in. Values and flags are
 * read by grid index, and CellOfPoint supplies that index for a station, so it comes before
 * MapValue and FlagReasonAt when a station is looked up. The functions keep no state and leave the
 * model unchanged.
 */
#include "ui/map_quantity.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "survey/value_flags.h"
#include "survey/vocabulary.h"

namespace stratovel {
namespace {

// Both ends are tested before the cast, so only a value between 0 and count is converted to int.
// With count 5, -0.3 gives 0, 4.9 gives 4 and 5.0 gives 4. With count 0 the result is 0, so it is
// a usable index only for a grid that has cells.
int ClampedTrunc(double value, int count) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= count) return std::max(count - 1, 0);
  return static_cast<int>(value);
}

// "d0" or "d0..d<k>".
QString ThicknessesAbove(int boundary) {
  return boundary == 0 ? QStringLiteral("d0") : QStringLiteral("d0..d%1").arg(boundary);
}

}  // namespace

QString QuantityName(const ModelQuantity& quantity) {
  return QString::fromStdString(quantity.Name);
}

// The units are fixed texts and nothing is converted here: "km/s" and "ms/m" hold for a file in
// metres and milliseconds, since 1 m/ms is 1 km/s.
QString DisplayUnit(const ModelQuantity& quantity) {
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
      return QStringLiteral("km/s");
    case QuantityKind::VelocityStd:
      return QStringLiteral("ms/m");
    case QuantityKind::Thickness:
    case QuantityKind::ThicknessStd:
    case QuantityKind::RayLength:
    case QuantityKind::SurfaceElevation:
    case QuantityKind::RefractorElevation:
    case QuantityKind::RefractorElevationStd:
      return QStringLiteral("m");
    case QuantityKind::RayCount:
      return QStringLiteral("rays");
    case QuantityKind::DelayEquationCount:
      return QStringLiteral("equations");
    case QuantityKind::VelocityConstrained:
    case QuantityKind::ThicknessConstrained:
      return QStringLiteral("1 = data, 0 = prior");
    case QuantityKind::VelocityFlag:
    case QuantityKind::ThicknessFlag:
      return QStringLiteral("flag");
  }
  // Reached only by a Kind that no case above handles.
  return QString();
}

QString QuantityDescription(const ModelQuantity& quantity) {
  // Layer counts from 0 while LayerName is given a number one higher, so quantity v0 is described
  // with LayerName(1).
  const QString layer = QString::fromStdString(LayerName(quantity.Layer + 1));
  const QString top = quantity.Layer == 0 ? QStringLiteral(" (top, from direct waves)") : QString();
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
      // Each arg call fills the lowest-numbered markers still left, so the order of the calls must
      // follow the numbers: first the layer index for %1, then the name and the suffix for %2 and
      // %3.
      return QStringLiteral("v%1: velocity of %2%3 [km/s for a file in m and ms]")
          .arg(quantity.Layer)
          .arg(layer, top);
    case QuantityKind::VelocityStd:
      return QStringLiteral("std_v%1: std. deviation of the slowness 1/v%1 [ms/m]; 100 = rejected")
          .arg(quantity.Layer);
    case QuantityKind::Thickness:
      return QStringLiteral("d%1: thickness of %2%3 [m], at shots and receivers")
          .arg(quantity.Layer)
          .arg(layer, top);
    case QuantityKind::ThicknessStd:
      return QStringLiteral("std_d%1: std. deviation of the thickness of %2 [m]")
          .arg(quantity.Layer)
          .arg(layer);
    case QuantityKind::RayCount:
      return QStringLiteral("rays%1: number of rays crossing the cell in %2 (last iteration)")
          .arg(quantity.Layer)
          .arg(layer);
    case QuantityKind::RayLength:
      return QStringLiteral("ray_length%1: total length of the rays in the cell in %2 [m]")
          .arg(quantity.Layer)
          .arg(layer);
    case QuantityKind::VelocityConstrained:
      return QStringLiteral(
                 "constrained_v%1: 1 where rays determine v%1, 0 where it is the a-priori value")
          .arg(quantity.Layer);
    case QuantityKind::DelayEquationCount:
      return QStringLiteral(
                 "delay_eq%1: equations with a non-zero delay coefficient on the thickness of %2, "
                 "at shots and receivers")
          .arg(quantity.Layer)
          .arg(layer);
    case QuantityKind::ThicknessConstrained:
      return QStringLiteral(
                 "constrained_d%1: 1 where arrivals determine d%1, 0 where it is the a-priori "
                 "value")
          .arg(quantity.Layer);
    case QuantityKind::VelocityFlag:
    case QuantityKind::ThicknessFlag:
      return QStringLiteral(
                 "%1: why %2%3 can or cannot be trusted: 0 data, 1 prior only, 2 outside the "
                 "velocity bounds, 3 not faster than the layer above, 4 no coverage")
          .arg(QuantityName(quantity), quantity.Kind == QuantityKind::VelocityFlag
                                           ? QStringLiteral("v")
                                           : QStringLiteral("d"))
          .arg(quantity.Layer);
    case QuantityKind::SurfaceElevation:
      return QStringLiteral("elevation: ground elevation at the grid nodes [m]");
    // Boundary k lies under layer index k, so the layer whose top it is has index k + 1, which is
    // LayerName(k + 2). For z1 the text therefore says ground minus d0..d1.
    case QuantityKind::RefractorElevation:
      return QStringLiteral(
                 "z%1: elevation of the top of %2 (ground minus %3) [m], at shots and receivers")
          .arg(quantity.Layer)
          .arg(QString::fromStdString(LayerName(quantity.Layer + 2)))
          .arg(ThicknessesAbove(quantity.Layer));
    case QuantityKind::RefractorElevationStd:
      return QStringLiteral("std_z%1: std. deviation of z%1, from those of %2 [m]")
          .arg(quantity.Layer)
          .arg(ThicknessesAbove(quantity.Layer));
  }
  return QString();
}

// Ground elevation is the one node quantity left out, so it is drawn over the whole grid like a
// cell quantity.
bool AtSurveyPointsOnly(const ModelQuantity& quantity) {
  return quantity.Placement == QuantityPlacement::Node &&
         quantity.Kind != QuantityKind::SurfaceElevation;
}

double MapValue(const Model& model, const ModelQuantity& quantity, int ix, int iy) {
  return QuantityValue(model, quantity, ix, iy).value_or(std::numeric_limits<double>::quiet_NaN());
}

QString FlagReasonAt(const Model& model, const ModelQuantity& quantity, int ix, int iy) {
  // Gives an empty text both for a value without a flag and for one the data determine; callers
  // can't tell the two apart by it.
  auto reason = [](std::optional<ValueFlag> flag, bool velocity, int layer) {
    if (!flag || *flag == ValueFlag::Data) return QString();
    return QString::fromStdString(FlagReason(*flag, velocity, layer));
  };
  const int k = quantity.Layer;
  switch (quantity.Kind) {
    case QuantityKind::Velocity:
    case QuantityKind::VelocityStd:
      return reason(VelocityFlag(model, k, ix, iy), true, k);
    case QuantityKind::Thickness:
    case QuantityKind::ThicknessStd:
      return reason(ThicknessFlag(model, k, ix, iy), false, k);
    case QuantityKind::RefractorElevation:
    case QuantityKind::RefractorElevationStd:
      // A refractor elevation depends on all thicknesses above it, so one flagged thickness is
      // enough to explain it. The search goes from the top down and stops at the first: if d1 and
      // d2 are flagged, z2 reports "d1: " and the reason for d1.
      for (int j = 0; j <= k; ++j) {
        const QString why = reason(ThicknessFlag(model, j, ix, iy), false, j);
        if (!why.isEmpty()) return QStringLiteral("d%1: ").arg(j) + why;
      }
      return QString();
    // Counts, ray lengths, flags, the constrained markers and the ground elevation have no reason
    // of their own.
    default:
      return QString();
  }
}

// GridXMin and GridYMin are counted in grid spacings, so the point is scaled before they are
// subtracted. With spacing 10 and GridXMin 2, X = 37 gives 3.7 - 2 = 1.7, column 1. A point beyond
// the grid gets the nearest edge cell rather than an error.
NodeIndex CellOfPoint(const Model& model, const TCoord& point) {
  const double u = point.X / model.GridSpacing - model.GridXMin;
  const double v = point.Y / model.GridSpacing - model.GridYMin;
  return {ClampedTrunc(u, model.GridNX), ClampedTrunc(v, model.GridNY)};
}

}  // namespace stratovel
