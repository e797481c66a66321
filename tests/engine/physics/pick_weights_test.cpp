// Picks that carry their own uncertainties (Survey::TimeDeviation) weigh by
// them when UsePickUncertainties is on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/delay_time_problem.h"
#include "engine/run/inversion_run.h"
#include "support/fake_host.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

struct Misfit {
  double thickness = 0;  // RMS of (thickness / 8 m - 1) over every station
  double velocity = 0;   // RMS of (v1 / 2.5 - 1) over the cells rays cross
};

Misfit Measure(const Survey& survey, bool weighted) {
  Settings settings;
  settings.GridSpacing = 10;
  settings.LayerEquations = LayerEquationKind::Physical;
  settings.UsePickUncertainties = weighted;
  settings.DepthUncertainty = 5;
  testing::FakeHost host;
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  const DelayTimeProblem problem(survey, settings);
  const UnknownLayout& layout = problem.Layout();
  Misfit misfit;
  for (int p = 0; p < layout.ThicknessCount(); ++p)
    misfit.thickness += std::pow(model.Solution[static_cast<std::size_t>(p)] * 10 / 8 - 1, 2) /
                        layout.ThicknessCount();
  int cells = 0;
  for (int c = 0; c < layout.Cells(); ++c) {
    const auto k = static_cast<std::size_t>(layout.CellSlowness(0, c));
    if (model.EquationsPerUnknown[k] == 0) continue;
    misfit.velocity += std::pow(1 / model.Solution[k] / 2.5 - 1, 2);
    ++cells;
  }
  misfit.thickness = std::sqrt(misfit.thickness);
  misfit.velocity = std::sqrt(misfit.velocity / cells);
  return misfit;
}

// The flat two-layer example (8 m, 0.8 over 2.5 km/s, 5 x 5 shots on a
// 10 m geophone grid) with picks of two kinds, alternating: good ones
// (error of 0.02 ms, said to be 0.02 ms) and bad ones (errors of 2 ms, said
// to be 2 ms). Weighed alike, the bad picks' noise goes into the model;
// weighed by their uncertainties, the good picks decide. (Exact picks give
// RMS errors of 0.17 % in the thicknesses and 0.03 % in v1; alike 3.7 % and
// 15 %, weighted 0.8 % and 1.7 %: the good picks' 0.02 ms counts as 0.32 ms,
// the deviation below which equations weigh no more, equation_weights.h.)
TEST(PickWeights, WeightedPicksMoveTheSolutionTowardTheBetterPicks) {
  testing::TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.timeDecimals = 9;
  Survey survey = ReadTravelTimeFile(dir.Write("flat.txt", testing::SyntheticSurveyText(spec)));
  std::mt19937 generator(7);
  std::normal_distribution<double> unit(0.0, 1.0);
  survey.TimeDeviation.resize(survey.RawTime.size());
  for (std::size_t i = 0; i < survey.RawTime.size(); ++i) {
    const double deviation = i % 2 == 0 ? 0.02 : 2.0;
    survey.TimeDeviation[i] = deviation;
    if (survey.TimeData[i].Layer == 2) survey.RawTime[i] += deviation * unit(generator);
  }
  const Misfit alike = Measure(survey, false);
  const Misfit weighted = Measure(survey, true);
  EXPECT_LT(weighted.thickness, alike.thickness / 3);
  EXPECT_LT(weighted.velocity, alike.velocity / 3);
  std::printf("RMS errors alike: thickness %.2f %%, v1 %.2f %%; weighted: %.2f %%, %.2f %%\n",
              100 * alike.thickness, 100 * alike.velocity, 100 * weighted.thickness,
              100 * weighted.velocity);
}

}  // namespace
}  // namespace stratovel
