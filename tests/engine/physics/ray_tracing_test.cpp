#include "engine/physics/ray_tracing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace stratovel {
namespace {

constexpr double kTol = 1e-12;

struct RayCase {
  std::string name;
  int nx;
  double su, sv, ru, rv, eps;
  std::vector<double> lengths;  // every array element, in order
  std::vector<double> cells;
  int errors;  // "Chyba" messages expected
};

class TraceRayCellsTest : public ::testing::TestWithParam<RayCase> {};

const double kDiag = std::sqrt(0.5);

void PrintTo(const RayCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rays, TraceRayCellsTest,
    ::testing::Values(
        // Same point: K = 0, one segment of length 0 in the source's cell.
        RayCase{"SamePoint", 5, 1.5, 0.5, 1.5, 0.5, 1e-9, {0.0}, {1}, 0},
        // Crossings at x = 2 and 3.
        RayCase{"Horizontal", 5, 1.5, 0.5, 3.5, 0.5, 1e-9, {0.5, 1, 0.5}, {1, 2, 3}, 0},
        RayCase{"HorizontalReversed", 5, 3.5, 0.5, 1.5, 0.5, 1e-9, {0.5, 1, 0.5}, {3, 2, 1}, 0},
        // A source on the boundary x = 3 going left crosses at itself: a first
        // segment of length 0 whose midpoint (3, 0.5) lies in column 3.
        RayCase{"SourceOnBoundary", 5, 3.0, 0.5, 1.5, 0.5, 1e-9, {0, 1, 0.5}, {3, 2, 1}, 0},
        // Vertical, rows 0..2 of column 1 in a 3-wide grid.
        RayCase{"Vertical", 3, 1.5, 0.5, 1.5, 2.5, 1e-9, {0.5, 1, 0.5}, {1, 4, 7}, 0},
        // Through the corners (1,1) and (2,2): each gives a column and a row
        // crossing at the same point and a zero-length segment between them,
        // whose midpoint is the corner and so lies in the cell above right.
        RayCase{"ThroughCorners",
                3,
                0.5,
                0.5,
                2.5,
                2.5,
                1e-9,
                {kDiag, 0, 2 * kDiag, 0, kDiag},
                {0, 4, 4, 8, 8},
                0},
        // NumericZero = 0.5: counted vertical, K = 0 + 3 + 1 = 4 but only the
        // rows y = 1, 2, 3 are crossed at x = 2.2; the last segment runs from
        // (2.2, 3) to (1.9, 3.5), sqrt(0.09 + 0.25); the fifth element stays 0.
        RayCase{"LargeNumericZero",
                4,
                2.2,
                0.5,
                1.9,
                3.5,
                0.5,
                {0.5, 1, 1, std::sqrt(0.34), 0},
                {2, 6, 10, 14, 0},
                1}),
    [](const auto& info) { return info.param.name; });

TEST_P(TraceRayCellsTest, GivesTheSegmentsInOrder) {
  const RayCase& c = GetParam();
  testing::FakeHost host;
  std::vector<TCtverCoord> segments(9, TCtverCoord{7, 7, 7, 7});  // replaced, not appended to
  TraceRayCells(c.nx, c.su, c.sv, c.ru, c.rv, c.eps, host, segments);
  ASSERT_EQ(segments.size(), c.lengths.size());
  for (std::size_t k = 0; k < segments.size(); ++k) {
    EXPECT_NEAR(segments[k].Length, c.lengths[k], kTol) << "segment " << k;
    EXPECT_EQ(segments[k].Cell, c.cells[k]) << "segment " << k;
  }
  EXPECT_EQ(segments.front().X, c.su);  // the first segment carries the source point
  EXPECT_EQ(segments.front().Y, c.sv);
  ASSERT_EQ(host.errors.size(), static_cast<std::size_t>(c.errors));
  if (c.errors > 0) {
    EXPECT_EQ(host.errors[0], "Chyba: PocetSpoctenych <> PocBun.");
  }
}

TEST(TraceRayCellsPointsTest, LaterSegmentsCarryTheirEndPoints) {
  testing::FakeHost host;
  std::vector<TCtverCoord> s;
  TraceRayCells(5, 1.5, 0.5, 3.5, 0.5, 1e-9, host, s);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].X, 1.5);  // source
  EXPECT_EQ(s[1].X, 3.0);  // end of the segment from x = 2 to x = 3
  EXPECT_EQ(s[2].X, 3.5);  // receiver
}

// Slope 0.0011 <= NumericZero 0.01: the row y = 1 is crossed at the source's
// x = 0.5, so the first segment is the vertical step (0.5, 0.998)-(0.5, 1).
// Column crossings at y = 0.99745 + 0.0011 n: 0.99855, 0.99965, 1.00075.
TEST(TraceRayCellsPointsTest, NearFlatLinePlacesRowCrossingAtSourceX) {
  testing::FakeHost host;
  std::vector<TCtverCoord> s;
  TraceRayCells(4, 0.5, 0.998, 3.5, 1.0013, 0.01, host, s);
  ASSERT_EQ(s.size(), 5u);
  const double expected[] = {0.002, std::hypot(0.5, 0.00145), std::hypot(1, 0.0011),
                             std::hypot(1, 0.0011), std::hypot(0.5, 0.00055)};
  const double cells[] = {0, 0, 1, 6, 7};
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(s[k].Length, expected[k], 1e-9) << k;
    EXPECT_EQ(s[k].Cell, cells[k]) << k;
  }
  EXPECT_TRUE(host.errors.empty());
}

// The ray (5, 20) -> (27, 6) passes the corner (16, 13): the crossings come out
// as (15.999999999999996, 13) and (16, 12.999999999999998), and the segment
// between them is a few ulps long.
TEST(TraceRayCellsPointsTest, CornerPassGivesATinySegment) {
  testing::FakeHost host;
  std::vector<TCtverCoord> s;
  TraceRayCells(30, 5, 20, 27, 6, 1e-9, host, s);
  int tiny = 0;
  for (const TCtverCoord& seg : s) tiny += seg.Length > 0 && seg.Length <= 1e-9;
  EXPECT_GE(tiny, 1);
}

// Lines that are neither near-vertical nor near-flat: the lengths add up to
// the source-receiver distance and no cell holds two non-zero segments.
TEST(TraceRayCellsPointsTest, LengthsSumToDistanceAndCellsAreDistinct) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(0.0, 20.0);
  testing::FakeHost host;
  std::vector<TCtverCoord> s;
  for (int trial = 0; trial < 500; ++trial) {
    const double su = coordinate(random), sv = coordinate(random);
    const double ru = coordinate(random), rv = coordinate(random);
    if (std::fabs(su - ru) < 1e-3 || std::fabs(sv - rv) < 1e-3) continue;
    TraceRayCells(21, su, sv, ru, rv, 1e-9, host, s);
    double total = 0.0;
    std::set<double> cells;
    for (const TCtverCoord& seg : s) {
      total += seg.Length;
      if (seg.Length > 1e-9) {
        EXPECT_TRUE(cells.insert(seg.Cell).second) << trial;
      }
    }
    EXPECT_NEAR(total, std::hypot(su - ru, sv - rv), 1e-9) << trial;
  }
  EXPECT_TRUE(host.errors.empty());
}

}  // namespace
}  // namespace stratovel
