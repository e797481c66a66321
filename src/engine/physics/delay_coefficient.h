#pragma once
// The delay per unit thickness of a layer above a refractor: the one rule
// that the linear system (linear_system.h) and the forward model
// (forward_model.h) share. Velocities in file units (any unit: the result is
// in the inverse unit), signed as the model holds them (-1 marks none).

#include <cmath>

namespace stratovel {

// The equations of earlier versions: (1/vu)·sqrt(1 - (vu/vl)²) for the layer
// of velocity vu above the layer of velocity vl, with the signed values;
// 0 when vu == 0 or |vl| <= |vu|.
inline double EarlierDelay(double vu, double vl) {
  if (vu == 0.0 || std::fabs(vl) <= std::fabs(vu)) return 0.0;
  const double ratio = vu / vl;
  return (1.0 / vu) * std::sqrt(1.0 - ratio * ratio);
}

// Head-wave delay per unit thickness of a layer of velocity v above a
// refractor of velocity vr: sqrt(1/v² - 1/vr²), 0 unless 0 < v < vr.
inline double HeadWaveDelay(double v, double vr) {
  if (!(v > 0.0) || !(vr > v)) return 0.0;
  return std::sqrt((1.0 / v - 1.0 / vr) * (1.0 / v + 1.0 / vr));
}

}  // namespace stratovel
