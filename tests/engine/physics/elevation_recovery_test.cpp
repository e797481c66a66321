// Refractor elevations of a run on a synthetic survey laid over known, uneven
// ground: the elevation the model gives at a node (ground minus the solved
// thicknesses) must lie within the thickness tolerance of the recovery
// tests (5 % of the true depth) of the true refractor elevation at every
// node whose thicknesses the data constrain. Three layers, flat interfaces
// at 4 m and 4 + 8 m below the ground; the ground itself is the same
// whether it comes from an elevation file or from the stations' elevations.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/run/inversion_run.h"
#include "output/model_quantities.h"
#include "support/fake_host.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/elevation_file.h"
#include "survey/survey_elevations.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::SyntheticSurveySpec;

// Uneven ground: a slope of 8 % to the east and 5 % to the north with a
// swell of 2 m.
double Ground(double x, double y) {
  return 250 + 0.08 * x - 0.05 * y + 2 * std::sin(x / 25) * std::cos(y / 40);
}

SyntheticSurveySpec ThreeLayers() {
  SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 5;
  spec.receiversX = spec.receiversY = 11;
  spec.v1 = 0.5;
  spec.v2 = 1.5;
  spec.v3 = 3.5;
  spec.depth0 = 4;
  spec.depth2_0 = 8;
  spec.timeDecimals = 6;
  return spec;
}

// The ground sampled every 5 m over the survey and 10 m beyond it, so that
// it is exact at the 10 m nodes.
std::string ElevationFileText() {
  std::string text = "# x y z\n";
  for (int i = -2; i <= 22; ++i)
    for (int j = -2; j <= 22; ++j)
      text += std::to_string(5 * i) + "," + std::to_string(5 * j) + "," +
              std::to_string(Ground(5 * i, 5 * j)) + "\n";
  return text;
}

enum class GroundFrom { ElevationFile, Stations };

void PrintTo(GroundFrom from, std::ostream* os) {
  *os << (from == GroundFrom::ElevationFile ? "from an elevation file" : "from the stations");
}

class ElevationRecovery : public ::testing::TestWithParam<GroundFrom> {};

TEST_P(ElevationRecovery, RefractorElevationsComeBackWithinTheThicknessTolerance) {
  const SyntheticSurveySpec spec = ThreeLayers();
  testing::TempDir dir;
  testing::WriteSyntheticSurvey(spec, dir.File("three.txt"));
  Survey survey = ReadTravelTimeFile(dir.File("three.txt"));
  if (GetParam() == GroundFrom::ElevationFile) {
    AttachElevations(survey, ReadElevationFile(dir.Write("ground.csv", ElevationFileText())));
  } else {
    for (const TCoord& s : survey.SourceXY) survey.SourceZ.push_back(Ground(s.X, s.Y));
    for (const TCoord& r : survey.ReceiverXY) survey.ReceiverZ.push_back(Ground(r.X, r.Y));
  }
  Settings settings;
  settings.GridSpacing = 10;
  settings.LayerEquations = LayerEquationKind::Physical;
  settings.DepthUncertainty = 5;
  testing::FakeHost host;
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  ASSERT_EQ(model.IterationNo, 6);

  std::vector<ModelQuantity> z;
  std::optional<ModelQuantity> elevation;
  for (const ModelQuantity& quantity : ModelQuantities(model)) {
    if (quantity.Kind == QuantityKind::RefractorElevation) z.push_back(quantity);
    if (quantity.Kind == QuantityKind::SurfaceElevation) elevation = quantity;
  }
  ASSERT_EQ(z.size(), 2u);
  ASSERT_TRUE(elevation);
  int checked = 0;
  double worst = 0.0;
  for (int ix = 0; ix < model.GridNX; ++ix) {
    for (int iy = 0; iy < model.GridNY; ++iy) {
      const double x = model.XMin + ix * settings.GridSpacing;
      const double y = model.YMin + iy * settings.GridSpacing;
      // The ground comes through exactly where stations or file points lie.
      if (x <= 100 && y <= 100) {
        EXPECT_NEAR(QuantityValue(model, *elevation, ix, iy).value(), Ground(x, y), 1e-6)
            << x << ", " << y;
      }
      double depth = 0.0;
      for (int k = 0; k < 2; ++k) {
        depth += k == 0 ? testing::TrueDepth(spec, x, y) : testing::TrueSecondThickness(spec, x, y);
        const std::optional<double> value = QuantityValue(model, z[k], ix, iy);
        if (!value || !QuantityConstrained(model, z[k], ix, iy)) continue;
        const double error = std::fabs(*value - (Ground(x, y) - depth));
        worst = std::max(worst, error / depth);
        EXPECT_LE(error, 0.05 * depth) << "z" << k << " at " << x << ", " << y;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 2 * 121);  // both refractors under every receiver node
  std::printf("largest refractor elevation error: %.2f %% of the depth\n", 100 * worst);
}

INSTANTIATE_TEST_SUITE_P(Grounds, ElevationRecovery,
                         ::testing::Values(GroundFrom::ElevationFile, GroundFrom::Stations),
                         [](const auto& info) {
                           return info.param == GroundFrom::ElevationFile
                                      ? std::string("FromElevationFile")
                                      : std::string("FromStations");
                         });

// Without elevations the model has no ground and no elevation quantities.
TEST(ElevationRecovery, NoElevationsNoGround) {
  SyntheticSurveySpec spec = ThreeLayers();
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 3;
  testing::TempDir dir;
  testing::WriteSyntheticSurvey(spec, dir.File("small.txt"));
  Settings settings;
  settings.GridSpacing = 50;
  settings.IterationCount = 1;
  testing::FakeHost host;
  Model model;
  RunInversion(ReadTravelTimeFile(dir.File("small.txt")), settings, {}, host, model,
               [](const Model&) { return true; });
  EXPECT_EQ(model.SurfaceElevation.Layers(), 0);
  for (const ModelQuantity& quantity : ModelQuantities(model))
    EXPECT_TRUE(quantity.Kind != QuantityKind::SurfaceElevation &&
                quantity.Kind != QuantityKind::RefractorElevation &&
                quantity.Kind != QuantityKind::RefractorElevationStd)
        << quantity.Name;
}

}  // namespace
}  // namespace stratovel
