#include "engine/physics/linear_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/physics/ray_tracing.h"
#include "support/fake_host.h"
#include "support/param_names.h"
#include "survey/known_velocity_row.h"

namespace stratovel {
namespace {

using testing::ArrivalInput;
using testing::FakeHost;
using testing::MakeSurvey;
using Row = std::map<int, double>;

const double kSqrt075 = std::sqrt(0.75);  // delay of vu = 1 over vl = 2

// The non-zero entries of one equation, after checking the storage
// contract: ascending unknowns, each once, inside 0..P-1, zeros only for
// delay coefficients (thickness unknowns), which keep their place.
Row RowOf(const SparseSystem& s, int i) {
  Row row;
  int previous = -1;
  for (std::int64_t e = s.RowStart[i]; e < s.RowStart[i + 1]; ++e) {
    EXPECT_GT(s.Column[e], previous) << "equation " << i;
    EXPECT_LT(s.Column[e], s.UnknownCount) << "equation " << i;
    previous = s.Column[e];
    if (s.Value[e] == 0.0) {
      EXPECT_LT(s.Column[e], s.ThicknessCount) << "equation " << i;
      continue;
    }
    row[s.Column[e]] = s.Value[e];
  }
  return row;
}

void ExpectRow(const SparseSystem& s, int i, const Row& expected) {
  const Row actual = RowOf(s, i);
  ASSERT_EQ(actual.size(), expected.size()) << "equation " << i;
  for (const auto& [unknown, value] : expected) {
    ASSERT_TRUE(actual.count(unknown)) << "equation " << i << " unknown " << unknown;
    EXPECT_NEAR(actual.at(unknown), value, 1e-12) << "equation " << i << " unknown " << unknown;
  }
}

Settings DefaultSettings() {
  return Settings{};
}

// Two layers on a 3 x 3 grid (spacing 1, the source at (0, 0) fixes the
// origin; the largest coordinate 2.5 gives Round(2.5) + 1 = 3 cells).
// Sources s0 (0.5, 0.5), s1 (2.5, 0.5) standing on receiver r0, s2 (0, 0).
// Unknowns: sources 0..2, receivers 3..4, slownesses 5 + cell.
// Layer 0 is 1 everywhere, layer 1 is 2 except 0.5 in cell (0, 2).
class TwoLayerSystemTest : public ::testing::Test {
 protected:
  TwoLayerSystemTest()
      : geometry(BuildRunGeometry(
            MakeSurvey(
                {{0.5, 0.5}, {2.5, 0.5}, {0, 0}},
                {{0, {2.5, 0.5}, 3.0, 2.0}, {0, {0.5, 2.5}, 4.0, 2.0}, {0, {2.5, 0.5}, 1.0, 1.0}}),
            1.0)),
        velocity(2, 3, 3, 1.0) {
    for (int ix = 0; ix < 3; ++ix)
      for (int iy = 0; iy < 3; ++iy) velocity.At(1, ix, iy) = 2.0;
    velocity.At(1, 0, 2) = 0.5;
    knownRows = {
        {"1.5", "1.5", "2.5", "2"},    // cell (1, 1): unknown 9, d = 0.4
        {"3.2", "0.5", "4", "2"},      // column 3 is past the grid (would wrap to (0, 1))
        {"-0.5", "1", "5", "2"},       // floor(-0.5) = -1 (truncation would give column 0)
        {"1", "1", "-8", "3"},         // layer 3 of a two-layer model
        {" 2.9", "2.0", "0.5", "2.7"}  // layer 2, cell (2, 2): unknown 13, d = 2
    };
  }
  RunGeometry geometry;
  Grid3 velocity;
  FakeHost host;
  std::vector<KnownVelocityRow> knownRows;
};

TEST_F(TwoLayerSystemTest, CoefficientsAndDataMatchTheHandWorkedSystem) {
  ASSERT_EQ(geometry.GridNX, 3);
  ASSERT_EQ(geometry.GridNY, 3);
  const SystemBuilder builder(geometry, DefaultSettings(), knownRows, host);
  SparseSystem s;
  builder.Build(velocity, s);
  EXPECT_EQ(s.UnknownCount, 14);  // 1 * (3 + 2 + 9)
  EXPECT_EQ(s.ThicknessCount, 5);
  EXPECT_EQ(s.EquationCount, 9);  // 3 arrivals + 1 pair + 5 known rows
  // s0 -> r0 along y = 0.5 through cells 0, 1, 2 (0.5, 1, 0.5).
  ExpectRow(s, 0, {{0, kSqrt075}, {3, kSqrt075}, {5, 0.5}, {6, 1.0}, {7, 0.5}});
  // s0 -> r1 up column 0 through cells 0, 3, 6; r1's cell has vl < vu: no delay.
  ExpectRow(s, 1, {{0, kSqrt075}, {5, 0.5}, {8, 1.0}, {11, 0.5}});
  ExpectRow(s, 2, {});                     // direct wave
  ExpectRow(s, 3, {{1, 1.0}, {3, -1.0}});  // pair s1 on r0
  ExpectRow(s, 4, {{9, 1.0}});
  ExpectRow(s, 5, {});
  ExpectRow(s, 6, {});
  ExpectRow(s, 7, {});
  ExpectRow(s, 8, {{13, 1.0}});
  // The ignored rows 2 to 4 have no entry and no data, so that they add
  // nothing to the misfit.
  const std::vector<double> data = {3.0, 4.0, 0.0, 0.0, 0.4, 0.0, 0.0, 0.0, 2.0};
  ASSERT_EQ(s.Data.size(), data.size());
  for (std::size_t i = 0; i < data.size(); ++i) EXPECT_DOUBLE_EQ(s.Data[i], data[i]) << i;
}

TEST_F(TwoLayerSystemTest, IgnoredKnownRowsAreReportedOnce) {
  const SystemBuilder builder(geometry, DefaultSettings(), knownRows, host);
  SparseSystem s;
  builder.Build(velocity, s);
  builder.Build(velocity, s);
  EXPECT_EQ(builder.IgnoredKnownRows(), (std::vector<int>{2, 3, 4}));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("rows: 2, 3, 4"), std::string::npos) << host.errors[0];
}

struct BadRowCase {
  std::string name;
  KnownVelocityRow row;
  bool conversion;  // else division by zero
  std::string inMessage;
};

class BadKnownRowTest : public ::testing::TestWithParam<BadRowCase> {};

void PrintTo(const BadRowCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadKnownRowTest,
    ::testing::Values(
        BadRowCase{"BadX", {"1,5", "1", "2", "2"}, true, "1,5"},
        BadRowCase{"BadLayer", {"1", "1", "2", "two"}, true, "two"},
        BadRowCase{"BadVelocity", {"1", "1", "", "2"}, true, "\"\""},
        BadRowCase{"ZeroVelocity", {"1", "1", "0", "2"}, false, "Division by zero"},
        // The velocity of an ignored row is converted as well, so 0 still fails.
        BadRowCase{"ZeroVelocityIgnoredRow", {"99", "1", "0.0", "2"}, false, "Division by zero"}),
    [](const auto& info) { return info.param.name; });

TEST_P(BadKnownRowTest, EndsTheRunWithTheRightError) {
  const BadRowCase& c = GetParam();
  const RunGeometry g = BuildRunGeometry(MakeSurvey({{0, 0}}, {{0, {2, 2}, 3.0, 2.0}}), 1.0);
  FakeHost host;
  const std::vector<KnownVelocityRow> rows = {{"1", "1", "2", "2"}, c.row};
  try {
    SystemBuilder builder(g, DefaultSettings(), rows, host);
    FAIL() << "no error";
  } catch (const ConversionError& e) {
    EXPECT_TRUE(c.conversion) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
  } catch (const ArithmeticError& e) {
    EXPECT_FALSE(c.conversion) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind(c.inMessage, 0), 0u) << e.what();
  }
}

