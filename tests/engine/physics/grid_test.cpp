/*
 * Turns small surveys into run geometries and checks the grid arithmetic that cell lookups depend
 * on. A survey's coordinates and raw times are divided by the spacing, the scaled bounding box
 * gives the column and row counts, and scaled points are then mapped to cells. The count cases pin
 * the rounding at both ends of the box, and random surveys confirm that the resulting grid holds
 * its own points. The last tests take the point-to-cell and distance functions alone.
 */
#include "engine/physics/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/engine_fixtures.h"
#include "support/param_names.h"

namespace stratovel {
namespace {

using testing::ArrivalInput;
using testing::MakeSurvey;

// A survey whose bounding box is exactly xMin..xMax by yMin..yMax.
Survey BoxSurvey(double xMin, double xMax, double yMin, double yMax) {
  // The single source sits at the lower corner and the single receiver at the upper one, so these
  // two points alone set the box. The raw time is 10.
  return MakeSurvey({{xMin, yMin}}, {{0, {xMax, yMax}, 10.0, 2.0}});
}

struct CountCase {
  double xMin, xMax, spacing;
  int expectedNX;
};

class CellCountTest : public ::testing::TestWithParam<CountCase> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountCase.
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.xMin << ".." << c.xMax << " by " << c.spacing;
}

// GridNX = Round(xMax/spacing) - floor(xMin/spacing) + 1, Round ties to even.
INSTANTIATE_TEST_SUITE_P(
    Counts, CellCountTest,
    ::testing::Values(CountCase{0.0, 7.5, 2.5, 4},     // 0..3: Round(3) + 1
                      CountCase{0.0, 7.5, 3.0, 3},     // 0..2.5: Round(2.5) = 2 (even) + 1
                      CountCase{0.0, 10.5, 3.0, 5},    // 0..3.5: Round(3.5) = 4 (even) + 1
                      CountCase{-1.9, 1.4, 1.0, 4},    // 1 - floor(-1.9) + 1 = 1 + 2 + 1
                      CountCase{0.1, 3.4, 1.0, 4},     // the same survey shifted by +2: 3 - 0 + 1
                      CountCase{-5.0, -2.0, 1.0, 4}),  // -2 - (-5) + 1
    [](const auto& info) {
      // Test names must be unique and may not hold signs or points, so each number goes through
      // NameFromNumber.
      const CountCase& c = info.param;
      return "From" + testing::NameFromNumber(c.xMin) + "To" + testing::NameFromNumber(c.xMax) +
             "By" + testing::NameFromNumber(c.spacing);
    });

// The box has the same range in x and y, so one expected count serves both axes.
TEST_P(CellCountTest, CountsColumnsAndRowsAlike) {
  const CountCase& c = GetParam();
  const RunGeometry g = BuildRunGeometry(BoxSurvey(c.xMin, c.xMax, c.xMin, c.xMax), c.spacing);
  EXPECT_EQ(g.GridNX, c.expectedNX);
  EXPECT_EQ(g.GridNY, c.expectedNX);
  // The scaled minimum keeps its fraction: -1.9 at spacing 1 stays -1.9, although the count uses
  // its floor, -2.
  EXPECT_DOUBLE_EQ(g.GridXMin, c.xMin / c.spacing);
  EXPECT_DOUBLE_EQ(g.GridYMax, c.xMax / c.spacing);
}

TEST(RunGeometryTest, ScalesPositionsAndTimesAndCopiesCounts) {
  const Survey s = MakeSurvey({{0, 0}, {5, 10}},
                              {{0, {10, 0}, 4.0, 1.0}, {1, {10, 0}, 6.0, 2.0}, {1, {0, 10}, 8, 2}});
  const RunGeometry g = BuildRunGeometry(s, 2.5);
  ASSERT_EQ(g.SourceGrid.size(), 2u);
  EXPECT_DOUBLE_EQ(g.SourceGrid[1].X, 2.0);
  EXPECT_DOUBLE_EQ(g.SourceGrid[1].Y, 4.0);
  // ReceiverGrid has an entry per arrival, so index 2 is the third arrival's receiver: 10 / 2.5 =
  // 4.
  EXPECT_DOUBLE_EQ(g.ReceiverGrid[2].Y, 4.0);
  EXPECT_DOUBLE_EQ(g.TimeData[0].Time, 1.6);
  EXPECT_DOUBLE_EQ(g.TimeData[2].Time, 3.2);
  EXPECT_EQ(g.LayerCount, 2);
  EXPECT_EQ(g.SourceCount, 2);
  // Two arrivals share the receiver at (10, 0), which counts once.
  EXPECT_EQ(g.ReceiverCount, 2);
  EXPECT_EQ(g.ArrivalCount, 3);
  EXPECT_EQ(g.GridNX, 5);  // 0..4
  EXPECT_EQ(g.GridNY, 5);
}

TEST(RunGeometryTest, TimesComeFromRawTimesSoRunsNeverDivideTwice) {
  Survey s = BoxSurvey(0, 4, 0, 4);
  s.TimeData[0].Time = 999.0;  // as left by an earlier scaling
  // The raw time 10 over spacing 2 gives 5; starting from the stale 999 would give 499.5.
  EXPECT_DOUBLE_EQ(BuildRunGeometry(s, 2.0).TimeData[0].Time, 5.0);
}

// Every source and receiver lies in a cell of the grid, also for surveys at
// negative coordinates and odd spacings.
TEST(RunGeometryTest, EverySurveyPointFallsInsideTheGrid) {
  // The fixed seed repeats the same surveys on every run, so a reported trial number can be
  // reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-37.3, 41.9);
  const double spacings[] = {0.01, 0.3, 1.0, 2.5, 3.0, 7.7};
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<TCoord> sources;
    std::vector<ArrivalInput> arrivals;
    for (int k = 0; k < 4; ++k) sources.push_back({coordinate(random), coordinate(random)});
    for (int k = 0; k < 8; ++k)
      arrivals.push_back({k % 4, {coordinate(random), coordinate(random)}, 1, 2});
    const RunGeometry g = BuildRunGeometry(MakeSurvey(sources, arrivals), spacings[trial % 6]);
    auto inside = [&](const TCoord& p) {
      const CellIndex c = g.CellOf(p);
      return c.IX >= 0 && c.IX < g.GridNX && c.IY >= 0 && c.IY < g.GridNY;
    };
    for (const TCoord& p : g.SourceGrid) EXPECT_TRUE(inside(p)) << trial;
    for (const TCoord& p : g.ReceiverGrid) EXPECT_TRUE(inside(p)) << trial;
  }
}

TEST(PointToCellTest, TruncatesSoABoundaryBelongsToTheCellAbove) {
  EXPECT_EQ(PointToCell(3.0, 0.0).IX, 3);
  EXPECT_EQ(PointToCell(2.9999, 0.5).IX, 2);
  EXPECT_EQ(PointToCell(0.5, 7.0).IY, 7);
}

TEST(PointDistanceTest, EuclideanInExtendedPrecision) {
  EXPECT_DOUBLE_EQ(PointDistance(1, 2, 4, 6), 5.0);
  // The squares overflow a double but not the extended format: 3-4-5 at 1e200.
  EXPECT_DOUBLE_EQ(PointDistance(0, 0, 3e200, 4e200), 5e200);
  EXPECT_EQ(PointDistance(1.5, 1.5, 1.5, 1.5), 0.0);
}

}  // namespace
}  // namespace stratovel
