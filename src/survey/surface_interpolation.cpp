/*
 * Turns scattered elevations into a function of (x, y). The constructor merges and sorts the
 * points, shifts them about their bounding box's centre and calls Triangulate, which leaves either
 * a triangulation with its hull edges or a chain of segments. Both At overloads go through
 * Evaluate, which tries an exact hit on a point, then the triangle around the position, then the
 * nearest place on boundary. The arrays points, xs and ys run in parallel, and the triangulation
 * and boundary index into them, so none may be reordered once Triangulate has run.
 */
#include "survey/surface_interpolation.h"

#include <cpl_error.h>
#include <gdal_alg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace stratovel {
namespace {

// Points count as collinear (no triangles) when the widest of them lies off
// the line through the first and the farthest by less than this share of the
// farthest one's squared distance (the cross product's scale).
constexpr double kCollinearArea = 1e-9;

// Strict order without tolerance. The sort in MergedPoints and the binary search in Evaluate must
// both use it, or exact hits would be missed.
bool Before(const SurfacePoint& a, const SurfacePoint& b) {
  return a.X < b.X || (a.X == b.X && a.Y < b.Y);
}

bool SamePlace(const SurfacePoint& a, const SurfacePoint& b) {
  return a.X == b.X && a.Y == b.Y;
}

// Sorted by x, then y; coinciding points merged with their mean elevation.
std::vector<SurfacePoint> MergedPoints(std::vector<SurfacePoint> points) {
  // Checked before sorting because a NaN compares false with everything and would break the strict
  // order std::sort relies on.
  for (const SurfacePoint& p : points)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
      throw std::invalid_argument("A surface point's coordinate or elevation is not finite.");
  std::sort(points.begin(), points.end(), Before);
  std::vector<SurfacePoint> merged;
  // Sorting has put equal positions side by side, so i..j-1 is one run. Elevations 10 and 14 at
  // the same place become one point at 12.
  for (std::size_t i = 0; i < points.size();) {
    std::size_t j = i;
    double sum = 0.0;
    while (j < points.size() && SamePlace(points[j], points[i])) sum += points[j++].Z;
    merged.push_back({points[i].X, points[i].Y, sum / static_cast<double>(j - i)});
    i = j;
  }
  return merged;
}

struct TriangulationFree {
  void operator()(GDALTriangulation* triangulation) const { GDALTriangulationFree(triangulation); }
};

}  // namespace

struct SurfaceInterpolator::Impl {
  std::vector<SurfacePoint> points;  // merged, sorted by x then y
  double originX = 0.0, originY = 0.0;
  std::vector<double> xs, ys;  // the points shifted by the origin
  std::unique_ptr<GDALTriangulation, TriangulationFree> triangulation;
  // The edges of the hull's boundary, or of the polyline through points on
  // one line.
  std::vector<std::array<int, 2>> boundary;

  // Called once by the constructor, after points, xs and ys are filled.
  void Triangulate();
  // The elevation at (x, y); the search for its triangle starts at facet
  // hint, which is left at the triangle found for the next point.
  double Evaluate(double x, double y, int& hint) const;
  void ChainAlongLine(int first, int farthest);
  double OnBoundary(double px, double py) const;
};

// GDAL's triangulation (qhull) reports a flat input on the standard error
// stream, so points on one line never reach it.
void SurfaceInterpolator::Impl::Triangulate() {
  const int n = static_cast<int>(points.size());
  int farthest = 0;
  double farthestSquared = 0.0;
  // With a single point farthest stays 0, the direction below is zero and no triangulation is
  // tried.
  for (int i = 1; i < n; ++i) {
    const double dx = xs[static_cast<std::size_t>(i)] - xs[0];
    const double dy = ys[static_cast<std::size_t>(i)] - ys[0];
    if (dx * dx + dy * dy > farthestSquared) {
      farthestSquared = dx * dx + dy * dy;
      farthest = i;
    }
  }
  const double ux = xs[static_cast<std::size_t>(farthest)] - xs[0];
  const double uy = ys[static_cast<std::size_t>(farthest)] - ys[0];
  double widest = 0.0;
  // The cross product is the offset from the line times the distance to the farthest point. With
  // that point 100 away the limit is 1e-9 * 10000 = 1e-5, so offsets up to 1e-7 count as lying on
  // the line.
  for (int i = 0; i < n; ++i) {
    const double cross = ux * (ys[static_cast<std::size_t>(i)] - ys[0]) -
                         uy * (xs[static_cast<std::size_t>(i)] - xs[0]);
    widest = std::max(widest, std::abs(cross));
  }
  if (n >= 3 && widest > kCollinearArea * farthestSquared) {
    // A failure here is handled by falling back to the chain, so GDAL's messages are silenced. The
    // push needs its matching pop on every path.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    triangulation.reset(GDALTriangulationCreateDelaunay(n, xs.data(), ys.data()));
    // Evaluate's facet search and weights both need these coefficients, so a triangulation without
    // them is dropped.
    if (triangulation &&
        !GDALTriangulationComputeBarycentricCoefficients(triangulation.get(), xs.data(), ys.data()))
      triangulation.reset();
    CPLPopErrorHandler();
  }
  if (!triangulation) {
    ChainAlongLine(0, farthest);
    return;
  }
  // Neighbour k lies across the edge opposite vertex k, and a negative index means there is none.
  // That edge joins the other two vertices: for k = 2 these are 0 and 1.
  for (int f = 0; f < triangulation->nFacets; ++f) {
    const GDALTriFacet& facet = triangulation->pasFacets[f];
    for (int k = 0; k < 3; ++k)
      if (facet.anNeighborIdx[k] < 0)
        boundary.push_back({facet.anVertexIdx[(k + 1) % 3], facet.anVertexIdx[(k + 2) % 3]});
  }
}