struct DelayCase {
  double vu, vl, expected;
};

class DelayCoefficientTest : public ::testing::TestWithParam<DelayCase> {};

void PrintTo(const DelayCase& c, std::ostream* os) {
  *os << "vu " << c.vu << ", vl " << c.vl;
}

// (1/vu)·sqrt(1 - (vu/vl)²) with signed values; 0 when vu = 0 or |vl| <= |vu|.
// The marker -1 below the top counts with magnitude 1.
INSTANTIATE_TEST_SUITE_P(
    Velocities, DelayCoefficientTest,
    ::testing::Values(DelayCase{1.0, 2.0, kSqrt075}, DelayCase{1.0, -2.0, kSqrt075},
                      DelayCase{0.0, 2.0, 0.0}, DelayCase{2.0, 2.0, 0.0}, DelayCase{2.0, -2.0, 0.0},
                      DelayCase{2.0, 1.0, 0.0},
                      DelayCase{0.5, -1.0, 2.0 * kSqrt075},           // 2·sqrt(1 - 0.25)
                      DelayCase{1.5, -1.0, 0.0},                      // marker, |vu| >= 1
                      DelayCase{-0.5, 2.0, -2.0 * std::sqrt(0.9375)}  // -2·sqrt(1 - 1/16)
                      ),
    [](const auto& info) {
      return "Upper" + testing::NameFromNumber(info.param.vu) + "Lower" +
             testing::NameFromNumber(info.param.vl);
    });

