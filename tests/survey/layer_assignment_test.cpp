#include "survey/layer_assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/format_real.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

// A first arrival: its time and the layer it travelled in (the oracle).
struct Arrival {
  double time;
  int layer;
};

// Travel time to a receiver at plan-view offset (dx, dy) from the shot.
using Model = std::function<Arrival(double dx, double dy)>;

struct Receiver {
  double x, y;
};

struct Shot {
  double x, y;
  std::vector<Receiver> receivers;
};

struct Synthetic {
  Survey survey;
  std::vector<int> trueLayers;
  std::vector<double> offsets;
};

// Builds the survey through the travel-time reader; times written in the
// shortest exact form, layers all 1 (the assignment must find them).
Synthetic MakeSurvey(const std::vector<Shot>& shots, const Model& model, double noise = 0.0) {
  std::mt19937 generator(7);
  std::normal_distribution<double> picking(0.0, noise > 0 ? noise : 1.0);
  Synthetic out;
  std::string text;
  for (const Shot& shot : shots) {
    text += ShortestReal(shot.x) + " " + ShortestReal(shot.y) + " 0 0\n";
    for (const Receiver& r : shot.receivers) {
      const Arrival arrival = model(r.x - shot.x, r.y - shot.y);
      const double offset = std::hypot(r.x - shot.x, r.y - shot.y);
      const double time = arrival.time + (noise > 0 && offset > 0 ? picking(generator) : 0.0);
      text += ShortestReal(r.x) + " " + ShortestReal(r.y) + " " + ShortestReal(time) + " 1\n";
      out.trueLayers.push_back(arrival.layer);
      out.offsets.push_back(offset);
    }
  }
  out.survey = ParseTravelTimeText(text, "/d/synthetic.csv");
  return out;
}

std::vector<Receiver> Line(double from, double to, double step) {
  std::vector<Receiver> receivers;
  for (double x = from; x <= to + 1e-9; x += step) receivers.push_back({x, 0.0});
  return receivers;
}

// Horizontal layers: velocities v[0..n-1], thicknesses h[0..n-2]. The
// head wave along the top of layer k+1 (0-based k >= 1) takes
//   t = x / v_k + sum_{j<k} 2 h_j sqrt(1/v_j^2 - 1/v_k^2);
// the first arrival is the fastest of the direct wave and the head waves.
Model Layered(std::vector<double> v, std::vector<double> h) {
  return [v, h](double dx, double dy) {
    const double x = std::hypot(dx, dy);
    Arrival best{x / v[0], 1};
    for (std::size_t k = 1; k < v.size(); ++k) {
      double t = x / v[k];
      for (std::size_t j = 0; j < k; ++j)
        t += 2 * h[j] * std::sqrt(1 / (v[j] * v[j]) - 1 / (v[k] * v[k]));
      if (t < best.time) best = {t, static_cast<int>(k) + 1};
    }
    return best;
  };
}

// A plane refractor dipping along x under a shot (perpendicular depth h at
// the shot): a head wave recorded down-dip (dx > 0) takes
//   t = (|dx| sin(ic + a) + 2 h cos ic) / v1,
// up-dip sin(ic - a), with sin ic = v1 / v2 and a the dip angle.
Model Dipping(double v1, double v2, double h, double dipDegrees) {
  return [=](double dx, double) {
    const double ic = std::asin(v1 / v2);
    const double a = dipDegrees * std::acos(-1.0) / 180.0;
    const double x = std::abs(dx);
    const double head = (x * std::sin(dx > 0 ? ic + a : ic - a) + 2 * h * std::cos(ic)) / v1;
    const double direct = x / v1;
    return head < direct ? Arrival{head, 2} : Arrival{direct, 1};
  };
}

struct ExactCase {
  const char* name;
  std::vector<Shot> shots;
  Model model;
  int layers;
  int sectors;
};

std::vector<Shot> GridAround(double cx, double cy, double half, double step) {
  Shot shot{cx, cy, {}};
  for (double x = cx - half; x <= cx + half + 1e-9; x += step)
    for (double y = cy - half; y <= cy + half + 1e-9; y += step) shot.receivers.push_back({x, y});
  return {shot};
}

