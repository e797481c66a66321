#pragma once
// The ground surface through scattered points of known elevation (an
// elevation file, or the sources and receivers of a survey that carries
// elevations), evaluated anywhere in the plane. All lengths in file units.
//
// The interpolation:
//  - Points at exactly the same x and y are one point with the mean of
//    their elevations.
//  - Inside the convex hull of the points: linear on the Delaunay
//    triangulation (GDAL's, computed with the points shifted to their
//    bounding box's centre for precision). A plane through the points is
//    reproduced to rounding; the surface is continuous and never leaves the
//    range of the three elevations of its triangle, so it adds no bumps.
//  - At a point itself: its elevation, exactly.
//  - Outside the hull: the value at the nearest point of the hull's
//    boundary (linear along that edge), so the surface continues flat away
//    from the data instead of extrapolating a slope without limit.
//  - One point, or points on one line (no triangle can be formed): the
//    nearest point of the polyline through them in order along the line,
//    linear between neighbours; one point gives a constant surface.
//
// Construction throws std::invalid_argument for no points or a coordinate or
// elevation that is not finite. At() may be called from several threads.

#include <memory>
#include <vector>

#include "survey/survey.h"

namespace stratovel {

class SurfaceInterpolator {
 public:
  explicit SurfaceInterpolator(const std::vector<SurfacePoint>& points);
  ~SurfaceInterpolator();
  SurfaceInterpolator(SurfaceInterpolator&&) noexcept;
  SurfaceInterpolator& operator=(SurfaceInterpolator&&) noexcept;

  // The surface's elevation at (x, y).
  double At(double x, double y) const;
  // The elevations at many points, faster than one by one when neighbours
  // follow each other (a grid row by row, stations along a line).
  std::vector<double> At(const std::vector<TCoord>& points) const;

  // Distinct points after merging coinciding ones.
  int PointCount() const;
  // True when the points span a triangulation (not all on one line).
  bool Triangulated() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stratovel
