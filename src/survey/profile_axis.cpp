#include "survey/profile_axis.h"

#include <cmath>

namespace stratovel {

std::optional<ProfileAxis> PrincipalAxis(const std::vector<TCoord>& positions) {
  if (positions.size() < 2) return std::nullopt;
  double cx = 0.0, cy = 0.0;
  for (const TCoord& p : positions) {
    cx += p.X;
    cy += p.Y;
  }
  const auto n = static_cast<double>(positions.size());
  cx /= n;
  cy /= n;
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (const TCoord& p : positions) {
    sxx += (p.X - cx) * (p.X - cx);
    syy += (p.Y - cy) * (p.Y - cy);
    sxy += (p.X - cx) * (p.Y - cy);
  }
  if (!(sxx + syy > 0.0)) return std::nullopt;
  // The major axis of the 2x2 scatter matrix lies at half the angle
  // atan2(2 sxy, sxx - syy), which is in (-90°, 90°]: its direction points
  // to +x, or to +y at exactly 90°.
  const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  return ProfileAxis{cx, cy, std::cos(angle), std::sin(angle)};
}

}  // namespace stratovel