std::vector<ExactCase> ExactCases() {
  return {
      // Crossover at 1.5 * 9.428 = 14.14 m: geophones 2..14 direct.
      {"two_layers_one_side", {{0, 0, Line(2, 60, 2)}}, Layered({1, 3}, {5}), 2, 8},
      // Both sides of a shot in the middle, with a geophone at the shot.
      {"two_layers_both_sides", {{0, 0, Line(-60, 60, 2)}}, Layered({1, 3}, {5}), 2, 8},
      // Crossovers near 11 m and 56 m.
      {"three_layers", {{0, 0, Line(2, 160, 2)}}, Layered({1, 2, 5}, {3, 12}), 3, 8},
      {"three_layers_both_sides", {{80, 0, Line(-80, 240, 2)}}, Layered({1, 2, 5}, {3, 12}), 3, 2},
      // 10 degrees of dip: the crossover lies nearer the shot up-dip
      // (about 12 m) than down-dip (about 19 m).
      {"dipping_refractor", {{0, 0, Line(-70, 70, 1)}}, Dipping(1, 3, 5, 10), 2, 8},
      // A shot in the middle of a receiver grid (no receiver at the
      // crossover distance itself): every sector is fitted.
      {"grid_around_shot", GridAround(0, 0, 48, 4), Layered({1, 3}, {5}), 2, 8},
  };
}

class ExactBreakpoints : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactBreakpoints, NoiseFreePicksGetTheirTrueLayers) {
  const ExactCase& c = GetParam();
  const Synthetic s = MakeSurvey(c.shots, c.model);
  // Every segment of the oracle must hold enough picks to be fitted.
  for (int layer = 1; layer <= c.layers; ++layer)
    ASSERT_GE(std::count(s.trueLayers.begin(), s.trueLayers.end(), layer), 5) << layer;
  LayerAssignmentOptions options;
  options.Layers = c.layers;
  options.Sectors = c.sectors;
  LayerAssignmentReport report;
  const std::vector<int> layers = AssignLayers(s.survey, options, &report);
  EXPECT_EQ(layers, s.trueLayers);
  EXPECT_EQ(report.MedianSectors, 0);
  EXPECT_GT(report.FittedSectors, 0);
}

void PrintTo(const ExactCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ExactBreakpoints, ::testing::ValuesIn(ExactCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssignLayers, DippingRefractorSidesDiffer) {
  const Synthetic s = MakeSurvey({{0, 0, Line(-70, 70, 1)}}, Dipping(1, 3, 5, 10));
  int directLeft = 0, directRight = 0;
  const std::vector<int> layers = AssignLayers(s.survey, {});
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i] != 1 || s.offsets[i] == 0) continue;
    (s.survey.ReceiverXY[i].X < 0 ? directLeft : directRight)++;
  }
  // Up-dip (x < 0) the refractor comes nearer: fewer direct waves there.
  EXPECT_LT(directLeft + 3, directRight);
}

TEST(AssignLayers, NoisyPicksMissOnlyWithinOneGeophoneSpacingOfTheCrossover) {
  // Five shots along a 2 m spread, 0.3 ms picking noise. True crossover
  // x_c = t_i / (1/v1 - 1/v2) = (10 sqrt(8) / 3) / (2/3) = 14.142 m.
  const double crossover = 10 * std::sqrt(8.0) / 3 / (1 - 1.0 / 3);
  std::vector<Shot> shots;
  for (double x : {0.0, 30.0, 60.0, 90.0, 120.0}) shots.push_back({x, 0, Line(0, 120, 2)});
  const Synthetic s = MakeSurvey(shots, Layered({1, 3}, {5}), 0.3);
  LayerAssignmentReport report;
  const std::vector<int> layers = AssignLayers(s.survey, {}, &report);
  int wrong = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i] == s.trueLayers[i]) continue;
    ++wrong;
    EXPECT_LE(std::abs(s.offsets[i] - crossover), 2.0) << "pick " << i << " at " << s.offsets[i];
  }
  EXPECT_LT(wrong, 10);
  EXPECT_EQ(report.FittedSectors, 8);  // the two end shots have one side each
}

