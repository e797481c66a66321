// Coverage of a run on the model grid and the constrained flag, from a survey
// small enough to trace every ray by hand.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/engine_fixtures.h"
#include "engine/physics/delay_time_problem.h"
#include "output/model_quantities.h"
#include "output/percentile_range.h"
#include "support/fake_host.h"
#include "support/filled_model.h"

namespace stratovel {
namespace {

using testing::ArrivalInput;
using testing::FakeHost;
using testing::MakeSurvey;

constexpr double kTolerance = 1e-12;

// Spacing 10. Sources S0 (0, 5) and S1 (5, 0); receivers R1 (25, 5) and
// R2 (5, 15). The bounding box 0..25 x 0..15 gives a grid of 3 x 3 cells
// from (0, 0) (x: Round(2.5) - 0 + 1, ties to even; y: Round(1.5) + 1).
// Each pair has a direct wave (no ray) and a refraction from layer 2:
//   S0 -> R1 runs along y = 5 through cells (0,0), (1,0), (2,0) with path
//            lengths 10, 10 and 5;
//   S1 -> R2 runs along x = 5 through cells (0,0), (0,1) with 10 and 5.
// So rays1 is 2, 1, 1, 1 in (0,0), (1,0), (2,0), (0,1) and 0 in the other
// five cells; ray_length1 is 20, 10, 5, 5 there. Each refraction puts a
// delay term on its source and its receiver: S0 and S1 stand in cell
// (0,0), R1 in (2,0), R2 in (0,1), so delay_eq0 is 2, 1, 1 there and 0
// elsewhere, unless the top layer is not slower than the refractor in a
// cell (then the delay coefficient there is 0).
Survey CrossSurvey() {
  const std::vector<TCoord> sources = {{0, 5}, {5, 0}};
  const TCoord r1{25, 5}, r2{5, 15};
  return MakeSurvey(sources, {ArrivalInput{0, r1, 50.0, 1.0}, ArrivalInput{1, r2, 30.0, 1.0},
                              ArrivalInput{0, r1, 20.0, 2.0}, ArrivalInput{1, r2, 15.0, 2.0}});
}

struct CoverageRun {
  Settings settings;
  Model model;
};

// One system built with v0 = 0.5 and v1 = 2 everywhere except v0 = topAt
// in cell (2, 0), and its coverage recorded; then the model updated from a
// solution with every slowness 0.5 (v1 = 2) but `rejectedSlowness` in cell
// (1, 0) and every thickness 1.
CoverageRun RunOnce(double topAt20, double rejectedSlowness) {
  CoverageRun run;
  run.settings.GridSpacing = 10;
  const Survey survey = CrossSurvey();
  DelayTimeProblem problem(survey, run.settings);
  FakeHost host;
  problem.TraceRays(run.settings, {}, host);
  Model& model = run.model;
  problem.PrepareModel(survey, run.settings, 0, model);
  for (int ix = 0; ix < 3; ++ix)
    for (int iy = 0; iy < 3; ++iy) {
      model.Velocity.At(0, ix, iy) = 0.5;
      model.Velocity.At(1, ix, iy) = 2.0;
    }
  model.Velocity.At(0, 2, 0) = topAt20;
  SparseSystem system;
  problem.BuildSystem(model, system);
  problem.RecordCoverage(system, model);

  const UnknownLayout& layout = problem.Layout();
  for (int k = 0; k < layout.UnknownCount(); ++k)
    model.Solution[static_cast<std::size_t>(k)] = k < layout.ThicknessCount() ? 1.0 : 0.5;
  model.Solution[static_cast<std::size_t>(layout.CellSlowness(0, 1))] = rejectedSlowness;
  problem.UpdateModel(run.settings, model);
  model.IterationNo = 1;
  return run;
}

ModelQuantity Named(const Model& model, const std::string& name) {
  for (const ModelQuantity& quantity : ModelQuantities(model))
    if (quantity.Name == name) return quantity;
  ADD_FAILURE() << "no quantity " << name;
  return {};
}

using Grid = std::vector<std::vector<double>>;  // [iy][ix], north row last

void ExpectGrid(const Model& model, const std::string& name, const Grid& expected) {
  const ModelQuantity quantity = Named(model, name);
  for (int iy = 0; iy < 3; ++iy)
    for (int ix = 0; ix < 3; ++ix) {
      const std::optional<double> value = QuantityValue(model, quantity, ix, iy);
      ASSERT_TRUE(value) << name << " at " << ix << ", " << iy;
      EXPECT_NEAR(*value, expected[static_cast<std::size_t>(iy)][static_cast<std::size_t>(ix)],
                  kTolerance)
          << name << " at " << ix << ", " << iy;
    }
}

TEST(Coverage, RaysAndDelayEquationsAreZeroExactlyWhereNoRayPasses) {
  const Model model = RunOnce(0.5, 0.5).model;
  ExpectGrid(model, "rays1", {{2, 1, 1}, {1, 0, 0}, {0, 0, 0}});
  ExpectGrid(model, "ray_length1", {{20, 10, 5}, {5, 0, 0}, {0, 0, 0}});
  ExpectGrid(model, "delay_eq0", {{2, 0, 1}, {1, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(Named(model, "rays1").Placement, QuantityPlacement::Cell);
  EXPECT_EQ(Named(model, "ray_length1").Placement, QuantityPlacement::Cell);
  EXPECT_EQ(Named(model, "delay_eq0").Placement, QuantityPlacement::Node);
}

// A top layer as fast as the refractor at R1 leaves its thickness to the
// prior: the equation still holds the term, but with coefficient 0.
TEST(Coverage, HiddenLayerLeavesTheThicknessUnconstrained) {
  const Model model = RunOnce(3.0, 0.5).model;
  ExpectGrid(model, "delay_eq0", {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}});
  const ModelQuantity d0 = Named(model, "d0");
  ASSERT_TRUE(QuantityValue(model, d0, 2, 0));  // a value, but the prior's
  EXPECT_FALSE(QuantityConstrained(model, d0, 2, 0));
  EXPECT_FALSE(QuantityConstrained(model, Named(model, "std_d0"), 2, 0));
  EXPECT_TRUE(QuantityConstrained(model, d0, 0, 1));
  EXPECT_EQ(QuantityValue(model, Named(model, "constrained_d0"), 2, 0), std::optional(0.0));
  EXPECT_EQ(QuantityValue(model, Named(model, "constrained_d0"), 0, 0), std::optional(1.0));
  // no source or receiver, no thickness: no flag either
  EXPECT_EQ(QuantityValue(model, Named(model, "constrained_d0"), 1, 1), std::nullopt);
}

// Cell (1, 0) is crossed by a ray, but its solved velocity 10 lies above
// MaxVelocity 6: the update puts the prior 2 with deviation 100 there.
TEST(Coverage, RejectedAndUncrossedVelocitiesAreUnconstrained) {
  const CoverageRun run = RunOnce(0.5, 0.1);
  const Model& model = run.model;
  ASSERT_EQ(model.Velocity.At(1, 1, 0), run.settings.VelocityPrior);
  ASSERT_EQ(model.VelocityStd.At(1, 1, 0), Settings::RejectedVelocityStd);
  // 1 = constrained: crossed and kept; (1, 0) rejected; the rest uncrossed.
  ExpectGrid(model, "constrained_v1", {{1, 0, 1}, {1, 0, 0}, {0, 0, 0}});
  for (const char* name : {"v1", "std_v1"}) {
    const ModelQuantity quantity = Named(model, name);
    EXPECT_TRUE(QuantityConstrained(model, quantity, 0, 0)) << name;
    EXPECT_FALSE(QuantityConstrained(model, quantity, 1, 0)) << name;
    EXPECT_FALSE(QuantityConstrained(model, quantity, 2, 2)) << name;
  }
  // The top layer comes from the direct waves, not from rays.
  EXPECT_TRUE(QuantityConstrained(model, Named(model, "v0"), 2, 2));
}

// The flags tell apart what constrained_v1 lumps together. With the top
// layer at 3 km/s in cell (2, 0), v1 = 2 there is a velocity inversion and
// R1's thickness gets no delay; cell (1, 0) is crossed but its velocity 10
// was rejected; the five cells no ray crosses have no coverage.
TEST(Coverage, FlagsGiveTheReasonOfEveryUnconstrainedValue) {
  const Model model = RunOnce(3.0, 0.1).model;
  // 0 data, 2 outside the velocity bounds, 3 not faster than the layer
  // above, 4 no coverage.
  ExpectGrid(model, "flag_v1", {{0, 2, 3}, {0, 4, 4}, {4, 4, 4}});
  ExpectGrid(model, "constrained_v1", {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
  const ModelQuantity flag = Named(model, "flag_d0");
  EXPECT_EQ(flag.Placement, QuantityPlacement::Node);
  EXPECT_EQ(QuantityValue(model, flag, 0, 0), std::optional(0.0));  // S0, S1
  EXPECT_EQ(QuantityValue(model, flag, 2, 0), std::optional(3.0));  // R1, hidden layer
  EXPECT_EQ(QuantityValue(model, flag, 0, 1), std::optional(0.0));  // R2
  EXPECT_EQ(QuantityValue(model, flag, 1, 1), std::nullopt);        // no station
}

// A model without coverage (built by hand, or before any iteration) has no
// counts and marks nothing unconstrained but a rejected velocity (v1 2 lies
// above v0 1: no velocity inversion).
TEST(Coverage, ModelWithoutCoverageHasNoCounts) {
  Model model = testing::FilledModel(2, 1, 1, {2.0, 0.01, 1.0, 0.1});
  model.Velocity.At(0, 0, 0) = 1.0;
  EXPECT_EQ(QuantityValue(model, Named(model, "rays1"), 0, 0), std::nullopt);
  EXPECT_EQ(QuantityValue(model, Named(model, "delay_eq0"), 0, 0), std::nullopt);
  EXPECT_TRUE(QuantityConstrained(model, Named(model, "v1"), 0, 0));
  EXPECT_TRUE(QuantityConstrained(model, Named(model, "d0"), 0, 0));
  model.VelocityStd.At(1, 0, 0) = Settings::RejectedVelocityStd;
  EXPECT_FALSE(QuantityConstrained(model, Named(model, "v1"), 0, 0));
}

struct PercentileCase {
  const char* name;
  std::vector<double> values;
  double lower, upper;
  std::optional<double> expectedLower, expectedUpper;
};

void PrintTo(const PercentileCase& c, std::ostream* out) {
  *out << c.name;
}

class Percentiles : public ::testing::TestWithParam<PercentileCase> {};

TEST_P(Percentiles, InterpolateBetweenSortedValues) {
  const PercentileCase& c = GetParam();
  const std::optional<ValueInterval> range = PercentileRange(c.values, c.lower, c.upper);
  ASSERT_EQ(range.has_value(), c.expectedLower.has_value());
  if (!range) return;
  EXPECT_NEAR(range->Lower, *c.expectedLower, 1e-12);
  EXPECT_NEAR(range->Upper, *c.expectedUpper, 1e-12);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, Percentiles,
    ::testing::Values(
        // 0..100 in steps of 1 (101 values): percentile p is p itself
        PercentileCase{"Uniform",
                       [] {
                         std::vector<double> v;
                         for (int i = 100; i >= 0; --i) v.push_back(i);
                         return v;
                       }(),
                       2, 98, 2.0, 98.0},
        // 51 values: 2 % lies at position 1, 98 % at 49; the outlier 100 is
        // the 51st and stays out
        PercentileCase{"OutlierOutside",
                       [] {
                         std::vector<double> v(50, 0.0);
                         for (int i = 0; i < 50; ++i) v[static_cast<std::size_t>(i)] = 1 + i / 49.0;
                         v.push_back(100.0);
                         return v;
                       }(),
                       2, 98, 1 + 1 / 49.0, 2.0},
        // four values: 50 % at position 1.5, halfway between 2 and 4
        PercentileCase{"Interpolated", {8, 2, 4, 1}, 50, 50, 3.0, 3.0},
        PercentileCase{"NonFiniteLeftOut", {kNaN, 3, kNaN, 5}, 0, 100, 3.0, 5.0},
        PercentileCase{"PercentsOrderedAndClamped", {1, 2, 3}, 150, -5, 1.0, 3.0},
        PercentileCase{"Single", {7}, 2, 98, 7.0, 7.0},
        PercentileCase{"Empty", {kNaN}, 2, 98, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<PercentileCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace stratovel
