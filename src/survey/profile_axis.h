#pragma once
// The straight line that best fits a set of plan-view positions (file
// units): the least-squares line through them, which passes through their
// centroid along the major axis of their scatter. A line survey's sources
// and receivers lie on it; the section and the travel-time curves measure
// positions along it.

#include <optional>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

struct ProfileAxis {
  double CX = 0.0, CY = 0.0;  // the centroid, a point on the line
  double UX = 1.0, UY = 0.0;  // unit direction, pointing to +x (to +y when along y)
  // Signed distance along the line from the centroid.
  double Along(const TCoord& p) const { return (p.X - CX) * UX + (p.Y - CY) * UY; }
  // Signed distance from the line, left of the direction positive.
  double Across(const TCoord& p) const { return -(p.X - CX) * UY + (p.Y - CY) * UX; }
  // The coordinate along the line measured from the origin's projection:
  // x itself for a line along x.
  double Coordinate(const TCoord& p) const { return p.X * UX + p.Y * UY; }
};

// No value for fewer than two distinct positions.
std::optional<ProfileAxis> PrincipalAxis(const std::vector<TCoord>& positions);

}  // namespace stratovel
