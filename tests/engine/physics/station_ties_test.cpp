// Station ties: which source shares which receiver's thicknesses, the
// equations of a tied station, and a flat survey whose shots stand 1 m from
// geophones, where only ties fix the split of the delay between the ends.

#include "engine/physics/station_ties.h"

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

struct TieCase {
  const char* name;
  std::vector<TCoord> sources;
  std::vector<TCoord> receivers;
  double distance;
  std::vector<int> ties;
};

// Receivers 0 (0, 0), 1 (2, 0), 2 (0, 2) unless a case says otherwise.
const std::vector<TCoord> kThree = {{0, 0}, {2, 0}, {0, 2}};

const TieCase kTies[] = {
    {"NearestWithinTheDistance", {{2.5, 0}, {0.3, 1.9}, {5, 5}}, kThree, 1.5, {1, 2, -1}},
    // (1, 0) is 1 from receivers 0 and 1; (1, 1) is sqrt(2) from 0, 1 and 2.
    {"EqualDistancesGoToTheLowerNumber", {{1, 0}, {1, 1}}, kThree, 1.5, {0, 0}},
    {"LowerNumberWinsWhateverTheOrder", {{1, 0}}, {{2, 0}, {0, 0}}, 1.0, {0}},
    {"ExactlyAtTheDistanceIsTied", {{0, 1.5}}, {{0, 0}}, 1.5, {0}},
    {"JustBeyondIsNot", {{0, 1.5000001}}, {{0, 0}}, 1.5, {-1}},
    // Only the nearest counts: receiver 1 lies within the distance too.
    {"NearestNotFirstFound", {{1.9, 0}}, kThree, 3.0, {1}},
    {"ReceiversAlongY", {{0.2, 7}}, {{0, 0}, {0, 5}, {0, 7}, {0, 9}}, 0.5, {2}},
    {"ZeroDistanceTiesNothing", {{0, 0}}, kThree, 0.0, {}},
};

class StationTies : public ::testing::TestWithParam<TieCase> {};

TEST_P(StationTies, TieToTheNearestReceiverWithinTheDistance) {
  const TieCase& c = GetParam();
  EXPECT_EQ(TieSourcesToReceivers(c.sources, c.receivers, c.distance), c.ties);
}

INSTANTIATE_TEST_SUITE_P(Cases, StationTies, ::testing::ValuesIn(kTies),
                         [](const auto& info) { return std::string(info.param.name); });

Survey ReadText(const testing::TempDir& dir, const std::string& text) {
  return ReadTravelTimeFile(dir.Write("survey.txt", text));
}

// Two layers, v0 0.8 and v1 2.5 everywhere. Source 0 at (1, 0) is tied to
// receiver 0 at (0, 0), source 1 at (30, 0) stands on receiver 1 and is tied
// to it; each records at both. Per unit thickness each end delays sqrt(1/0.8² - 1/2.5²) =
// 1.184267...; an arrival of a tied source at its own receiver has both ends
// on one thickness: one entry of twice that.
TEST(StationTiesSystem, ATiedStationHasOneThicknessPerLayerAndNoPairEquation) {
  testing::TempDir dir;
  const Survey survey = ReadText(dir,
                                 "1 0 0 0\n"
                                 "0 0 10 2\n"
                                 "30 0 20 2\n"
                                 "30 0 0 0\n"
                                 "0 0 20 2\n"
                                 "30 0 5 2\n");
  ASSERT_EQ(survey.SourceReceiverPairs.size(), 1u);
  Settings settings;
  settings.GridSpacing = 10;
  settings.StationTieDistance = 1.5;
  DelayTimeProblem problem(survey, settings);
  const UnknownLayout& layout = problem.Layout();
  EXPECT_EQ(layout.ThicknessCount(), 2);  // the two receivers
  EXPECT_EQ(layout.SourceThickness(0, 0), layout.ReceiverThickness(0, 0));
  EXPECT_EQ(layout.SourceThickness(0, 1), layout.ReceiverThickness(0, 1));

  Model model;
  problem.PrepareModel(survey, settings, 0, model);
  EXPECT_EQ(model.SourceTies, (std::vector<int>{0, 1}));
  model.Velocity.Fill(2.5);
  for (int ix = 0; ix < model.GridNX; ++ix)
    for (int iy = 0; iy < model.GridNY; ++iy) model.Velocity.At(0, ix, iy) = 0.8;
  testing::FakeHost host;
  problem.TraceRays(settings, {}, host);
  SparseSystem system;
  problem.BuildSystem(model, system);
  EXPECT_EQ(system.EquationCount, 4);  // the pair equation would read 0 = 0
  const double delay = std::sqrt(1 / 0.64 - 1 / 6.25);
  const int r0 = layout.ReceiverThickness(0, 0), r1 = layout.ReceiverThickness(0, 1);
  const std::vector<std::vector<std::pair<int, double>>> expected = {
      {{r0, 2 * delay}}, {{r0, delay}, {r1, delay}}, {{r0, delay}, {r1, delay}}, {{r1, 2 * delay}}};
  for (int i = 0; i < 4; ++i) {
    std::vector<std::pair<int, double>> thicknesses;
    for (auto e = system.RowStart[i]; e < system.RowStart[i + 1]; ++e)
      if (system.Column[e] < system.ThicknessCount)
        thicknesses.emplace_back(system.Column[e], system.Value[e]);
    ASSERT_EQ(thicknesses.size(), expected[i].size()) << "arrival " << i;
    for (std::size_t k = 0; k < thicknesses.size(); ++k) {
      EXPECT_EQ(thicknesses[k].first, expected[i][k].first) << "arrival " << i;
      EXPECT_NEAR(thicknesses[k].second, expected[i][k].second, 1e-12) << "arrival " << i;
    }
  }
}

