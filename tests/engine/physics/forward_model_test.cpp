// The forward model against hand formulas: exact times of layered models
// (the oracle below is written out per case, not taken from the program's
// delay rules), on a 10 m grid of 11 x 11 nodes over 0..100 m.

#include "engine/physics/forward_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/model_misfit.h"
#include "support/filled_model.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::FilledModel;

constexpr double kSpacing = 10.0;  // m per cell
constexpr int kNodes = 11;

struct Pick {
  double sx, sy, rx, ry;
  int layer;
};

struct ForwardCase {
  const char* name;
  int layers;
  LayerEquationKind equations;
  // Velocity of layer k in the cell holding (x, y), km/s; thickness of layer
  // k at every node, m.
  std::function<double(int k, double x, double y)> velocity;
  std::vector<double> thickness;
  std::vector<Pick> picks;
  // The exact time of a pick, ms, worked out by hand for the case's model.
  std::function<double(const Pick&)> oracle;
};

double Offset(const Pick& p) {
  return std::hypot(p.rx - p.sx, p.ry - p.sy);
}

// Two layers, v0 0.8, v1 2.5 km/s, 8 m thick: t = x/2.5 + 2·8·sqrt(1/0.64 -
// 1/6.25) = x/2.5 + 18.9523 ms; the direct wave x/0.8.
double FlatTwoLayer(const Pick& p) {
  const double x = Offset(p);
  return p.layer == 1 ? x / 0.8 : x / 2.5 + 2 * 8 * std::sqrt(1 / 0.64 - 1 / 6.25);
}

// Three layers 0.5, 1.5, 3.5 km/s, 4 m and 6 m thick, head waves along the
// top of layer 3: t = x/3.5 + 2·4·sqrt(1/0.25 - 1/12.25) + 2·6·sqrt(1/2.25 -
// 1/12.25); along layer 2: x/1.5 + 2·4·sqrt(1/0.25 - 1/2.25).
double ThreeLayerHeadWaves(const Pick& p) {
  const double x = Offset(p);
  if (p.layer == 3)
    return x / 3.5 + 8 * std::sqrt(4 - 1 / 12.25) + 12 * std::sqrt(1 / 2.25 - 1 / 12.25);
  if (p.layer == 2) return x / 1.5 + 8 * std::sqrt(4 - 1 / 2.25);
  return x / 0.5;
}

// The same model in the earlier equations: an arrival of layer 3 crosses
// the path once in layer 2 and once in layer 3, and each delay uses the
// next layer's velocity: x/1.5 + x/3.5 + 2·4·sqrt(1/0.25 - 1/2.25) +
// 2·6·sqrt(1/2.25 - 1/12.25).
double ThreeLayerEarlier(const Pick& p) {
  const double x = Offset(p);
  if (p.layer == 3)
    return x / 1.5 + x / 3.5 + 8 * std::sqrt(4 - 1 / 2.25) + 12 * std::sqrt(1 / 2.25 - 1 / 12.25);
  return ThreeLayerHeadWaves(p);
}

// v1 2.0 km/s west of x = 50 m, 3.0 east of it, v0 0.8, 8 m thick. A ray
// along y = 5 from x = 5 to x = 95 runs 45 m on each side, and each end's
// delay takes its own cell's v1: t = 45/2 + 45/3 + 8·sqrt(1/0.64 - 1/4) +
// 8·sqrt(1/0.64 - 1/9).
double TwoRefractorVelocities(const Pick& p) {
  const double west = std::min(std::max(50.0 - std::min(p.sx, p.rx), 0.0), Offset(p));
  const double east = Offset(p) - west;
  auto delay = [](double x) { return 8 * std::sqrt(1 / 0.64 - (x < 50 ? 1 / 4.0 : 1 / 9.0)); };
  return west / 2.0 + east / 3.0 + delay(p.sx) + delay(p.rx);
}

std::string SurveyText(const std::vector<Pick>& picks,
                       const std::function<double(const Pick&)>& time) {
  std::string text;
  char line[160];
  for (std::size_t k = 0; k < picks.size(); ++k) {
    const Pick& p = picks[k];
    if (k == 0 || p.sx != picks[k - 1].sx || p.sy != picks[k - 1].sy) {
      std::snprintf(line, sizeof line, "%.17g %.17g 0 0\n", p.sx, p.sy);
      text += line;
    }
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g %d\n", p.rx, p.ry, time(p), p.layer);
    text += line;
  }
  return text;
}

Model ModelOf(const ForwardCase& c, const Survey& survey) {
  Model model = FilledModel(c.layers, kNodes, kNodes, {});
  model.GridSpacing = kSpacing;
  for (int k = 0; k < c.layers; ++k)
    for (int ix = 0; ix < kNodes; ++ix)
      for (int iy = 0; iy < kNodes; ++iy)
        model.Velocity.At(k, ix, iy) = c.velocity(k, (ix + 0.5) * kSpacing, (iy + 0.5) * kSpacing);
  for (int k = 0; k + 1 < c.layers; ++k)
    for (int ix = 0; ix < kNodes; ++ix)
      for (int iy = 0; iy < kNodes; ++iy)
        model.Depth.At(k, ix, iy) = c.thickness[static_cast<std::size_t>(k)] / kSpacing;
  RecordSurveyPicks(survey, model);
  return model;
}

const std::vector<Pick> kLinePicks = {{0, 0, 10, 0, 1},   {0, 0, 30, 40, 2},   {0, 0, 100, 0, 2},
                                      {0, 0, 60, 80, 2},  {40, 50, 40, 90, 2}, {40, 50, 95, 5, 2},
                                      {40, 50, 41, 52, 1}};