// Source and receiver at the same point of a one-cell grid: the ray has no
// length, so the equation holds just the two delays, and d is the time only
// when a delay is non-zero.
TEST_P(DelayCoefficientTest, SourceAndReceiverDelays) {
  const DelayCase& c = GetParam();
  const RunGeometry g = BuildRunGeometry(MakeSurvey({{0, 0}}, {{0, {0, 0}, 3.0, 2.0}}), 1.0);
  FakeHost host;
  const SystemBuilder builder(g, DefaultSettings(), {}, host);
  Grid3 velocity(2, 1, 1, c.vu);
  velocity.At(1, 0, 0) = c.vl;
  SparseSystem s;
  builder.Build(velocity, s);
  if (c.expected == 0.0) {
    ExpectRow(s, 0, {});
    EXPECT_EQ(s.Data[0], 0.0);
  } else {
    ExpectRow(s, 0, {{0, c.expected}, {1, c.expected}});
    EXPECT_EQ(s.Data[0], 3.0);
  }
  ExpectRow(s, 1, {{0, 1.0}, {1, -1.0}});  // the source stands on the receiver
}

// Three layers, grid 3 x 1 (cells 0..2), s0 (0.5, 0.5) -> r0 (1.5, 0.5), s1 at
// (0, 0). Unknowns: sources 2j + s (0..3), receiver 4 + j, slownesses of plane
// j + 1 at 6 + 3j + cell. The ray: 0.5 in cell 0, 0.5 in cell 1.
class ThreeLayerSystemTest : public ::testing::Test {
 protected:
  ThreeLayerSystemTest()
      : geometry(BuildRunGeometry(MakeSurvey({{0.5, 0.5}, {0, 0}}, {{0, {1.5, 0.5}, 5.0, 3.0},
                                                                    {0, {1.5, 0.5}, 2.0, 2.0}}),
                                  1.0)),
        velocity(3, 3, 1, 1.0) {
    velocity.At(1, 0, 0) = 2.0;
    velocity.At(1, 1, 0) = 0.8;
    velocity.At(1, 2, 0) = 2.0;
    for (int ix = 0; ix < 3; ++ix) velocity.At(2, ix, 0) = -1.0;  // not yet determined
  }
  RunGeometry geometry;
  Grid3 velocity;
  FakeHost host;
};

TEST_F(ThreeLayerSystemTest, FirstIterationWithMarkersBelow) {
  ASSERT_EQ(geometry.GridNX, 3);
  ASSERT_EQ(geometry.GridNY, 1);
  const SystemBuilder builder(geometry, DefaultSettings(), {}, host);
  SparseSystem s;
  builder.Build(velocity, s);
  EXPECT_EQ(s.UnknownCount, 12);  // 2 * (2 + 1 + 3)
  // Source cell 0: plane 0 sqrt(0.75) (1 over 2); plane 1 0 (2 over -1).
  // Receiver cell 1: plane 0 0 (1 over 0.8); plane 1 (1/0.8)·sqrt(1 - 0.64) = 0.75.
  // Path in the slownesses of planes 1 and 2.
  ExpectRow(s, 0, {{0, kSqrt075}, {5, 0.75}, {6, 0.5}, {7, 0.5}, {9, 0.5}, {10, 0.5}});
  ExpectRow(s, 1, {{0, kSqrt075}, {6, 0.5}, {7, 0.5}});  // layer 2: plane 0 only
  EXPECT_EQ(s.Data, (std::vector<double>{5.0, 2.0}));
}