// A line of geophones at x = 1..60 m, cells of 1 m from the shot at 0 (tied
// to the geophone at 1, in the next cell), shots at 30.3 (tied to 30, the
// same cell) and 60.4 (tied to 60); exact times of 8 m over v0 0.8 and v1
// 2.5 km/s. The result table carries the tied value to the node of a shot
// in another cell; in a shared cell it and the delay equations count once.
TEST(StationTiesSystem, ATiedShotInAnotherCellCarriesTheValueToItsNode) {
  const double delay = 2 * 8 * std::sqrt(1 / 0.64 - 1 / 6.25);
  std::string text;
  char line[96];
  for (double shot : {0.0, 30.3, 60.4}) {
    std::snprintf(line, sizeof line, "%.1f 0 0 0\n", shot);
    text += line;
    for (int x = 1; x <= 60; ++x) {
      const double d = std::fabs(x - shot);
      const double head = d / 2.5 + delay, direct = d / 0.8;
      std::snprintf(line, sizeof line, "%d 0 %.9f %d\n", x, std::min(head, direct),
                    head < direct ? 2 : 1);
      text += line;
    }
  }
  testing::TempDir dir;
  const Survey survey = ReadText(dir, text);
  Settings settings;
  settings.StationTieDistance = 1;
  settings.IterationCount = 2;
  settings.LayerEquations = LayerEquationKind::Physical;
  testing::FakeHost host;
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  const DelayTimeProblem problem(survey, settings);
  const UnknownLayout& layout = problem.Layout();
  ASSERT_EQ(layout.SourceTies(), (std::vector<int>{0, 29, 59}));
  EXPECT_GT(model.Depth.At(0, 1, 0), 0);
  EXPECT_EQ(model.Depth.At(0, 0, 0), model.Depth.At(0, 1, 0));
  EXPECT_EQ(model.DelayEquationsPerNode.At(0, 0, 0), model.DelayEquationsPerNode.At(0, 1, 0));
  const int shared = layout.ReceiverThickness(0, 29);
  EXPECT_GT(model.EquationsPerUnknown[static_cast<std::size_t>(shared)], 0);
  EXPECT_EQ(model.DelayEquationsPerNode.At(0, 30, 0),
            model.EquationsPerUnknown[static_cast<std::size_t>(shared)]);
}

struct FlatResult {
  double largestError = 0;  // relative, over every station with delay equations
  double meanReceiver = 0;  // m
  double meanSource = 0;    // m, untied sources only
};

FlatResult RunFlat(const Survey& survey, double tieDistance) {
  Settings settings;
  settings.GridSpacing = 10;
  settings.StationTieDistance = tieDistance;
  // The refractor starts from its apparent velocity: with the earlier
  // equations it starts from nothing, and the corner cell, which rays cross
  // for 1 m only, keeps v1 near the prior (2.09 km/s, 3.8 % on its
  // station's thickness).
  settings.LayerEquations = LayerEquationKind::Physical;
  testing::FakeHost host;
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  EXPECT_EQ(model.IterationNo, settings.IterationCount);
  const DelayTimeProblem problem(survey, settings);
  const UnknownLayout& layout = problem.Layout();
  FlatResult result;
  auto thickness = [&](int unknown) {
    const auto k = static_cast<std::size_t>(unknown);
    EXPECT_GT(model.EquationsPerUnknown[k], 0) << "unknown " << unknown;
    const double metres = model.Solution[k] * settings.GridSpacing;
    result.largestError = std::max(result.largestError, std::fabs(metres / 8.0 - 1));
    return metres;
  };
  int untied = 0;
  for (int s = 0; s < layout.Sources(); ++s) {
    const double metres = thickness(layout.SourceThickness(0, s));
    if (layout.TiedReceiver(s) >= 0) continue;
    result.meanSource += metres;
    ++untied;
  }
  for (int r = 0; r < layout.Receivers(); ++r)
    result.meanReceiver += thickness(layout.ReceiverThickness(0, r)) / layout.Receivers();
  if (untied > 0) result.meanSource /= untied;
  return result;
}

TEST(StationTiesRecovery, ShotsBesideGeophonesComeBackAtTheTrueThickness) {
  testing::TempDir dir;
  const Survey survey =
      ReadText(dir, testing::SyntheticSurveyText(testing::ShotsBesideGeophones()));
  ASSERT_EQ(survey.SourceCount, 36);
  ASSERT_EQ(survey.ReceiverCount, 121);

  // Without ties the data fix only the sum of the two ends' delays: the
  // receivers come out far too thick, the sources too thin.
  const FlatResult free = RunFlat(survey, 0);
  EXPECT_GT(free.meanReceiver, 8 * 1.3);
  EXPECT_LT(free.meanSource, 8 * 0.7);

  const FlatResult tied = RunFlat(survey, 1.5);
  EXPECT_LE(tied.largestError, 0.02);
  std::printf("untied: receivers %.2f m, sources %.2f m; tied at 1.5 m: largest error %.2f %%\n",
              free.meanReceiver, free.meanSource, 100 * tied.largestError);
}

}  // namespace
}  // namespace stratovel
