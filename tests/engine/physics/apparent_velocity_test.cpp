#include "engine/physics/apparent_velocity.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_fixtures.h"
#include "support/synthetic_survey.h"
#include "survey/travel_time_reader.h"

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

// Surveys of the test generator, noise-free: every head wave takes
// t = delay(shot) + delay(receiver) + offset / v, so the slope with a time
// term at both ends gives the refractor's velocity to rounding whatever the
// layers above do. Over dipping interfaces a slope with shot intercepts only
// is pulled away (by 9 % for layer 2 of the dipping case), because which
// receivers record a layer's head wave at a given offset depends on their
// delays.
struct ApparentCase {
  const char* name;
  testing::SyntheticSurveySpec spec;
};

testing::SyntheticSurveySpec ThreeLayers(double dipX, double dip2Y) {
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 9;
  spec.receiversX = spec.receiversY = 21;
  spec.v1 = 0.5;
  spec.v2 = 1.5;
  spec.v3 = 3.5;
  spec.depth0 = 4;
  spec.depth2_0 = 8;
  spec.dipX = dipX;
  spec.dip2Y = dip2Y;
  spec.timeDecimals = 6;
  return spec;
}

testing::SyntheticSurveySpec TwoLayersDipping() {
  testing::SyntheticSurveySpec spec;
  spec.dipX = 0.05;
  spec.dipY = -0.03;
  spec.timeDecimals = 6;
  return spec;
}

class ApparentVelocityOfSurvey : public ::testing::TestWithParam<ApparentCase> {};

TEST_P(ApparentVelocityOfSurvey, IsTheRefractorsVelocity) {
  const testing::SyntheticSurveySpec& spec = GetParam().spec;
  const Survey survey =
      ParseTravelTimeText(testing::SyntheticSurveyText(spec), "/data/synthetic.txt");
  const std::vector<double> v = ApparentLayerVelocities(survey, Settings{});
  ASSERT_EQ(v.size(), spec.v3 > 0 ? 3u : 2u);
  EXPECT_NEAR(v[1] / spec.v2, 1.0, 1e-4);
  if (spec.v3 > 0) {
    EXPECT_NEAR(v[2] / spec.v3, 1.0, 1e-4);
  }
}

void PrintTo(const ApparentCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Surveys, ApparentVelocityOfSurvey,
                         ::testing::Values(ApparentCase{"ThreeLayersFlat", ThreeLayers(0, 0)},
                                           ApparentCase{"ThreeLayersDipping",
                                                        ThreeLayers(0.04, -0.03)},
                                           ApparentCase{"TwoLayersDipping", TwoLayersDipping()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stratovel
