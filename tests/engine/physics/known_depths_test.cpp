// Known depths (boreholes) as a-priori equations on the thicknesses of the
// stations near them, and pick uncertainties as the deviations of their
// equations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

Model Invert(const Survey& survey, const Settings& settings, testing::FakeHost& host) {
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  EXPECT_EQ(model.IterationNo, settings.IterationCount);
  return model;
}

// The thickness (m) the run solved under every receiver, by receiver number.
std::vector<double> ReceiverThicknesses(const Survey& survey, const Settings& settings,
                                        const Model& model) {
  const DelayTimeProblem problem(survey, settings);
  std::vector<double> thicknesses;
  for (int r = 0; r < survey.ReceiverCount; ++r)
    thicknesses.push_back(
        model.Solution[static_cast<std::size_t>(problem.Layout().ReceiverThickness(0, r))] *
        settings.GridSpacing);
  return thicknesses;
}

// A shot at (0, 0) and geophones every 10 m on x = 10..100; only the
// geophone at 100 records the refractor, so the others' thicknesses have no
// data: their posterior is the Gaussian product of the thickness prior
// (2 ± 1 grid units, cells of 10 m) and the borehole's equations. A borehole
// at x = 40 says 8 m ± 0.5 m (0.8 ± 0.05 grid units); a station r grid
// units from it gets 0.8 ± hypot(0.05, r) for r <= 2, so
//   r = 0: (2 + 0.8 · 400) / 401                   = 0.80299 grid units,
//   r = 1: (2 + 0.8 / 1.0025) / (1 + 1 / 1.0025)    = 1.40075,
//   r = 2: (2 + 0.8 / 4.0025) / (1 + 1 / 4.0025)    = 1.76012,
//   r = 3: the prior, 2.
TEST(KnownDepths, ABoreholePullsItsStationWithinItsDeviationAndItsNeighboursLess) {
  std::string text = "0 0 0 0\n";
  for (int x = 10; x <= 90; x += 10)
    text += std::to_string(x) + " 0 " + std::to_string(x / 0.8) + " 1\n";
  text += "100 0 58.948 2\n";
  testing::TempDir dir;
  Survey survey = ReadTravelTimeFile(dir.Write("line.txt", text));
  survey.KnownDepths = {{40, 0, 8, 2, 0.5}};
  Settings settings;
  settings.GridSpacing = 10;
  settings.IterationCount = 2;
  testing::FakeHost host;
  const Model model = Invert(survey, settings, host);
  EXPECT_TRUE(host.errors.empty());

  auto posterior = [](double r) {
    if (r > 2) return 2.0;
    const double variance = 0.05 * 0.05 + r * r;
    return (2.0 + 0.8 / variance) / (1.0 + 1.0 / variance);
  };
  // Receivers are numbered by first appearance: x = 10 is receiver 0.
  const std::vector<double> h = ReceiverThicknesses(survey, settings, model);
  for (int r = 0; r < 9; ++r) {
    const double x = 10.0 * (r + 1);
    EXPECT_NEAR(h[r], 10 * posterior(std::fabs(x - 40) / 10), 1e-9) << "x = " << x;
  }
  EXPECT_LE(std::fabs(h[3] - 8), 0.5);
  std::printf("borehole 8 m: station %.3f m, neighbours %.3f and %.3f m, prior 20 m\n", h[3], h[2],
              h[1]);
}

TEST(KnownDepths, RowsThatReachNoStationAreReportedAndChangeNothing) {
  testing::TempDir dir;
  const std::string path =
      dir.Write("flat.txt", testing::SyntheticSurveyText(testing::ShotsBesideGeophones()));
  Survey survey = ReadTravelTimeFile(path);
  Settings settings;
  settings.GridSpacing = 10;
  settings.IterationCount = 1;
  testing::FakeHost plainHost;
  const Model plain = Invert(survey, settings, plainHost);
  // 25 m beyond the last geophone, and a layer the survey does not have.
  survey.KnownDepths = {{125, 50, 8, 2, 0.5}, {50, 50, 8, 3, 0.5}};
  testing::FakeHost host;
  const Model ignored = Invert(survey, settings, host);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("Known depths ignored"), std::string::npos);
  EXPECT_NE(host.errors[0].find("rows: 1, 2"), std::string::npos);
  EXPECT_EQ(ignored.Solution, plain.Solution);
  EXPECT_EQ(ignored.RmsHistory, plain.RmsHistory);
}

// Where the data leave the split of the delays between shots and geophones
// free, one borehole at a geophone fixes it for the whole survey. With a wide
// thickness prior (5 grid units) the geophones come out 14.5 m without it.
TEST(KnownDepths, ABoreholeFixesTheFreeSplitOfTheDelays) {
  testing::TempDir dir;
  Survey survey = ReadTravelTimeFile(
      dir.Write("flat.txt", testing::SyntheticSurveyText(testing::ShotsBesideGeophones())));
  Settings settings;
  settings.GridSpacing = 10;
  settings.DepthUncertainty = 5;
  settings.LayerEquations = LayerEquationKind::Physical;
  testing::FakeHost host;
  const int station = 5 * 11 + 5;  // the geophone at (50, 50)
  const double without =
      ReceiverThicknesses(survey, settings, Invert(survey, settings, host))[station];
  EXPECT_GT(without, 12);
  survey.KnownDepths = {{50, 50, 8, 2, 0.5}};
  const std::vector<double> h =
      ReceiverThicknesses(survey, settings, Invert(survey, settings, host));
  const double with = h[station];
  EXPECT_LE(std::fabs(with - 8), 0.5);
  double mean = 0;
  for (double thickness : h) mean += thickness / static_cast<double>(h.size());
  EXPECT_NEAR(mean, 8, 0.5);
  std::printf("geophone at (50, 50): %.2f m without the borehole, %.2f m with it; mean %.2f m\n",
              without, with, mean);
}

}  // namespace
}  // namespace stratovel