TEST_F(ThreeLayerSystemTest, LaterIterationReusesTheSystem) {
  const SystemBuilder builder(geometry, DefaultSettings(), {}, host);
  SparseSystem s;
  builder.Build(velocity, s);
  velocity.At(1, 0, 0) = 3.0;
  velocity.At(2, 0, 0) = 4.0;
  velocity.At(2, 1, 0) = 2.0;
  builder.Build(velocity, s);
  // Cell 0: plane 0 sqrt(1 - 1/9) = 0.9428..., plane 1 (1/3)·sqrt(1 - 9/16) = sqrt(7)/12.
  // Cell 1: plane 0 still 0; plane 1 (1/0.8)·sqrt(1 - 0.16).
  ExpectRow(s, 0,
            {{0, std::sqrt(8.0 / 9)},
             {2, std::sqrt(7.0) / 12},
             {5, 1.25 * std::sqrt(0.84)},
             {6, 0.5},
             {7, 0.5},
             {9, 0.5},
             {10, 0.5}});
  ExpectRow(s, 1, {{0, std::sqrt(8.0 / 9)}, {6, 0.5}, {7, 0.5}});
  // Seven and three non-zero entries plus the zero receiver delay of plane 0
  // (cell 1) in each row: delay coefficients keep their places so that later
  // iterations update them in place.
  EXPECT_EQ(s.RowStart.back(), 12);
}

// A system the builder did not fill before (another object) is laid out
// again and comes out equal, without repeating the messages of the rays.
TEST_F(ThreeLayerSystemTest, AnotherSystemObjectGetsTheSameEquations) {
  const SystemBuilder builder(geometry, DefaultSettings(), {}, host);
  SparseSystem first, second;
  builder.Build(velocity, first);
  builder.Build(velocity, second);
  EXPECT_EQ(first.RowStart, second.RowStart);
  EXPECT_EQ(first.Column, second.Column);
  EXPECT_EQ(first.Value, second.Value);
  EXPECT_EQ(first.Data, second.Data);
  EXPECT_TRUE(host.errors.empty());
}

// The ray (5, 20) -> (27, 6) passes the corner (16, 13) with a segment a few
// ulps long whose midpoint lies in cell (15, 13). The line enters that cell
// at (15, 20 - 70/11) and leaves it at (16, 13): its coefficient must stay
// the real length sqrt(1 + (7/11)²), and all coefficients add up to the
// source-receiver distance sqrt(22² + 14²).
TEST(TinySegmentTest, CornerPassKeepsTheRealLength) {
  const RunGeometry g =
      BuildRunGeometry(MakeSurvey({{5, 20}, {0, 0}}, {{0, {27, 6}, 30.0, 2.0}}), 1.0);
  ASSERT_EQ(g.GridNX, 28);
  FakeHost host;
  const SystemBuilder builder(g, DefaultSettings(), {}, host);
  Grid3 velocity(2, g.GridNX, g.GridNY, 1.0);
  SparseSystem s;
  builder.Build(velocity, s);  // vl == vu: no delays, only the path
  const Row row = RowOf(s, 0);
  const int unknown = s.ThicknessCount + g.GridNX * 13 + 15;
  ASSERT_TRUE(row.count(unknown));
  EXPECT_NEAR(row.at(unknown), std::hypot(1.0, 7.0 / 11), 1e-12);
  double total = 0.0;
  for (const auto& entry : row) total += entry.second;
  EXPECT_NEAR(total, std::hypot(22.0, 14.0), 1e-9);
}

// On a grid wider than 255 cells, with rays in every direction, each
// equation's path coefficients equal those written segment by segment into a
// map (a later segment of the same cell replacing an earlier one).
TEST(PathCoefficientTest, MatchesSegmentBySegmentWriting) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> x(0.0, 299.0), y(0.0, 39.0);
  std::vector<TCoord> sources;
  std::vector<ArrivalInput> arrivals;
  for (int k = 0; k < 6; ++k) sources.push_back({x(random), y(random)});
  sources.push_back({0, 0});
  sources.push_back({299, 39});
  for (int s = 0; s < 6; ++s)
    for (int k = 0; k < 10; ++k) arrivals.push_back({s, {x(random), y(random)}, 1.0, 2.0});
  const RunGeometry g = BuildRunGeometry(MakeSurvey(sources, arrivals), 1.0);
  ASSERT_EQ(g.GridNX, 300);
  FakeHost host;
  const Settings settings = DefaultSettings();
  const SystemBuilder builder(g, settings, {}, host);
  SparseSystem s;
  builder.Build(Grid3(2, g.GridNX, g.GridNY, 1.0), s);  // no delays
  std::vector<TCtverCoord> segments;
  for (int i = 0; i < g.ArrivalCount; ++i) {
    const TCoord& src = g.SourceGrid[static_cast<int>(g.TimeData[i].Source)];
    const TCoord& rcv = g.ReceiverGrid[i];
    TraceRayCells(g.GridNX, g.RelativeX(src.X), g.RelativeY(src.Y), g.RelativeX(rcv.X),
                  g.RelativeY(rcv.Y), settings.NumericZero, host, segments);
    Row expected;
    for (const TCtverCoord& seg : segments)
      if (seg.Length > settings.NumericZero)
        expected[s.ThicknessCount + static_cast<int>(seg.Cell)] = seg.Length;
    ExpectRow(s, i, expected);
  }
}