const std::vector<Pick> kThreeLayerPicks = {
    {0, 0, 10, 0, 1}, {0, 0, 30, 0, 2}, {0, 0, 100, 0, 3}, {0, 0, 60, 80, 3}, {20, 90, 95, 10, 3}};
const std::vector<Pick> kEastWestPicks = {
    {5, 5, 95, 5, 2}, {15, 5, 45, 5, 2}, {55, 5, 85, 5, 2}, {25, 5, 65, 5, 2}};

const ForwardCase kCases[] = {
    {"FlatTwoLayer",
     2,
     LayerEquationKind::AsInEarlierVersions,
     [](int k, double, double) { return k == 0 ? 0.8 : 2.5; },
     {8.0},
     kLinePicks,
     FlatTwoLayer},
    {"FlatTwoLayerPhysical",
     2,
     LayerEquationKind::Physical,
     [](int k, double, double) { return k == 0 ? 0.8 : 2.5; },
     {8.0},
     kLinePicks,
     FlatTwoLayer},
    {"ThreeLayerHeadWaves",
     3,
     LayerEquationKind::Physical,
     [](int k, double, double) { return k == 0   ? 0.5
                                        : k == 1 ? 1.5
                                                 : 3.5; },
     {4.0, 6.0},
     kThreeLayerPicks,
     ThreeLayerHeadWaves},
    {"ThreeLayerEarlierEquations",
     3,
     LayerEquationKind::AsInEarlierVersions,
     [](int k, double, double) { return k == 0   ? 0.5
                                        : k == 1 ? 1.5
                                                 : 3.5; },
     {4.0, 6.0},
     kThreeLayerPicks,
     ThreeLayerEarlier},
    {"TwoRefractorVelocities",
     2,
     LayerEquationKind::Physical,
     [](int k, double x, double) { return k == 0   ? 0.8
                                          : x < 50 ? 2.0
                                                   : 3.0; },
     {8.0},
     kEastWestPicks,
     TwoRefractorVelocities},
};

class ForwardModelCase : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(ForwardModelCase, GivesTheExactTimesOfAnExactModel) {
  const ForwardCase& c = GetParam();
  const Survey survey = ParseTravelTimeText(SurveyText(c.picks, c.oracle), "exact.csv");
  Model model = ModelOf(c, survey);
  ForwardModelPicks(model, c.equations);
  ASSERT_EQ(model.Fit.size(), c.picks.size());
  double sumSquares = 0;
  for (std::size_t k = 0; k < c.picks.size(); ++k) {
    const double exact = c.oracle(c.picks[k]);
    ASSERT_TRUE(model.Fit[k].ForwardModelled) << "pick " << k;
    EXPECT_NEAR(model.Fit[k].Forward, exact, 1e-9 * exact) << "pick " << k;
    sumSquares += exact * exact;
  }
  // The misfit of the exact model, over all picks, against the times.
  const RmsFigure misfit = ForwardRms(model);
  EXPECT_EQ(misfit.Count, static_cast<int>(c.picks.size()));
  EXPECT_LT(misfit.Rms, 1e-6 * std::sqrt(sumSquares / static_cast<double>(c.picks.size())));
}

INSTANTIATE_TEST_SUITE_P(Cases, ForwardModelCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One node value per cell, as the table holds it: a source and a receiver in
// one cell share the thickness of its node, whatever each was solved as.
TEST(ForwardModel, UsesTheTabulatedThicknessOfTheNode) {
  const std::vector<Pick> picks = {{0, 0, 100, 0, 2}};
  const Survey survey = ParseTravelTimeText(SurveyText(picks, FlatTwoLayer), "node.csv");
  const ForwardCase& flat = kCases[0];
  Model model = ModelOf(flat, survey);
  model.Depth.At(0, 0, 0) = 1.2;    // 12 m at the source's node
  model.Depth.At(0, 10, 0) = -1.0;  // no value at the receiver's: 0 m
  ForwardModelPicks(model, LayerEquationKind::AsInEarlierVersions);
  // 100/2.5 + 12·sqrt(1/0.64 - 1/6.25).
  EXPECT_NEAR(model.Fit[0].Forward, 40 + 12 * std::sqrt(1 / 0.64 - 1 / 6.25), 1e-9);
}

TEST(ForwardModel, LeavesOutWhatTheModelCannotTime) {
  const std::vector<Pick> picks = {{0, 0, 50, 0, 2}, {0, 0, 50, 0, 1}};
  const Survey survey = ParseTravelTimeText(SurveyText(picks, FlatTwoLayer), "gap.csv");
  Model model = ModelOf(kCases[0], survey);
  model.Velocity.At(0, 2, 0) = -1.0;  // no top-layer velocity on the direct wave's path
  model.Receivers[0] = {150, 0};      // and then a receiver off the grid
  ForwardModelPicks(model, LayerEquationKind::AsInEarlierVersions);
  EXPECT_FALSE(model.Fit[0].ForwardModelled);
  EXPECT_FALSE(model.Fit[1].ForwardModelled);
  EXPECT_EQ(ForwardRms(model).Count, 0);
  model.Receivers[0] = {50, 0};
  ForwardModelPicks(model, LayerEquationKind::AsInEarlierVersions);
  EXPECT_TRUE(model.Fit[0].ForwardModelled);   // the refracted wave needs no v0 path
  EXPECT_FALSE(model.Fit[1].ForwardModelled);  // the direct wave does
}

}  // namespace
}  // namespace stratovel
