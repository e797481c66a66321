#include "engine/apparent_velocity.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixtures.h"

namespace stratovel {
namespace {

using testing::ArrivalInput;
using testing::MakeSurvey;

// One shot at (0, 0) and receivers along x. Layer 2 arrives at
// t = 10 + x / 1.5, layer 3 at t = 20 + x / 3.5 (exact lines, so the slope
// gives the velocity to rounding); layer 4 has only two picks and takes the
// prior; a fractional layer number counts for no layer.
TEST(ApparentLayerVelocities, SlopeOfEachLayersPicks) {
  std::vector<ArrivalInput> arrivals;
  for (double x : {2.0, 4.0}) arrivals.push_back({0, {x, 0}, x / 0.5, 1.0});
  for (double x : {10.0, 15.0, 20.0, 25.0}) arrivals.push_back({0, {x, 0}, 10 + x / 1.5, 2.0});
  for (double x : {30.0, 40.0, 50.0}) arrivals.push_back({0, {x, 0}, 20 + x / 3.5, 3.0});
  for (double x : {60.0, 70.0}) arrivals.push_back({0, {x, 0}, 30 + x / 5.0, 4.0});
  arrivals.push_back({0, {80.0, 0}, 1.0, 3.5});  // would spoil layer 3's line
  Settings settings;
  const std::vector<double> v = ApparentLayerVelocities(MakeSurvey({{0, 0}}, arrivals), settings);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[1], 1.5, 1e-12);
  EXPECT_NEAR(v[2], 3.5, 1e-12);
  EXPECT_EQ(v[3], settings.VelocityPrior);
}

TEST(ApparentLayerVelocities, SlopeOutsideTheVelocityRangeTakesThePrior) {
  // Layer 2 at 10 km/s, above MaxVelocity 6; all picks at one offset give no slope.
  std::vector<ArrivalInput> arrivals = {{0, {10, 0}, 1.0, 2.0}, {0, {20, 0}, 2.0, 2.0},
                                        {0, {30, 0}, 3.0, 2.0}, {0, {5, 5}, 9.0, 3.0},
                                        {0, {5, -5}, 9.5, 3.0}, {0, {-5, 5}, 9.2, 3.0}};
  Settings settings;
  const std::vector<double> v = ApparentLayerVelocities(MakeSurvey({{0, 0}}, arrivals), settings);
  EXPECT_EQ(v[1], settings.VelocityPrior);
  EXPECT_EQ(v[2], settings.VelocityPrior);
}

}  // namespace
}  // namespace stratovel
