#include "survey/surface_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace stratovel {
namespace {

double Plane(double x, double y) {
  return 101.5 + 0.05 * x - 0.02 * y;
}

// Scattered points on a plane, with the four corners of the square so that
// the square is the hull.
std::vector<SurfacePoint> PointsOnPlane(double offsetX, double offsetY) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> where(0.0, 100.0);
  std::vector<SurfacePoint> points;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {0.0, 100.0}, {100.0, 100.0}})
    points.push_back({x + offsetX, y + offsetY, Plane(x, y)});
  for (int i = 0; i < 40; ++i) {
    const double x = where(random), y = where(random);
    points.push_back({x + offsetX, y + offsetY, Plane(x, y)});
  }
  return points;
}

// Linear interpolation on triangles reproduces a plane everywhere inside the
// hull, also at the coordinates of a UTM zone (tolerance: rounding of the
// barycentric weights, about 1e-15 of the elevation times the number of
// operations).
TEST(SurfaceInterpolator, ReproducesAPlaneInsideTheHull) {
  for (const auto& [offsetX, offsetY] : {std::pair{0.0, 0.0}, {500000.0, 5500000.0}}) {
    const SurfaceInterpolator surface(PointsOnPlane(offsetX, offsetY));
    EXPECT_TRUE(surface.Triangulated());
    std::vector<TCoord> grid;
    for (double x = 0; x <= 100; x += 2.5)
      for (double y = 0; y <= 100; y += 2.5) {
        grid.push_back({x + offsetX, y + offsetY});
        EXPECT_NEAR(surface.At(x + offsetX, y + offsetY), Plane(x, y), 1e-9)
            << "at " << x << ", " << y << " + offset " << offsetX;
      }
    // The same, evaluated as one walk through the grid.
    const std::vector<double> walked = surface.At(grid);
    ASSERT_EQ(walked.size(), grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
      EXPECT_NEAR(walked[i], Plane(grid[i].X - offsetX, grid[i].Y - offsetY), 1e-9)
          << "at " << grid[i].X << ", " << grid[i].Y;
  }
}

// At a point of the file the surface is the point's elevation, bit for bit;
// points at the same place are one with the mean elevation.
TEST(SurfaceInterpolator, IsExactAtItsPointsAndMergesCoincidingOnes) {
  const std::vector<SurfacePoint> points = {{0, 0, 0.1},    {10, 0, 3.3},    {0, 10, 7.7},
                                            {10, 10, -2.9}, {4, 6, 1.0 / 3}, {4, 6, 2.0 / 3}};
  const SurfaceInterpolator surface(points);
  EXPECT_EQ(surface.PointCount(), 5);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(surface.At(points[i].X, points[i].Y), points[i].Z);
  EXPECT_EQ(surface.At(4, 6), (1.0 / 3 + 2.0 / 3) / 2);
}

struct OutsideCase {
  const char* name;
  std::vector<SurfacePoint> points;
  double x, y;
  double expected;  // worked out in the comment of the table
};

class SurfaceOutside : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(SurfaceOutside, TakesTheNearestBoundaryValue) {
  const OutsideCase& c = GetParam();
  EXPECT_NEAR(SurfaceInterpolator(c.points).At(c.x, c.y), c.expected, 1e-12);
}

void PrintTo(const OutsideCase& c, std::ostream* os) {
  *os << c.name;
}

// Square (0,0) 0, (10,0) 10, (0,10) 0, (10,10) 10 (z = x):
//  - east of it at (20, 5): nearest boundary point (10, 5), z 10;
//  - south-west at (-3, -4): the corner (0, 0), z 0;
//  - south at (2.5, -7): (2.5, 0) on the edge from z 0 to 10, z 2.5.
// Points on one line (0,0) 0, (10,0) 10, (20,0) 0 (no triangle):
//  - (5, 3) projects to (5, 0), halfway between 0 and 10: 5;
//  - (25, 1) lies beyond the end (20, 0): 0;
//  - (15, -2): halfway between 10 and 0: 5.
// One point: its elevation everywhere.
const std::vector<SurfacePoint> kSquare = {{0, 0, 0}, {10, 0, 10}, {0, 10, 0}, {10, 10, 10}};
const std::vector<SurfacePoint> kLine = {{20, 0, 0}, {0, 0, 0}, {10, 0, 10}};
INSTANTIATE_TEST_SUITE_P(Table, SurfaceOutside,
                         ::testing::Values(OutsideCase{"SquareEast", kSquare, 20, 5, 10},
                                           OutsideCase{"SquareSouthWestCorner", kSquare, -3, -4, 0},
                                           OutsideCase{"SquareSouthEdge", kSquare, 2.5, -7, 2.5},
                                           OutsideCase{"LineBeside", kLine, 5, 3, 5},
                                           OutsideCase{"LineBeyondItsEnd", kLine, 25, 1, 0},
                                           OutsideCase{"LineSecondSegment", kLine, 15, -2, 5},
                                           OutsideCase{
                                               "OnePoint", {{3, 4, 12.5}}, -100, 250, 12.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SurfaceInterpolator, RefusesNoPointsAndValuesThatAreNotFinite) {
  EXPECT_THROW(SurfaceInterpolator({}), std::invalid_argument);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(SurfaceInterpolator({{0, 0, 1}, {1, 0, nan}}), std::invalid_argument);
  EXPECT_THROW(SurfaceInterpolator({{0, std::numeric_limits<double>::infinity(), 1}}),
               std::invalid_argument);
}

}  // namespace
}  // namespace stratovel
