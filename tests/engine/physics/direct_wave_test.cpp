#include "engine/physics/direct_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "support/fake_host.h"
#include "support/param_names.h"

namespace stratovel {
namespace {

using testing::ArrivalInput;
using testing::FakeHost;
using testing::MakeSurvey;

struct Layer0 {
  explicit Layer0(const RunGeometry& g)
      : velocity(2, g.GridNX, g.GridNY, -1.0),
        known(static_cast<std::size_t>(g.GridNX) * g.GridNY, 0) {}
  Layer0(int nx, int ny) : velocity(1, nx, ny, -1.0), known(static_cast<std::size_t>(nx) * ny, 0) {}
  int Known(int ix, int iy) const {
    return known[static_cast<std::size_t>(ix) * velocity.NY() + iy];
  }
  void Mark(int ix, int iy, double v) {
    velocity.At(0, ix, iy) = v;
    known[static_cast<std::size_t>(ix) * velocity.NY() + iy] = 1;
  }
  int KnownCount() const {
    int n = 0;
    for (int k : known) n += k;
    return n;
  }
  Grid3 velocity;
  std::vector<int> known;
};

struct MidpointCase {
  double receiverX, time;
  int expectedIX;
  double expectedV;
};

class MidpointTest : public ::testing::TestWithParam<MidpointCase> {};

void PrintTo(const MidpointCase& c, std::ostream* os) {
  *os << "receiver x " << c.receiverX << ", time " << c.time;
}

// Source at (0, 0), receiver at (x, 0); a second source at (8, 2) widens the
// grid to 9 x 3. The midpoint x/2 rounds to the nearest cell, ties to even.
INSTANTIATE_TEST_SUITE_P(Ties, MidpointTest,
                         ::testing::Values(MidpointCase{5.0, 2.0, 2, 2.5},   // 2.5 -> 2
                                           MidpointCase{7.0, 2.0, 4, 3.5},   // 3.5 -> 4
                                           MidpointCase{3.0, 0.5, 2, 6.0},   // 1.5 -> 2
                                           MidpointCase{5.4, 1.0, 3, 5.4}),  // 2.7 -> 3
                         [](const auto& info) {
                           return "ReceiverX" + testing::NameFromNumber(info.param.receiverX) +
                                  "Time" + testing::NameFromNumber(info.param.time);
                         });

TEST_P(MidpointTest, WritesApparentVelocityAtRoundedMidpoint) {
  const MidpointCase& c = GetParam();
  const RunGeometry g =
      BuildRunGeometry(MakeSurvey({{0, 0}, {8, 2}}, {{0, {c.receiverX, 0}, c.time, 1.0}}), 1.0);
  ASSERT_EQ(g.GridNX, 9);
  Layer0 m(g);
  AssignDirectWaveVelocities(m.velocity, m.known, g, 0.001);
  EXPECT_DOUBLE_EQ(m.velocity.At(0, c.expectedIX, 0), c.expectedV);
  EXPECT_EQ(m.Known(c.expectedIX, 0), 1);
  EXPECT_EQ(m.KnownCount(), 1);
}

// Receivers at x = 2, 4, 6, 8 from a source at (0, 0), midpoints in cells
// 1, 2, 3, 4; distances 2, 4, 6, 8. MinArrivalTime 0.5.
TEST(AssignDirectWaveTest, UsesOnlyDirectWavesAtOrAboveTheMinimumTime) {
  const std::vector<ArrivalInput> records = {
      {0, {2, 0}, 0.5, 1.0},   // |t| == minimum: used, v = 4
      {0, {4, 0}, 0.49, 1.0},  // below the minimum: skipped
      {0, {6, 0}, 2.0, 2.0},   // refracted: skipped
      {0, {8, 0}, 4.0, 1.0},   // |t| above the minimum: used, v = 2
      {0, {6, 0}, 2.0, 1.5},   // layer code 1.5 is no direct wave
  };
  const RunGeometry g = BuildRunGeometry(MakeSurvey({{0, 0}}, records), 1.0);
  Layer0 m(g);
  AssignDirectWaveVelocities(m.velocity, m.known, g, 0.5);
  EXPECT_DOUBLE_EQ(m.velocity.At(0, 1, 0), 4.0);
  EXPECT_DOUBLE_EQ(m.velocity.At(0, 4, 0), 2.0);
  EXPECT_EQ(m.velocity.At(0, 2, 0), -1.0);
  EXPECT_EQ(m.velocity.At(0, 3, 0), -1.0);
  EXPECT_EQ(m.KnownCount(), 2);
}

// A time of zero or less gives no velocity, whatever the minimum time and
// the mode: a negative time would give a negative velocity, and through the
// relaxation a negative layer 0 almost everywhere. Cells 1, 2, 3 and 4 are
// the midpoints of receivers 2, 4, 6 and 8 from the source at 0.
TEST(AssignDirectWaveTest, TimesOfZeroOrLessGiveNoVelocity) {
  const std::vector<ArrivalInput> records = {
      {0, {2, 0}, -25.0, 1.0},  // far above the minimum in size
      {0, {4, 0}, 0.0, 1.0},    // zero with a minimum of 0
      {0, {6, 0}, -0.0, 1.0},
      {0, {8, 0}, 4.0, 1.0},  // v = 2
  };
  const RunGeometry g = BuildRunGeometry(MakeSurvey({{0, 0}}, records), 1.0);
  for (const DirectWaveVelocityMode mode :
       {DirectWaveVelocityMode::LastEstimate, DirectWaveVelocityMode::AllEstimates}) {
    for (const double minimum : {0.0, 0.001}) {
      Layer0 m(g);
      AssignDirectWaveVelocities(m.velocity, m.known, g, minimum, mode);
      EXPECT_EQ(m.KnownCount(), 1) << DirectWaveVelocityName(mode) << ", minimum " << minimum;
      EXPECT_DOUBLE_EQ(m.velocity.At(0, 4, 0), 2.0) << DirectWaveVelocityName(mode);
      for (int ix = 1; ix <= 3; ++ix) EXPECT_EQ(m.velocity.At(0, ix, 0), -1.0) << ix;
    }
  }
}

// A record whose negative time sits in the same cell as a positive one
// neither replaces nor dilutes it.
TEST(AssignDirectWaveTest, NegativeTimeLeavesItsCellToTheOtherRecords) {
  const RunGeometry g = BuildRunGeometry(
      MakeSurvey({{0, 0}}, {{0, {4, 0}, 2.0, 1.0}, {0, {4.4, 0}, -1.1, 1.0}}), 1.0);
  for (const DirectWaveVelocityMode mode :
       {DirectWaveVelocityMode::LastEstimate, DirectWaveVelocityMode::AllEstimates}) {
    Layer0 m(g);
    AssignDirectWaveVelocities(m.velocity, m.known, g, 0.001, mode);
    EXPECT_DOUBLE_EQ(m.velocity.At(0, 2, 0), 2.0) << DirectWaveVelocityName(mode);
  }
}

TEST(AssignDirectWaveTest, LaterRecordInTheSameCellWins) {
  // Midpoints 2.0 and 2.2 both round to cell 2.
  const RunGeometry g =
      BuildRunGeometry(MakeSurvey({{0, 0}}, {{0, {4, 0}, 2.0, 1.0}, {0, {4.4, 0}, 1.1, 1.0}}), 1.0);
  Layer0 m(g);
  AssignDirectWaveVelocities(m.velocity, m.known, g, 0.001);
  EXPECT_DOUBLE_EQ(m.velocity.At(0, 2, 0), 4.0);  // 4.4 / 1.1, not 4 / 2 nor a mean
  EXPECT_EQ(m.KnownCount(), 1);
}

// XMin = 1, XMax = 4.5: GridNX = Round(4.5) - 1 + 1 = 4, cells 0..3. The
// midpoint of (4.5, 0) - (4.5, 2) is at relative x 3.5, which rounds to 4 and
// is clamped to the last column 3; relative y 1 gives row 1.
TEST(AssignDirectWaveTest, MidpointPastTheGridIsClampedToItsEdge) {
  const RunGeometry g =
      BuildRunGeometry(MakeSurvey({{1, 0}, {4.5, 0}}, {{1, {4.5, 2}, 4.0, 1.0}}), 1.0);
  ASSERT_EQ(g.GridNX, 4);
  ASSERT_EQ(g.GridNY, 3);
  Layer0 m(g);
  AssignDirectWaveVelocities(m.velocity, m.known, g, 0.001);
  EXPECT_DOUBLE_EQ(m.velocity.At(0, 3, 1), 0.5);
  EXPECT_EQ(m.Known(3, 1), 1);
}

// Sums of distance and time per cell: records 1 and 2 (midpoints 2.0 and
// 2.2, cell 2) pool to (4 + 4.4) / (2 + 1.1); record 3 (midpoint 4) alone
// gives 8 / 4.
TEST(AssignDirectWaveTest, AllEstimatesTakeTotalDistanceOverTotalTime) {
  const RunGeometry g = BuildRunGeometry(
      MakeSurvey({{0, 0}}, {{0, {4, 0}, 2.0, 1.0}, {0, {4.4, 0}, 1.1, 1.0}, {0, {8, 0}, 4.0, 1.0}}),
      1.0);
  Layer0 m(g);
  AssignDirectWaveVelocities(m.velocity, m.known, g, 0.001, DirectWaveVelocityMode::AllEstimates);
  EXPECT_NEAR(m.velocity.At(0, 2, 0), 8.4 / 3.1, 1e-12);
  EXPECT_NEAR(m.velocity.At(0, 4, 0), 2.0, 1e-12);
  EXPECT_EQ(m.KnownCount(), 2);
}

// Three shots along a line into receivers every 1 unit; velocities differ
// from record to record, several records share a cell. With the records in
// reverse order the pooled estimate is the same in every cell (up to the
// rounding of the sums), while the last estimate changes.
TEST(AssignDirectWaveTest, ReversedRecordsChangeNothingWithAllEstimates) {
  std::vector<ArrivalInput> records;
  const std::vector<TCoord> sources = {{0, 0}, {5, 0}, {10, 1}};
  for (int s = 0; s < 3; ++s)
    for (int r = 0; r <= 10; ++r) {
      const double d = std::hypot(r - sources[s].X, 0.5 - sources[s].Y);
      records.push_back({s, {static_cast<double>(r), 0.5}, d / (1.0 + 0.1 * r + 0.05 * s), 1.0});
    }
  std::vector<ArrivalInput> reversed(records.rbegin(), records.rend());
  const RunGeometry forward = BuildRunGeometry(MakeSurvey(sources, records), 1.0);
  const RunGeometry backward = BuildRunGeometry(MakeSurvey(sources, reversed), 1.0);
  int lastDiffers = 0;
  for (const DirectWaveVelocityMode mode :
       {DirectWaveVelocityMode::AllEstimates, DirectWaveVelocityMode::LastEstimate}) {
    Layer0 a(forward), b(backward);
    AssignDirectWaveVelocities(a.velocity, a.known, forward, 0.001, mode);
    AssignDirectWaveVelocities(b.velocity, b.known, backward, 0.001, mode);
    ASSERT_EQ(a.known, b.known);
    for (int ix = 0; ix < forward.GridNX; ++ix)
      for (int iy = 0; iy < forward.GridNY; ++iy) {
        const double va = a.velocity.At(0, ix, iy), vb = b.velocity.At(0, ix, iy);
        if (mode == DirectWaveVelocityMode::AllEstimates)
          EXPECT_NEAR(va, vb, 1e-12 * std::fabs(va)) << ix << ", " << iy;
        else if (std::fabs(va - vb) > 1e-6)
          ++lastDiffers;
      }
  }
  EXPECT_GT(lastDiffers, 0);  // the fixture does tell the two orders apart
}

// A receiver on the source's own position has no offset and gives no
// velocity, in either mode; the other record still sets its cell.
TEST(AssignDirectWaveTest, ZeroOffsetGivesNoVelocity) {
  for (const DirectWaveVelocityMode mode :
       {DirectWaveVelocityMode::LastEstimate, DirectWaveVelocityMode::AllEstimates}) {
    const RunGeometry g = BuildRunGeometry(
        MakeSurvey({{2, 0}}, {{0, {6, 0}, 2.0, 1.0}, {0, {2, 0}, 0.5, 1.0}, {0, {0, 0}, 1.0, 1.0}}),
        1.0);
    Layer0 m(g);
    AssignDirectWaveVelocities(m.velocity, m.known, g, 0.001, mode);
    EXPECT_EQ(m.Known(2, 0), 0) << DirectWaveVelocityName(mode);  // the zero-offset cell
    EXPECT_EQ(m.velocity.At(0, 2, 0), -1.0) << DirectWaveVelocityName(mode);
    EXPECT_DOUBLE_EQ(m.velocity.At(0, 4, 0), 2.0) << DirectWaveVelocityName(mode);
    EXPECT_DOUBLE_EQ(m.velocity.At(0, 1, 0), 2.0) << DirectWaveVelocityName(mode);
  }
}

struct ShapeCase {
  int nx, ny, knownX, knownY;
};

class InterpolationShapeTest : public ::testing::TestWithParam<ShapeCase> {};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.nx << " x " << c.ny << " known at " << c.knownX << ", " << c.knownY;
}

// 2D, one row (X variant), one column (Y variant), a single cell (X variant).
INSTANTIATE_TEST_SUITE_P(Shapes, InterpolationShapeTest,
                         ::testing::Values(ShapeCase{4, 3, 1, 1}, ShapeCase{6, 1, 4, 0},
                                           ShapeCase{1, 5, 0, 2}, ShapeCase{2, 2, 1, 0},
                                           ShapeCase{1, 1, 0, 0}),
                         [](const auto& info) {
                           const ShapeCase& c = info.param;
                           return std::to_string(c.nx) + "x" + std::to_string(c.ny) + "Known" +
                                  std::to_string(c.knownX) + "_" + std::to_string(c.knownY);
                         });

// With no known cell every mean of -1 is -1: the first sweep changes nothing
// and exactly two sweeps run.
TEST_P(InterpolationShapeTest, NoDirectWaveKeepsMarkerAfterTwoSweeps) {
  const ShapeCase& c = GetParam();
  Layer0 m(c.nx, c.ny);
  FakeHost host;
  InterpolateLayerVelocities(m.velocity, 0, InterpolationTolerance, m.known, host);
  for (int ix = 0; ix < c.nx; ++ix)
    for (int iy = 0; iy < c.ny; ++iy) EXPECT_EQ(m.velocity.At(0, ix, iy), -1.0);
  ASSERT_EQ(host.statusTexts.size(), 1u);
  EXPECT_EQ(host.statusTexts[0], "Interpolating v0, iteration 2");
}

// The harmonic fill of a single known value is that value everywhere.
TEST_P(InterpolationShapeTest, SingleKnownCellFillsTheLayer) {
  const ShapeCase& c = GetParam();
  Layer0 m(c.nx, c.ny);
  m.Mark(c.knownX, c.knownY, 2.0);
  FakeHost host;
  InterpolateLayerVelocities(m.velocity, 0, InterpolationTolerance, m.known, host);
  for (int ix = 0; ix < c.nx; ++ix)
    for (int iy = 0; iy < c.ny; ++iy) EXPECT_NEAR(m.velocity.At(0, ix, iy), 2.0, 1e-7);
  EXPECT_EQ(m.velocity.At(0, c.knownX, c.knownY), 2.0);
  ASSERT_EQ(host.statusTexts.size(), 1u);
  EXPECT_EQ(host.statusTexts[0].rfind("Interpolating v0, iteration ", 0), 0u);
}

// One row with 1 at cell 1 and 3 at cell 3: the fixed point is the straight
// line between them and the end cells copy their neighbours: 1 1 2 3 3.
TEST(InterpolationTest, RowBetweenTwoKnownCellsIsLinear) {
  Layer0 m(5, 1);
  m.Mark(1, 0, 1.0);
  m.Mark(3, 0, 3.0);
  FakeHost host;
  InterpolateVelocitiesX(m.velocity, 0, InterpolationTolerance, m.known, host);
  const double expected[] = {1, 1, 2, 3, 3};
  for (int ix = 0; ix < 5; ++ix) EXPECT_NEAR(m.velocity.At(0, ix, 0), expected[ix], 1e-9);
}

// One sweep over a 3 x 3 layer holding 4 at (1, 0) and 0 elsewhere, in place:
// interior (1,1) = (0 + 0 + 4 + 0) / 4 = 1; the side cells then see the new 1:
// (0,1) = (2,1) = (1,0) = (1,2) = (0 + 1 + 0) / 3 = 1/3; corners = 1/3.
TEST(SmoothLayerTest, TwoDimensionalPassUsesNewValuesInOrder) {
  Layer0 m(3, 3);
  m.velocity.Fill(0.0);
  m.velocity.At(0, 1, 0) = 4.0;
  FakeHost host;
  SmoothLayerVelocities(m.velocity, 0, 1, host);
  for (int ix = 0; ix < 3; ++ix)
    for (int iy = 0; iy < 3; ++iy)
      EXPECT_NEAR(m.velocity.At(0, ix, iy), ix == 1 && iy == 1 ? 1.0 : 1.0 / 3, 1e-15);
}

// A cancel asked for during the passes ends them at the next pass, however
// many were asked for (a billion passes over a 3 x 3 grid would take
// minutes).
TEST(SmoothLayerTest, CancelEndsThePasses) {
  struct CancelAfter : FakeHost {
    int polls = 0;
    bool CancelRequested() override { return ++polls > 3; }
  };
  Layer0 m(3, 3);
  m.velocity.Fill(1.0);
  CancelAfter host;
  EXPECT_THROW(SmoothLayerVelocities(m.velocity, 0, 1'000'000'000, host), RunCancelled);
  EXPECT_EQ(host.polls, 4);
}

struct LineSmoothCase {
  int nx, ny, passes;
  std::vector<double> start, expected;
};

class SmoothLineTest : public ::testing::TestWithParam<LineSmoothCase> {};

void PrintTo(const LineSmoothCase& c, std::ostream* os) {
  *os << c.nx << " x " << c.ny << ", " << c.passes << " passes";
}

// 3 6 9: the middle becomes (3 + 6 + 9) / 3 = 6, then the ends (6 + 3) / 2 and
// (6 + 9) / 2. Two passes: 4.5 6 7.5 -> 6, then 5.25 and 6.75.
INSTANTIATE_TEST_SUITE_P(Lines, SmoothLineTest,
                         ::testing::Values(LineSmoothCase{3, 1, 1, {3, 6, 9}, {4.5, 6, 7.5}},
                                           LineSmoothCase{1, 3, 1, {3, 6, 9}, {4.5, 6, 7.5}},
                                           LineSmoothCase{3, 1, 2, {3, 6, 9}, {5.25, 6, 6.75}},
                                           LineSmoothCase{3, 1, 0, {3, 6, 9}, {3, 6, 9}},
                                           LineSmoothCase{1, 1, 3, {7}, {7}}),
                         [](const auto& info) {
                           const LineSmoothCase& c = info.param;
                           return std::to_string(c.nx) + "x" + std::to_string(c.ny) + "Passes" +
                                  std::to_string(c.passes);
                         });

TEST_P(SmoothLineTest, RunningMeanOverThreeCells) {
  const LineSmoothCase& c = GetParam();
  Layer0 m(c.nx, c.ny);
  for (std::size_t k = 0; k < c.start.size(); ++k)
    m.velocity.At(0, c.nx == 1 ? 0 : static_cast<int>(k), c.nx == 1 ? static_cast<int>(k) : 0) =
        c.start[k];
  FakeHost host;
  SmoothLayerVelocities(m.velocity, 0, c.passes, host);
  for (std::size_t k = 0; k < c.expected.size(); ++k)
    EXPECT_NEAR(
        m.velocity.At(0, c.nx == 1 ? 0 : static_cast<int>(k), c.nx == 1 ? static_cast<int>(k) : 0),
        c.expected[k], 1e-12);
}

}  // namespace
}  // namespace stratovel
