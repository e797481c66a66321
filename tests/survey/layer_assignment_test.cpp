#include "survey/layer_assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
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

// Travel time from a shot to a receiver at (x, y), for models that change
// along the line.
using LineModel = std::function<Arrival(const Shot& shot, double x, double y)>;

// Builds the survey through the travel-time reader; times written in the
// shortest exact form, layers all 1 (the assignment must find them).
Synthetic MakeSurvey(const std::vector<Shot>& shots, const LineModel& model, double noise = 0.0,
                     unsigned seed = 7) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> picking(0.0, noise > 0 ? noise : 1.0);
  Synthetic out;
  std::string text;
  for (const Shot& shot : shots) {
    text += ShortestReal(shot.x) + " " + ShortestReal(shot.y) + " 0 0\n";
    for (const Receiver& r : shot.receivers) {
      const Arrival arrival = model(shot, r.x, r.y);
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

Synthetic MakeSurvey(const std::vector<Shot>& shots, const Model& model, double noise = 0.0) {
  return MakeSurvey(
      shots, [&](const Shot& shot, double x, double y) { return model(x - shot.x, y - shot.y); },
      noise);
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

// A near-surface layer whose velocity grows linearly with depth,
// v(z) = v0 + g z down to depth h, over a refractor of velocity v2. The
// diving wave through the layer takes t = (2 / g) asinh(g x / (2 v0)) and
// turns at depth (v0 / g) (sqrt(1 + (g x / (2 v0))^2) - 1); the head wave
// takes t = x / v2 + 2 * integral_0^h sqrt(1 / v(z)^2 - 1 / v2^2) dz
// (Simpson's rule). The first arrival is the earlier one; the diving wave
// counts only while it turns inside the layer. Its times curve: a
// best fit of two lines need not break where the refractor takes over.
Model GradientOverRefractor(double v0, double g, double h, double v2) {
  const int steps = 2000;
  double integral = 0;
  for (int k = 0; k <= steps; ++k) {
    const double z = h * k / steps, v = v0 + g * z;
    const double weight = (k == 0 || k == steps) ? 1 : (k % 2 == 1 ? 4 : 2);
    integral += weight * std::sqrt(1 / (v * v) - 1 / (v2 * v2));
  }
  const double delay = 2 * integral * h / steps / 3;
  return [=](double dx, double dy) {
    const double x = std::hypot(dx, dy);
    const double head = x / v2 + delay;
    const double u = g * x / (2 * v0);
    const double turning = v0 / g * (std::sqrt(1 + u * u) - 1);
    const double diving = 2 / g * std::asinh(u);
    return turning <= h && diving <= head ? Arrival{diving, 1} : Arrival{head, 2};
  };
}

// A plane refractor dipping along x, its vertical depth h0 + x tan(dip)
// below the flat surface: each shot sees Dipping() with the perpendicular
// depth under it.
LineModel DippingLine(double v1, double v2, double h0, double dipDegrees) {
  const double dip = dipDegrees * std::acos(-1.0) / 180.0;
  return [=](const Shot& shot, double x, double) {
    const double h = (h0 + shot.x * std::tan(dip)) * std::cos(dip);
    return Dipping(v1, v2, h, dipDegrees)(x - shot.x, 0);
  };
}

// Every pick later by `late` ms whose record number leaves 3 when divided
// by 7: about one pick in seven is bad, near the shot as well as far out.
LineModel WithBadPicks(const Model& model, double late) {
  auto count = std::make_shared<int>(0);
  return [=](const Shot& shot, double x, double y) {
    Arrival arrival = model(x - shot.x, y - shot.y);
    if ((*count)++ % 7 == 3) arrival.time += late;
    return arrival;
  };
}

std::vector<Shot> ShotsAlong(const std::vector<double>& at,
                             const std::vector<Receiver>& receivers) {
  std::vector<Shot> shots;
  for (double x : at) shots.push_back({x, 0, receivers});
  return shots;
}

std::vector<Receiver> Without(std::vector<Receiver> receivers, double from, double to) {
  std::erase_if(receivers, [&](const Receiver& r) { return r.x > from && r.x < to; });
  return receivers;
}

struct NoisyCase {
  const char* name;
  std::vector<Shot> shots;
  LineModel model;
  double noise;  // ms
  int layers;
  double leastShare;  // of all picks that must get their true layer
};

LineModel Plain(const Model& model) {
  return [=](const Shot& shot, double x, double y) { return model(x - shot.x, y - shot.y); };
}

std::vector<NoisyCase> NoisyCases() {
  const std::vector<double> everyTwenty = {0, 20, 40, 60, 80, 100, 120};
  return {
      // 0.4 km/s at the surface growing by 0.05 km/s per m down to 8 m,
      // over 2.5 km/s: the diving wave's slope falls by a quarter before
      // the refractor takes over near 14 m.
      {"gradient_layer_over_refractor", ShotsAlong(everyTwenty, Line(0, 120, 2)),
       Plain(GradientOverRefractor(0.4, 0.05, 8, 2.5)), 0.2, 2, 0.97},
      // 1 over 3 km/s, 5 m under x = 0 and dipping 8 degrees to +x: the
      // crossover grows along the line and differs up- and down-dip.
      {"dipping_refractor_both_sides", ShotsAlong(everyTwenty, Line(0, 120, 2)),
       DippingLine(1, 3, 5, 8), 0.5, 2, 0.97},
      // 0.5 over 2.5 km/s at 2.04 m: crossover at 5 m, two direct picks.
      {"break_within_two_geophones", ShotsAlong(everyTwenty, Line(0, 120, 2)),
       Plain(Layered({0.5, 2.5}, {2.5 * std::sqrt(2.0 / 3.0)})), 0.2, 2, 0.97},
      // 0.8 over 2.4 km/s at 6 m (crossover 16.97 m); one pick in seven
      // 4 ms late.
      {"outlier_picks", ShotsAlong(everyTwenty, Line(0, 120, 2)),
       WithBadPicks(Layered({0.8, 2.4}, {6}), 4), 0.2, 2, 0.97},
      // No geophones from 20 to 40 m, a shot at 12 m whose crossover
      // (14.14 m) falls into the gap.
      {"line_with_a_gap", ShotsAlong({0, 12, 60, 90, 120}, Without(Line(0, 120, 2), 19, 41)),
       Plain(Layered({1, 3}, {5})), 0.3, 2, 0.97},
      // Crossovers near 11 m and 56 m.
      {"three_layers", ShotsAlong({0, 40, 80, 120, 160}, Line(0, 160, 2)),
       Plain(Layered({1, 2, 5}, {3, 12})), 0.3, 3, 0.95},
  };
}

void PrintTo(const NoisyCase& c, std::ostream* os) {
  *os << c.name;
}

double TrueShare(const Synthetic& s, const std::vector<int>& layers) {
  std::size_t right = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) right += layers[i] == s.trueLayers[i] ? 1 : 0;
  return static_cast<double>(right) / static_cast<double>(layers.size());
}

class NoisyLines : public ::testing::TestWithParam<NoisyCase> {};

TEST_P(NoisyLines, MostPicksGetTheirTrueLayer) {
  const NoisyCase& c = GetParam();
  const Synthetic s = MakeSurvey(c.shots, c.model, c.noise);
  LayerAssignmentOptions options;
  options.Layers = c.layers;
  LayerAssignmentReport report;
  const double share = TrueShare(s, AssignLayers(s.survey, options, &report));
  options.Rule = BreakRule::BestFit;
  const double bestFitShare = TrueShare(s, AssignLayers(s.survey, options));
  std::cout << c.name << ": " << 100 * share
            << " % true layers (best fit of lines: " << 100 * bestFitShare << " %)\n";
  EXPECT_GE(share, c.leastShare);
}

INSTANTIATE_TEST_SUITE_P(Table, NoisyLines, ::testing::ValuesIn(NoisyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssignLayers, ASideUnlikeItsNeighboursIsFlaggedAndTakesTheirCrossover) {
  // 1 over 3 km/s; 5 m thick (crossover 14.14 m) except under the shot at
  // 60 m, where it is 15 m (crossover 42.4 m): three times its neighbours'.
  const LineModel model = [](const Shot& shot, double x, double y) {
    return Layered({1, 3}, {shot.x == 60 ? 15.0 : 5.0})(x - shot.x, y - shot.y);
  };
  const Synthetic s = MakeSurvey(ShotsAlong({0, 20, 40, 60, 80, 100, 120}, Line(0, 120, 2)), model);
  const double crossover = 10 * std::sqrt(2.0);
  for (const double ratio : {2.0, 0.0}) {
    LayerAssignmentOptions options;
    options.NeighbourRatio = ratio;
    LayerAssignmentReport report;
    AssignLayers(s.survey, options, &report);
    for (const SideReport& side : report.Sides) {
      const bool odd = side.Source == 3;
      EXPECT_EQ(side.Flagged, odd && ratio > 0) << side.Source << " ratio " << ratio;
      const double own = odd ? 3 * crossover : crossover;
      EXPECT_NEAR(side.OwnCrossover, own, 1e-9) << side.Source;
      EXPECT_NEAR(side.Crossovers[0], odd && ratio > 0 ? crossover : own, 1e-9) << side.Source;
    }
    EXPECT_EQ(report.FlaggedSectors, ratio > 0 ? 2 : 0);
  }
}

TEST(AssignLayers, ReciprocalPicksGetOneLayer) {
  // Shots at 0 and 20 m over geophones every 2 m, each shot on a geophone.
  // 1 over 3 km/s; the layer is 6.72 m thick under the first shot
  // (crossover 19 m, so its pick at 20 m is a head wave) and 7.42 m under
  // the second (crossover 21 m: its pick at 0 m, 20 m away, is direct).
  const LineModel model = [](const Shot& shot, double x, double y) {
    const double crossover = shot.x == 0 ? 19 : 21;
    return Layered({1, 3}, {crossover / (2 * std::sqrt(2.0))})(x - shot.x, y - shot.y);
  };
  const Synthetic s = MakeSurvey(ShotsAlong({0, 20}, Line(-40, 60, 2)), model);
  std::size_t fromFirst = 0, fromSecond = 0;
  for (std::size_t i = 0; i < s.offsets.size(); ++i) {
    const bool first = s.survey.TimeData[i].Source == 0;
    if (first && s.survey.ReceiverXY[i].X == 20) fromFirst = i;
    if (!first && s.survey.ReceiverXY[i].X == 0) fromSecond = i;
  }
  struct Case {
    const char* name;
    bool pairs;
    bool fixSecond;
    int first, second;  // layers of the two picks
  };
  // The pick farther from its side's crossover, relative to it, is the
  // surer one: 1 / 19 against 1 / 21. A fixed side wins outright.
  const Case cases[] = {{"pairs off", false, false, 2, 1},
                        {"pairs on", true, false, 2, 2},
                        {"second side fixed", true, true, 1, 1}};
  for (const Case& c : cases) {
    LayerAssignmentOptions options;
    options.ReciprocalPairs = c.pairs;
    // The second shot's side towards -x is sector 0.
    if (c.fixSecond) options.Fixed.push_back({1, 0, {21}});
    LayerAssignmentReport report;
    const std::vector<int> layers = AssignLayers(s.survey, options, &report);
    EXPECT_EQ(layers[fromFirst], c.first) << c.name;
    EXPECT_EQ(layers[fromSecond], c.second) << c.name;
    EXPECT_EQ(report.ReciprocalPairs, c.pairs ? 1 : 0) << c.name;
    EXPECT_EQ(report.FixedSectors, c.fixSecond ? 1 : 0) << c.name;
  }
}

TEST(AssignLayers, AFixedSideKeepsTheCrossoverGiven) {
  const Synthetic s = MakeSurvey({{0, 0, Line(-60, 60, 2)}}, Layered({1, 3}, {5}));
  LayerAssignmentOptions options;
  options.Fixed.push_back({0, 4, {30}});  // sector 4 of 8: towards +x
  LayerAssignmentReport report;
  const std::vector<int> layers = AssignLayers(s.survey, options, &report);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const double x = s.survey.ReceiverXY[i].X;
    const int expected = x > 0 ? (x < 30 ? 1 : 2) : s.trueLayers[i];
    EXPECT_EQ(layers[i], expected) << x;
  }
  EXPECT_EQ(report.FixedSectors, 1);
  EXPECT_EQ(report.FittedSectors, 1);
}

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
