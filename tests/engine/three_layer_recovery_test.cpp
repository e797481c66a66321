// Recovery of three-layer models with the physical layer equations, from
// travel times made by the test generator with the same head-wave equations:
// velocities 0.5, 1.5, 3.5 km/s. The runs keep the default grid of one cell
// per geophone spacing and the default six iterations; the thickness prior is
// left wide (DepthUncertainty 5 grid units) so that the data, not the prior,
// decide the thicknesses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/delay_time_problem.h"
#include "engine/inversion_run.h"
#include "support/fake_host.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::SyntheticSurveySpec;

struct RecoveryCase {
  const char* name;
  SyntheticSurveySpec spec;
  double spacing;
  // Relative errors allowed for the given share of the values (1: all of
  // them): velocities over the cells their rays cross, thicknesses at the
  // nodes that hold one.
  double share;
  double velocityTolerance;
  double thicknessTolerance;
};

// Relative errors per quantity: velocities of layers 2 and 3, thicknesses of
// layers 1 and 2.
struct Errors {
  std::vector<double> velocity[2];
  std::vector<double> thickness[2];
};

// The error that `share` of the values do not exceed.
double Quantile(std::vector<double> errors, double share) {
  if (errors.empty()) return 0.0;
  std::sort(errors.begin(), errors.end());
  const auto k =
      static_cast<std::size_t>(std::ceil(share * static_cast<double>(errors.size()))) - 1;
  return errors[std::min(k, errors.size() - 1)];
}

SyntheticSurveySpec ThreeLayers(int sources, int receivers, double noise) {
  SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = sources;
  spec.receiversX = spec.receiversY = receivers;
  spec.v1 = 0.5;
  spec.v2 = 1.5;
  spec.v3 = 3.5;
  spec.depth0 = 4;
  spec.depth2_0 = 8;
  spec.timeNoise = noise;
  spec.timeDecimals = 6;
  return spec;
}

SyntheticSurveySpec Dipping(SyntheticSurveySpec spec) {
  spec.dipX = 0.04;    // layer 1: 4 m in the west to 8 m in the east
  spec.dip2Y = -0.03;  // layer 2: 8 m in the south to 5 m in the north
  return spec;
}

Errors RunAndMeasure(const RecoveryCase& c, const std::string& path) {
  testing::WriteSyntheticSurvey(c.spec, path);
  const Survey survey = ReadTravelTimeFile(path);
  Settings settings;
  settings.GridSpacing = c.spacing;
  settings.LayerEquations = LayerEquationKind::Physical;
  settings.DepthUncertainty = 5;
  testing::FakeHost host;
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  EXPECT_EQ(model.IterationNo, 6);

  const DelayTimeProblem problem(survey, settings);
  const UnknownLayout& layout = problem.Layout();
  Errors errors;
  const double velocity[2] = {c.spec.v2, c.spec.v3};
  for (int j = 0; j < 2; ++j)
    for (int cell = 0; cell < layout.Cells(); ++cell) {
      const auto k = static_cast<std::size_t>(layout.CellSlowness(j, cell));
      if (model.EquationsPerUnknown[k] == 0) continue;  // no ray of this layer crosses it
      const int ix = cell % model.GridNX, iy = cell / model.GridNX;
      const double error = std::fabs(model.Velocity.At(j + 1, ix, iy) / velocity[j] - 1);
      errors.velocity[j].push_back(error);
    }
  for (int j = 0; j < 2; ++j)
    for (int ix = 0; ix < model.GridNX; ++ix)
      for (int iy = 0; iy < model.GridNY; ++iy) {
        const double depth = model.Depth.At(j, ix, iy);
        if (depth == -1.0) continue;
        const double x = model.XMin + ix * c.spacing, y = model.YMin + iy * c.spacing;
        const double truth =
            j == 0 ? testing::TrueDepth(c.spec, x, y) : testing::TrueSecondThickness(c.spec, x, y);
        const double error = std::fabs(depth * c.spacing / truth - 1);
        errors.thickness[j].push_back(error);
      }
  return errors;
}

class ThreeLayerRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(ThreeLayerRecovery, VelocitiesAndThicknessesComeBack) {
  const RecoveryCase& c = GetParam();
  testing::TempDir dir;
  const Errors e = RunAndMeasure(c, dir.File("three.txt"));
  for (int j = 0; j < 2; ++j) {
    EXPECT_FALSE(e.velocity[j].empty());
    EXPECT_FALSE(e.thickness[j].empty());
    EXPECT_LE(Quantile(e.velocity[j], c.share), c.velocityTolerance) << "velocity, layer " << j + 2;
    EXPECT_LE(Quantile(e.thickness[j], c.share), c.thicknessTolerance)
        << "thickness, layer " << j + 1;
  }
  std::printf(
      "%s, errors (%.0f %% / all): v2 %.1f / %.1f %%, v3 %.1f / %.1f %%, h1 %.1f / %.1f %%,"
      " h2 %.1f / %.1f %%\n",
      c.name, 100 * c.share, 100 * Quantile(e.velocity[0], c.share),
      100 * Quantile(e.velocity[0], 1), 100 * Quantile(e.velocity[1], c.share),
      100 * Quantile(e.velocity[1], 1), 100 * Quantile(e.thickness[0], c.share),
      100 * Quantile(e.thickness[0], 1), 100 * Quantile(e.thickness[1], c.share),
      100 * Quantile(e.thickness[1], 1));
}

// 100 m x 100 m. Flat: 5 x 5 shots, geophones every 10 m, cells of 10 m;
// every value comes back. Dipping: 9 x 9 shots, geophones every 5 m, cells of
// 5 m; in the north-east, where layer 2 thins to 5 m under 8 m of layer 1,
// it carries the first arrival over a few metres of offset only, and there
// its velocity (up to 14 % off) and the thicknesses of a few nodes are
// poorly resolved: the bounds hold for half of the values there, and 90 % lie
// within 10 %. Noise 0.05 ms.
void PrintTo(const RecoveryCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Surveys, ThreeLayerRecovery,
    ::testing::Values(
        RecoveryCase{"FlatNoiseFree", ThreeLayers(5, 11, 0), 10, 1.0, 0.03, 0.05},
        RecoveryCase{"FlatNoisy", ThreeLayers(5, 11, 0.05), 10, 1.0, 0.03, 0.05},
        RecoveryCase{"DippingNoiseFree", Dipping(ThreeLayers(9, 21, 0)), 5, 0.5, 0.03, 0.05},
        RecoveryCase{"DippingNoisy", Dipping(ThreeLayers(9, 21, 0.05)), 5, 0.5, 0.03, 0.05},
        RecoveryCase{"DippingNoisyMost", Dipping(ThreeLayers(9, 21, 0.05)), 5, 0.9, 0.1, 0.1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stratovel
