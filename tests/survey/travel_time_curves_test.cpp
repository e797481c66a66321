#include "survey/travel_time_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "survey/profile_axis.h"

namespace stratovel {
namespace {

std::vector<double> Positions(const TravelTimeCurve& curve) {
  std::vector<double> positions;
  for (const CurvePoint& point : curve.Points) positions.push_back(point.Position);
  return positions;
}

// The header's example: a shot at x = 10 with receivers at 4, 8, 10, 12 and
// 20 (given out of order) gives side -1: 4, 8, 10 and side +1: 10, 12, 20;
// a second shot at x = 0 has only a side +1.
TEST(TravelTimeCurves, SplitsEachShotIntoItsTwoSidesByPosition) {
  const ProfileAxis alongX{};
  std::vector<CurvePick> picks;
  std::size_t record = 0;
  for (double x : {12.0, 4.0, 20.0, 10.0, 8.0})
    picks.push_back({3, {10.0, 0.0}, {x, 0.0}, std::abs(x - 10.0), 1, record++});
  for (double x : {4.0, 8.0}) picks.push_back({0, {0.0, 0.0}, {x, 0.0}, x, 2, record++});
  const std::vector<TravelTimeCurve> curves = TravelTimeCurves(picks, alongX);
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(curves[0].Shot, 3);
  EXPECT_EQ(curves[0].Side, -1);
  EXPECT_EQ(Positions(curves[0]), (std::vector<double>{4, 8, 10}));
  EXPECT_EQ(curves[1].Side, 1);
  EXPECT_EQ(Positions(curves[1]), (std::vector<double>{10, 12, 20}));
  EXPECT_EQ(curves[1].Points[2].Record, 2u);  // x = 20 was the third pick
  EXPECT_EQ(curves[1].Points[2].Time, 10.0);
  EXPECT_EQ(curves[2].Shot, 0);
  EXPECT_EQ(curves[2].Side, 1);
  EXPECT_EQ(curves[2].ShotPosition, 0.0);
  EXPECT_EQ(Positions(curves[2]), (std::vector<double>{4, 8}));
  EXPECT_EQ(curves[2].Points[0].Layer, 2);
}

// A line at 45° measures positions along itself: (1, 1) lies sqrt(2) from
// the origin, and the direction points to +x whichever way the points run.
TEST(TravelTimeCurves, PrincipalAxisMeasuresAlongADiagonalLine) {
  const std::optional<ProfileAxis> axis = PrincipalAxis({{3, 3}, {1, 1}, {2, 2}});
  ASSERT_TRUE(axis);
  EXPECT_NEAR(axis->UX, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(axis->UY, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(axis->Coordinate({1, 1}), std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(axis->Across({1, 2}), std::sqrt(0.5), 1e-12);
  const std::optional<ProfileAxis> alongY = PrincipalAxis({{0, 5}, {0, -5}});
  ASSERT_TRUE(alongY);
  EXPECT_NEAR(alongY->UY, 1.0, 1e-12);
  EXPECT_FALSE(PrincipalAxis({{1, 1}, {1, 1}}));
  EXPECT_FALSE(PrincipalAxis({}));
}

}  // namespace
}  // namespace stratovel