TEST(AssignLayers, SparseSideTakesTheMedianCrossoverAndZeroOffsetStaysDirect) {
  // Two well-sampled sides fix the crossover at 14.142 m; the third shot has
  // four picks (too few for two segments of three) and one at the shot.
  const double crossover = 10 * std::sqrt(8.0) / 3 / (1 - 1.0 / 3);
  const std::vector<Shot> shots = {
      {0, 0, Line(2, 60, 2)},
      {0, 10, {{-2, 10}, {-6, 10}, {-10, 10}, {-20, 10}, {-40, 10}, {-50, 10}, {-60, 10}}},
      {200, 0, {{200, 0}, {202, 0}, {210, 0}, {230, 0}, {250, 0}}},
  };
  Synthetic s = MakeSurvey(shots, Layered({1, 3}, {5}));
  LayerAssignmentReport report;
  const std::vector<int> layers = AssignLayers(s.survey, {}, &report);
  EXPECT_EQ(report.FittedSectors, 2);
  EXPECT_EQ(report.MedianSectors, 1);
  EXPECT_EQ(report.ZeroOffsetPicks, 1);
  ASSERT_EQ(report.MedianCrossovers.size(), 1u);
  EXPECT_NEAR(report.MedianCrossovers[0], crossover, 1e-9);
  const std::vector<int> sparse(layers.end() - 5, layers.end());
  EXPECT_EQ(sparse, (std::vector<int>{1, 1, 1, 2, 2}));
}

TEST(AssignLayers, OneVelocityOnlyLeavesEveryLayerAsItWas) {
  // Collinear picks: every split has equal slopes, so no segment is faster
  // than the one before it and nothing can be fitted.
  const Synthetic s = MakeSurvey({{0, 0, Line(2, 60, 2)}}, Layered({1}, {}));
  LayerAssignmentReport report;
  Survey survey = s.survey;
  survey.TimeData[3].LayerAsRead = 2;
  survey.TimeData[3].Layer = 2;
  const std::vector<int> layers = AssignLayers(survey, {}, &report);
  EXPECT_EQ(report.FittedSectors, 0);
  EXPECT_EQ(layers[3], 2);
  EXPECT_EQ(layers[4], 1);
}

TEST(AssignLayers, SameResultOnAnyNumberOfThreads) {
  // Shots spread over threads in runs of whole shots; some with too few
  // picks take the median crossovers, which come from all threads' shots.
  std::vector<Shot> shots;
  for (int k = 0; k < 23; ++k) {
    const double x = 7.0 * k;
    shots.push_back({x, 0, Line(0, 160, k % 5 == 0 ? 40 : 2)});
  }
  const Synthetic s = MakeSurvey(shots, Layered({1, 2, 5}, {3, 12}), 0.3);
  for (int layers : {2, 3}) {
    LayerAssignmentOptions options;
    options.Layers = layers;
    options.Threads = 1;
    LayerAssignmentReport one;
    const std::vector<int> expected = AssignLayers(s.survey, options, &one);
    ASSERT_GT(one.MedianSectors, 0);
    for (int threads : {2, 5}) {
      options.Threads = threads;
      LayerAssignmentReport report;
      EXPECT_EQ(AssignLayers(s.survey, options, &report), expected) << threads;
      EXPECT_EQ(report.FittedSectors, one.FittedSectors);
      EXPECT_EQ(report.MedianSectors, one.MedianSectors);
      EXPECT_EQ(report.ZeroOffsetPicks, one.ZeroOffsetPicks);
      EXPECT_EQ(report.MedianCrossovers, one.MedianCrossovers);
    }
  }
}

TEST(AssignLayers, RecordOrderDoesNotMatter) {
  // The same picks listed in reverse, shots no longer grouped in order.
  std::vector<Shot> shots;
  for (double x : {0.0, 30.0, 60.0}) shots.push_back({x, 0, Line(0, 120, 2)});
  const Synthetic s = MakeSurvey(shots, Layered({1, 2, 5}, {3, 12}), 0.3);
  Survey reversed = s.survey;
  std::reverse(reversed.TimeData.begin(), reversed.TimeData.end());
  std::reverse(reversed.ReceiverXY.begin(), reversed.ReceiverXY.end());
  std::reverse(reversed.RawTime.begin(), reversed.RawTime.end());
  for (int layers : {2, 3}) {
    LayerAssignmentOptions options;
    options.Layers = layers;
    std::vector<int> expected = AssignLayers(s.survey, options);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(AssignLayers(reversed, options), expected) << layers;
  }
}

TEST(WithLayers, DerivesLayerCountAndPairsAgain) {
  // The source stands on the receiver at x = 10 (record 1).
  const Survey survey = ParseTravelTimeText("10 0 0 0\n0 0 5 1\n10 0 0.5 1\n", "/d/p.csv");
  const Survey changed = WithLayers(survey, {3, 2});
  EXPECT_EQ(changed.LayerCount, 3);
  ASSERT_EQ(changed.SourceReceiverPairs.size(), 1u);
  EXPECT_EQ(changed.SourceReceiverPairs[0].Layer, 2);
  EXPECT_EQ(changed.InputBaseName, "p");
}

}  // namespace
}  // namespace stratovel