// Flat layers: v1 = 1.2 above a refractor at thickness h = 3 grid units, v2 =
// 2.5 below. The exact refraction time (grid units) of a source-receiver
// distance x is t = 2·h·sqrt(1/v1² - 1/v2²) + x / v2; with all thicknesses h
// and all slownesses 1/v2 the equations must reproduce it. Coordinates are
// in file units at spacing 2.5, times accordingly.
TEST(FlatLayerPropertyTest, EquationsReproduceRefractionTimes) {
  const double spacing = 2.5, v1 = 1.2, v2 = 2.5, h = 3.0;
  const double delay = std::sqrt(1 / (v1 * v1) - 1 / (v2 * v2));
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(0.0, 50.0);
  std::vector<TCoord> sources, receivers;
  for (int k = 0; k < 4; ++k) sources.push_back({coordinate(random), coordinate(random)});
  for (int k = 0; k < 9; ++k) receivers.push_back({coordinate(random), coordinate(random)});
  std::vector<ArrivalInput> arrivals;
  for (int s = 0; s < 4; ++s)
    for (const TCoord& r : receivers) {
      const double x = std::hypot(r.X - sources[s].X, r.Y - sources[s].Y) / spacing;
      arrivals.push_back({s, r, spacing * (2 * h * delay + x / v2), 2.0});
    }
  const RunGeometry g = BuildRunGeometry(MakeSurvey(sources, arrivals), spacing);
  FakeHost host;
  const SystemBuilder builder(g, DefaultSettings(), {}, host);
  Grid3 velocity(2, g.GridNX, g.GridNY, v1);
  for (int ix = 0; ix < g.GridNX; ++ix)
    for (int iy = 0; iy < g.GridNY; ++iy) velocity.At(1, ix, iy) = v2;
  SparseSystem s;
  builder.Build(velocity, s);
  std::vector<double> truth(s.UnknownCount, 1 / v2);
  for (int k = 0; k < s.ThicknessCount; ++k) truth[k] = h;
  const std::vector<double> predicted = s.Multiply(truth);
  for (int i = 0; i < g.ArrivalCount; ++i) {
    RowOf(s, i);
    EXPECT_NEAR(predicted[i], s.Data[i], 1e-9) << "arrival " << i;
  }
  EXPECT_TRUE(host.errors.empty());
}

}  // namespace
}  // namespace stratovel

