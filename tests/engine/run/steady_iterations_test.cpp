// The damped step and the stop on a small model change, with a stand-in
// solver script that hands the run a chosen solution in each iteration.
//
// The survey: one shot at x = 0, direct waves at 5 and 10 m (v0 = 0.5
// km/s), head waves at 20 and 30 m from a refractor of 2 km/s under 4 m
// everywhere: t = x/2 + 2·4·sqrt(1/0.25 - 1/4) = x/2 + 15.4919 ms. At 10 m
// cells the grid is 4 x 1 cells and the unknowns are: thickness under the
// shot (0), under the four receivers (1..4), the slowness of layer 2 in the
// four cells (5..8), thicknesses in grid units (4 m = 0.4).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run/inversion_run.h"
#include "support/fake_host.h"
#include "support/scoped_cwd.h"
#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;

const char* kLine =
    "0 0 0 0\n"
    "5 0 10 1\n"
    "10 0 20 1\n"
    "20 0 25.491933 2\n"
    "30 0 30.491933 2\n";

constexpr int kThicknesses = 5, kUnknowns = 9;

// Every iteration's solution: all thicknesses the iteration's value (grid
// units), every slowness 0.5; the misfit 0.1.
std::string ScriptGiving(const std::vector<double>& thicknessPerIteration) {
  std::ostringstream script;
  script.precision(17);
  script << "#!/bin/sh\nn=$(cat n.txt 2>/dev/null || echo 0); n=$((n+1)); echo $n > n.txt\n"
         << ": > VectX.csv; : > VectX_std.csv\ncase $n in\n";
  for (std::size_t k = 0; k < thicknessPerIteration.size(); ++k) {
    script << (k + 1 == thicknessPerIteration.size() ? "*" : std::to_string(k + 1))
           << ") h=" << thicknessPerIteration[k] << ";;\n";
  }
  script << "esac\nfor k in 1 2 3 4 5; do echo $h >> VectX.csv; done\n"
         << "for k in 1 2 3 4; do echo 0.5 >> VectX.csv; done\n"
         << "for k in 1 2 3 4 5 6 7 8 9; do echo $k 0.01 >> VectX_std.csv; done\n"
         << "echo 0.1 > rms.csv\n";
  return script.str();
}

Model RunLine(const std::vector<double>& thicknesses, const Settings& base) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.Path());
  dir.Write("ComputeSVD.m", ScriptGiving(thicknesses));
  fs::permissions(dir.File("ComputeSVD.m"), fs::perms::owner_all);
  const Survey survey = ReadTravelTimeFile(dir.Write("line.csv", kLine));
  Settings settings = base;
  settings.UseOctaveScript = true;
  settings.GridSpacing = 10;
  testing::FakeHost host;
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  return model;
}

struct DampingCase {
  const char* name;
  bool damped;
  std::vector<double> solved;  // the script's thickness in iterations 1, 2
  int halvings;                // of the second step
  double kept;                 // the second iteration's thickness (grid units)
};

class DampedStep : public ::testing::TestWithParam<DampingCase> {};

TEST_P(DampedStep, HalvesTheStepWhileTheTabulatedMisfitGrows) {
  const DampingCase& c = GetParam();
  Settings settings;
  settings.IterationCount = 2;
  settings.DampedStep = c.damped;
  const Model model = RunLine(c.solved, settings);
  ASSERT_EQ(model.MisfitHistory.size(), 2u);
  EXPECT_EQ(model.MisfitHistory[1].StepHalvings, c.halvings);
  for (int p = 0; p < kThicknesses; ++p) EXPECT_NEAR(model.Solution[p], c.kept, 1e-12) << p;
  for (int p = kThicknesses; p < kUnknowns; ++p) EXPECT_NEAR(model.Solution[p], 0.5, 1e-12);
  // The table holds the kept step.
  EXPECT_NEAR(model.Depth.At(0, 3, 0), c.kept, 1e-12);
  if (c.halvings == 0) {
    EXPECT_EQ(model.RmsHistory[1], 1.0);  // the script's 0.1, in ms
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DampedStep,
                         ::testing::Values(
                             // Off: the step is taken whole, however much worse it fits.
                             DampingCase{"Off", false, {0.4, 0.8}, 0, 0.8},
                             // A step that fits better is taken whole.
                             DampingCase{"BetterStep", true, {0.8, 0.4}, 0, 0.4},
                             // 0.3 is 1 m too thin, 0.6 2 m too thick: half the step (0.45, 0.5 m
                             // too thick) fits better than 0.3 does.
                             DampingCase{"HalfStepFitsBetter", true, {0.3, 0.6}, 1, 0.45},
                             // From the exact 0.4 every step fits worse: halved five times, to
                             // 0.4 + 0.4/32.
                             DampingCase{"EveryStepWorse", true, {0.4, 0.8}, 5, 0.4125}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelChangeTolerance, EndsTheRunOnceTheModelStopsChanging) {
  Settings settings;
  settings.IterationCount = 6;
  settings.ModelChangeTolerance = 0.01;
  // 0.3 -> 0.4 changes the thicknesses by 33 %, 0.4 -> 0.402 by 0.5 %.
  const Model model = RunLine({0.3, 0.4, 0.402}, settings);
  ASSERT_EQ(model.IterationNo, 3);
  EXPECT_NEAR(model.MisfitHistory[1].ThicknessChange, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(model.MisfitHistory[2].ThicknessChange, 0.005, 1e-12);
  EXPECT_EQ(model.MisfitHistory[2].SlownessChange, 0.0);
  // Without a tolerance every iteration runs.
  settings.ModelChangeTolerance = 0;
  EXPECT_EQ(RunLine({0.3, 0.4, 0.402}, settings).IterationNo, 6);
}

}  // namespace
}  // namespace stratovel
