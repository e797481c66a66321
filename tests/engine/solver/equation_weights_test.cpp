#include "engine/solver/equation_weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/solver/bayesian_solver.h"

namespace stratovel {
namespace {

// One unknown, one equation 2·m = 3 of the given deviation.
SparseSystem OneEquation(double deviation) {
  SparseSystem system;
  system.UnknownCount = 1;
  system.EquationCount = 1;
  system.RowStart = {0, 1};
  system.Column = {0};
  system.Value = {2.0};
  system.Data = {3.0};
  system.Deviation = {deviation};
  return system;
}

struct ScaleCase {
  const char* name;
  double deviation;
  double scale;  // with TimeUncertainty 0.1 (weight 100) and SvdTolerance 0.001
};

const ScaleCase kScales[] = {
    {"HalfTheCommonDeviationDoubles", 0.05, 2.0},
    {"TwiceHalves", 0.2, 0.5},
    // 0.01² = 1e-4 is below the tolerance: it counts as 1e-3, weight 1000.
    {"BelowTheToleranceCountsAsIt", 0.01, std::sqrt(10.0)},
};

class EquationScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(EquationScale, ScalesTheRowToTheCommonDeviation) {
  const ScaleCase& c = GetParam();
  const auto scales = EquationScales(OneEquation(c.deviation), Settings{});
  ASSERT_TRUE(scales);
  EXPECT_NEAR((*scales)[0], c.scale, 1e-12);
  const SparseSystem scaled = ScaledSystem(OneEquation(c.deviation), *scales);
  EXPECT_NEAR(scaled.Value[0], 2 * c.scale, 1e-12);
  EXPECT_NEAR(scaled.Data[0], 3 * c.scale, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, EquationScale, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EquationScales, CommonDeviationsNeedNoScalingAndBadOnesAreRefused) {
  EXPECT_FALSE(EquationScales(OneEquation(0.0), Settings{}));
  SparseSystem none = OneEquation(0.0);
  none.Deviation.clear();
  EXPECT_FALSE(EquationScales(none, Settings{}));
  EXPECT_THROW(EquationScales(OneEquation(-1.0), Settings{}), ArithmeticError);
  EXPECT_THROW(EquationScales(OneEquation(NAN), Settings{}), ArithmeticError);
}

// Two equations on one unknown, m = 1 and m = 2, deviations 0.05 and 0.2
// (weights 400 and 25) and a prior m = 0 of weight 1 / 1000² (nearly none):
// the weighted mean is (400·1 + 25·2) / 425 = 1.0588..., while equal weights
// would give 1.5. The misfit is that of the equations as given, unweighted:
// sqrt(((m − 1)² + (m − 2)²) / 2).
TEST(EquationScales, TheSolverStepWeighsEachEquationByItsDeviation) {
  SparseSystem system;
  system.UnknownCount = 1;
  system.ThicknessCount = 1;
  system.EquationCount = 2;
  system.RowStart = {0, 1, 2};
  system.Column = {0, 0};
  system.Value = {1.0, 1.0};
  system.Data = {1.0, 2.0};
  system.Deviation = {0.05, 0.2};
  Settings settings;
  settings.DepthPrior = 0;
  settings.DepthUncertainty = 1000;
  std::vector<double> solution, deviation;
  const SolverStepResult step = SolveBayesianStep(system, settings, 0, solution, deviation);
  const double expected = 450.0 / 425.0;
  EXPECT_NEAR(solution[0], expected, 1e-5);
  EXPECT_NEAR(step.Rms, std::sqrt((std::pow(expected - 1, 2) + std::pow(expected - 2, 2)) / 2),
              1e-5);
  EXPECT_NEAR(deviation[0], 1 / std::sqrt(425.0), 1e-6);

  // The second equation as a-priori information: the same solution, but the
  // misfit of the first equation alone.
  system.PriorEquationCount = 1;
  const SolverStepResult prior = SolveBayesianStep(system, settings, 0, solution, deviation);
  EXPECT_NEAR(solution[0], expected, 1e-5);
  EXPECT_NEAR(prior.Rms, expected - 1, 1e-5);
}

}  // namespace
}  // namespace stratovel