namespace stratovel {
namespace {

// Random sources and receivers; every pair records a head wave along layer 2
// and one along layer 3, with thicknesses that differ from node to node:
//   t2 = x/v2 + (h0(s) + h0(r))·c02
//   t3 = x/v3 + (h0(s) + h0(r))·c03 + (h1(s) + h1(r))·c13,  cjk = sqrt(1/vj² - 1/vk²)
// (velocity planes 0, 1, 2 = v1, v2, v3). With the physical equations the
// true unknowns reproduce every time.
TEST(ThreeLayerPhysicalTest, EquationsReproduceHeadWaveTimes) {
  const double spacing = 2.0, v[3] = {0.5, 1.5, 3.5};
  auto c = [&](int j, int k) { return std::sqrt(1 / (v[j] * v[j]) - 1 / (v[k] * v[k])); };
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(0.0, 40.0), thickness(1.0, 5.0);
  std::vector<TCoord> sources, receivers;
  for (int k = 0; k < 3; ++k) sources.push_back({coordinate(random), coordinate(random)});
  for (int k = 0; k < 7; ++k) receivers.push_back({coordinate(random), coordinate(random)});
  std::vector<double> h0s, h1s, h0r, h1r;  // grid units
  for (int k = 0; k < 3; ++k) h0s.push_back(thickness(random)), h1s.push_back(thickness(random));
  for (int k = 0; k < 7; ++k) h0r.push_back(thickness(random)), h1r.push_back(thickness(random));
  std::vector<ArrivalInput> arrivals;
  for (int s = 0; s < 3; ++s)
    for (int r = 0; r < 7; ++r) {
      const TCoord& p = receivers[static_cast<std::size_t>(r)];
      const double x = std::hypot(p.X - sources[s].X, p.Y - sources[s].Y) / spacing;
      const double t2 = x / v[1] + (h0s[s] + h0r[r]) * c(0, 1);
      const double t3 = x / v[2] + (h0s[s] + h0r[r]) * c(0, 2) + (h1s[s] + h1r[r]) * c(1, 2);
      arrivals.push_back({s, p, spacing * t2, 2.0});
      arrivals.push_back({s, p, spacing * t3, 3.0});
    }
  const RunGeometry g = BuildRunGeometry(MakeSurvey(sources, arrivals), spacing);
  Settings settings;
  settings.LayerEquations = LayerEquationKind::Physical;
  FakeHost host;
  const SystemBuilder builder(g, settings, {}, host);
  Grid3 velocity(3, g.GridNX, g.GridNY, v[0]);
  for (int ix = 0; ix < g.GridNX; ++ix)
    for (int iy = 0; iy < g.GridNY; ++iy) {
      velocity.At(1, ix, iy) = v[1];
      velocity.At(2, ix, iy) = v[2];
    }
  SparseSystem s;
  builder.Build(velocity, s);

  const UnknownLayout& layout = builder.Layout();
  std::vector<double> truth(static_cast<std::size_t>(s.UnknownCount));
  for (int k = 0; k < 3; ++k) {
    truth[layout.SourceThickness(0, k)] = h0s[k];
    truth[layout.SourceThickness(1, k)] = h1s[k];
  }
  // Every receiver position is distinct, so receiver r is distinct receiver r.
  for (int k = 0; k < 7; ++k) {
    truth[layout.ReceiverThickness(0, k)] = h0r[k];
    truth[layout.ReceiverThickness(1, k)] = h1r[k];
  }
  for (int cell = 0; cell < layout.Cells(); ++cell) {
    truth[layout.CellSlowness(0, cell)] = 1 / v[1];
    truth[layout.CellSlowness(1, cell)] = 1 / v[2];
  }
  const std::vector<double> predicted = s.Multiply(truth);
  for (int i = 0; i < g.ArrivalCount; ++i) {
    RowOf(s, i);
    EXPECT_NEAR(predicted[i], s.Data[i], 1e-9) << "arrival " << i;
  }
}

// For two layers both formulations give the same system wherever v0 < v1
// (and the physical one no delay where v0 >= v1, as the earlier one).
TEST(TwoLayerFormulationsTest, GiveTheSameSystem) {
  const std::vector<TCoord> sources = {{0.5, 0.5}, {3.5, 2.5}};
  const std::vector<ArrivalInput> arrivals = {{0, {3.5, 0.5}, 3.0, 2.0},
                                              {0, {1.5, 2.5}, 4.0, 2.0},
                                              {1, {0.5, 0.5}, 5.0, 2.0},
                                              {1, {2.5, 1.5}, 1.0, 1.0}};
  const RunGeometry g = BuildRunGeometry(MakeSurvey(sources, arrivals), 1.0);
  Grid3 velocity(2, g.GridNX, g.GridNY, 0.8);
  for (int ix = 0; ix < g.GridNX; ++ix)
    for (int iy = 0; iy < g.GridNY; ++iy) velocity.At(1, ix, iy) = 1.0 + 0.3 * ix + 0.1 * iy;
  velocity.At(1, 0, 0) = 0.5;  // slower than the top: no delay with either
  FakeHost host;
  Settings earlier, physical;
  physical.LayerEquations = LayerEquationKind::Physical;
  SparseSystem a, b;
  SystemBuilder(g, earlier, {}, host).Build(velocity, a);
  SystemBuilder(g, physical, {}, host).Build(velocity, b);
  EXPECT_EQ(a.RowStart, b.RowStart);
  EXPECT_EQ(a.Column, b.Column);
  ASSERT_EQ(a.Value.size(), b.Value.size());
  for (std::size_t e = 0; e < a.Value.size(); ++e)
    EXPECT_NEAR(a.Value[e], b.Value[e], 1e-12 * std::fabs(a.Value[e])) << "entry " << e;
  EXPECT_EQ(a.Data, b.Data);
}

}  // namespace
}  // namespace stratovel