// Orders the points by their projection on the direction from first to farthest. The projection is
// not divided by the length, as only the order matters. n points give n - 1 segments.
void SurfaceInterpolator::Impl::ChainAlongLine(int first, int farthest) {
  const auto a = static_cast<std::size_t>(first), b = static_cast<std::size_t>(farthest);
  const double ux = xs[b] - xs[a], uy = ys[b] - ys[a];
  std::vector<int> order(points.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  auto along = [&](int i) {
    const auto k = static_cast<std::size_t>(i);
    return ux * (xs[k] - xs[a]) + uy * (ys[k] - ys[a]);
  };
  std::sort(order.begin(), order.end(), [&](int i, int j) { return along(i) < along(j); });
  // A lone point becomes an edge to itself; with boundary empty, OnBoundary would return 0 instead
  // of its elevation.
  if (order.size() == 1) boundary.push_back({order[0], order[0]});
  for (std::size_t i = 1; i < order.size(); ++i) boundary.push_back({order[i - 1], order[i]});
}

double SurfaceInterpolator::Impl::OnBoundary(double px, double py) const {
  double best = std::numeric_limits<double>::infinity();
  double value = 0.0;
  for (const auto& [i, j] : boundary) {
    const auto p = static_cast<std::size_t>(i), q = static_cast<std::size_t>(j);
    const double dx = xs[q] - xs[p], dy = ys[q] - ys[p];
    const double length = dx * dx + dy * dy;
    // The zero-length case is the lone point's edge, where the division would give NaN.
    double t = length > 0.0 ? ((px - xs[p]) * dx + (py - ys[p]) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = xs[p] + t * dx - px, ey = ys[p] + t * dy - py;
    const double distance = ex * ex + ey * ey;
    if (distance < best) {
      best = distance;
      value = points[p].Z + t * (points[q].Z - points[p].Z);
    }
  }
  return value;
}

SurfaceInterpolator::SurfaceInterpolator(const std::vector<SurfacePoint>& points)
    : impl_(std::make_unique<Impl>()) {
  if (points.empty()) throw std::invalid_argument("A surface needs at least one point.");
  impl_->points = MergedPoints(points);
  // The points are sorted by x, so the first and last hold its range; y needs the scan.
  double xMin = impl_->points.front().X, xMax = impl_->points.back().X;
  double yMin = impl_->points.front().Y, yMax = yMin;
  for (const SurfacePoint& p : impl_->points) {
    yMin = std::min(yMin, p.Y);
    yMax = std::max(yMax, p.Y);
  }
  impl_->originX = xMin + (xMax - xMin) / 2;
  impl_->originY = yMin + (yMax - yMin) / 2;
  for (const SurfacePoint& p : impl_->points) {
    impl_->xs.push_back(p.X - impl_->originX);
    impl_->ys.push_back(p.Y - impl_->originY);
  }
  impl_->Triangulate();
}

// Defaulted here because unique_ptr needs the complete Impl to destroy it. A moved-from object
// holds no Impl, so it may only be destroyed or assigned to.
SurfaceInterpolator::~SurfaceInterpolator() = default;
SurfaceInterpolator::SurfaceInterpolator(SurfaceInterpolator&&) noexcept = default;
SurfaceInterpolator& SurfaceInterpolator::operator=(SurfaceInterpolator&&) noexcept = default;

double SurfaceInterpolator::Impl::Evaluate(double x, double y, int& hint) const {
  // The search uses the unshifted coordinates, so a position given exactly as in the input matches
  // without rounding from the shift.
  const SurfacePoint here{x, y, 0.0};
  const auto found = std::lower_bound(points.begin(), points.end(), here, Before);
  if (found != points.end() && SamePlace(*found, here)) return found->Z;

  const double px = x - originX, py = y - originY;
  if (triangulation) {
    int facet = -1;
    const bool inside =
        GDALTriangulationFindFacetDirected(triangulation.get(), hint, px, py, &facet) != 0;
    // The next search must start from an existing facet, so an unusable result sets the hint back
    // to 0.
    hint = facet >= 0 && facet < triangulation->nFacets ? facet : 0;
    double l[3] = {0.0, 0.0, 0.0};
    if (inside && facet >= 0 &&
        GDALTriangulationComputeBarycentricCoordinates(triangulation.get(), facet, px, py, &l[0],
                                                       &l[1], &l[2])) {
      const GDALTriFacet& triangle = triangulation->pasFacets[facet];
      double value = 0.0;
      // The weights sum to one: 0.5, 0.25 and 0.25 on elevations 10, 20 and 40 give 5 + 5 + 10 =
      // 20.
      for (int k = 0; k < 3; ++k)
        value += l[k] * points[static_cast<std::size_t>(triangle.anVertexIdx[k])].Z;
      return value;
    }
  }
  return OnBoundary(px, py);
}

double SurfaceInterpolator::At(double x, double y) const {
  int hint = 0;
  return impl_->Evaluate(x, y, hint);
}

std::vector<double> SurfaceInterpolator::At(const std::vector<TCoord>& points) const {
  std::vector<double> values;
  values.reserve(points.size());
  // The hint is local to the call, so concurrent calls share no changing state.
  int hint = 0;
  for (const TCoord& point : points) values.push_back(impl_->Evaluate(point.X, point.Y, hint));
  return values;
}

int SurfaceInterpolator::PointCount() const {
  return static_cast<int>(impl_->points.size());
}

// Also false when GDAL failed on points that are not on one line.
bool SurfaceInterpolator::Triangulated() const {
  return impl_->triangulation != nullptr;
}

}  // namespace stratovel
