#include "output/line_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "support/filled_model.h"

namespace stratovel {
namespace {

StationThickness Station(StationKind kind, int number, TCoord at, std::optional<double> z,
                         std::vector<double> d, std::vector<double> std_d) {
  StationThickness station;
  station.Kind = kind;
  station.Number = number;
  station.Position = at;
  station.Z = z;
  station.Thickness = std::move(d);
  station.ThicknessStd = std::move(std_d);
  return station;
}

// Three layers on a 3 x 2 node grid of 10 m cells starting at (0, 0); v1 of
// cell ix is 2 + ix km/s.
Model ThreeLayerModel() {
  Model model = testing::FilledModel(3, 3, 2, {1.0, 0.0, -1.0, 0.0});
  model.GridSpacing = 10.0;
  model.GridNX = 3;
  model.GridNY = 2;
  for (int ix = 0; ix < 3; ++ix)
    for (int iy = 0; iy < 2; ++iy) {
      model.Velocity.At(1, ix, iy) = 2.0 + ix;
      model.Velocity.At(2, ix, iy) = 5.0;
    }
  return model;
}

const SectionProfile kAlongX{{0.0, 5.0}, {30.0, 5.0}, 1.0};

// z<k> = ground - (d0 + ... + d<k>), std_z<k> = sqrt(std_d0² + ... + std_d<k>²):
// Z 100, d0 4 ± 0.3, d1 6 ± 0.4 give z0 96 ± 0.3 and z1 90 ± 0.5.
TEST(LineSection, RefractorsLieBelowTheGroundByTheSummedThicknesses) {
  const Model model = ThreeLayerModel();
  struct Case {
    std::optional<double> z;
    std::vector<double> d, std_d;
    std::vector<bool> constrained;
    bool hasElevations;
    double ground;
    std::vector<std::optional<double>> elevation;
    std::vector<double> deviation;
    std::vector<bool> refractorConstrained;
  };
  const std::vector<Case> cases = {
      {100.0, {4.0, 6.0}, {0.3, 0.4}, {}, true, 100.0, {96.0, 90.0}, {0.3, 0.5}, {true, true}},
      // Without an elevation the ground is 0 and a refractor lies at minus its depth.
      {std::nullopt,
       {4.0, 6.0},
       {0.3, 0.4},
       {},
       false,
       0.0,
       {-4.0, -10.0},
       {0.3, 0.5},
       {true, true}},
      // A thickness solved negative (-1) leaves every refractor below it without a value.
      {100.0,
       {-1.0, 6.0},
       {0.3, 0.4},
       {},
       true,
       100.0,
       {std::nullopt, std::nullopt},
       {0, 0},
       {false, false}},
      {100.0,
       {4.0, -1.0},
       {0.3, 0.4},
       {},
       true,
       100.0,
       {96.0, std::nullopt},
       {0.3, 0},
       {true, false}},
      // An unconstrained thickness leaves the refractors below it unconstrained.
      {100.0,
       {4.0, 6.0},
       {0.3, 0.4},
       {false, true},
       true,
       100.0,
       {96.0, 90.0},
       {0.3, 0.5},
       {false, false}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    StationThickness station = Station(StationKind::Receiver, 1, {10.0, 5.0}, c.z, c.d, c.std_d);
    station.Constrained = c.constrained;
    const LineSection section = BuildLineSection(model, {station}, kAlongX);
    EXPECT_EQ(section.HasElevations, c.hasElevations);
    ASSERT_EQ(section.Stations.size(), 1u);
    const SectionStation& s = section.Stations[0];
    EXPECT_DOUBLE_EQ(s.Ground, c.ground);
    ASSERT_EQ(s.Refractors.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(s.Refractors[k].Elevation.has_value(), c.elevation[k].has_value()) << k;
      if (!c.elevation[k]) continue;
      EXPECT_NEAR(*s.Refractors[k].Elevation, *c.elevation[k], 1e-12) << k;
      EXPECT_NEAR(s.Refractors[k].Std, c.deviation[k], 1e-12) << k;
      EXPECT_EQ(s.Refractors[k].Constrained, c.refractorConstrained[k]) << k;
    }
  }
}

// Stations within the half width of the segment, at their projection's
// distance from the start, sorted; those beside or beyond it are left out.
TEST(LineSection, TakesTheStationsNearTheProfileInOrder) {
  const Model model = ThreeLayerModel();
  const std::vector<StationThickness> stations = {
      Station(StationKind::Receiver, 1, {20.0, 5.0}, 1.0, {1, 1}, {0, 0}),
      Station(StationKind::Receiver, 2, {10.0, 5.5}, 1.0, {1, 1}, {0, 0}),  // left, 0.5
      Station(StationKind::Receiver, 3, {10.0, 7.0}, 1.0, {1, 1}, {0, 0}),  // 2 off: out
      Station(StationKind::Source, 1, {31.0, 5.0}, 1.0, {1, 1}, {0, 0}),    // beyond: out
      Station(StationKind::Source, 2, {30.0, 5.0}, 1.0, {1, 1}, {0, 0}),    // at the end
      Station(StationKind::Source, 3, {20.0, 4.0}, 1.0, {1, 1}, {0, 0}),    // right, 1
  };
  const LineSection section = BuildLineSection(model, stations, kAlongX);
  struct Expected {
    StationKind kind;
    int number;
    double distance, offset;
  };
  const std::vector<Expected> expected = {{StationKind::Receiver, 2, 10.0, 0.5},
                                          {StationKind::Source, 3, 20.0, -1.0},
                                          {StationKind::Receiver, 1, 20.0, 0.0},
                                          {StationKind::Source, 2, 30.0, 0.0}};
  ASSERT_EQ(section.Stations.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(section.Stations[i].Kind, expected[i].kind);
    EXPECT_EQ(section.Stations[i].Number, expected[i].number);
    EXPECT_NEAR(section.Stations[i].Distance, expected[i].distance, 1e-12);
    EXPECT_NEAR(section.Stations[i].Offset, expected[i].offset, 1e-12);
  }
}

// The cells a profile crosses, with where it enters and leaves each: along
// x through the three cells of the first row; from outside the grid (it
// starts 10 m west of it) only the part over the grid; diagonally through
// cells (0, 0) and (1, 1), touching no other as it passes their corner.
TEST(LineSection, SpansFollowTheCellsTheProfileCrosses) {
  const Model model = ThreeLayerModel();
  struct Span {
    double from, to;
    int ix, iy;
  };
  struct Case {
    SectionProfile profile;
    std::vector<Span> spans;
  };
  const double diagonal = std::sqrt(2.0) * 10.0;
  const std::vector<Case> cases = {
      {kAlongX, {{0, 10, 0, 0}, {10, 20, 1, 0}, {20, 30, 2, 0}}},
      {{{-10.0, 5.0}, {15.0, 5.0}, 1.0}, {{10, 20, 0, 0}, {20, 25, 1, 0}}},
      {{{0.0, 0.0}, {20.0, 20.0}, 1.0}, {{0, diagonal, 0, 0}, {diagonal, 2 * diagonal, 1, 1}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const LineSection section = BuildLineSection(model, {}, cases[i].profile);
    ASSERT_EQ(section.Spans.size(), cases[i].spans.size());
    const double sample =
        cases[i].profile.Length() / std::ceil(cases[i].profile.Length() / 10 * 16);
    for (std::size_t k = 0; k < section.Spans.size(); ++k) {
      const CellSpan& span = section.Spans[k];
      EXPECT_NEAR(span.From, cases[i].spans[k].from, sample) << k;
      EXPECT_NEAR(span.To, cases[i].spans[k].to, sample) << k;
      EXPECT_EQ(span.IX, cases[i].spans[k].ix) << k;
      EXPECT_EQ(span.IY, cases[i].spans[k].iy) << k;
      ASSERT_EQ(span.Velocity.size(), 3u);
      EXPECT_EQ(span.Velocity[0], 1.0);
      EXPECT_EQ(span.Velocity[1], 2.0 + span.IX);
      EXPECT_EQ(span.Velocity[2], 5.0);
    }
  }
}

TEST(LineSection, StationLineIsThePrincipalAxisOfThePositions) {
  // On y = 2x + 1, given out of order: from (0, 1) to (2, 5).
  const std::vector<TCoord> onLine = {{1.0, 3.0}, {2.0, 5.0}, {0.0, 1.0}};
  const SectionProfile line = StationLine(onLine);
  EXPECT_NEAR(line.Start.X, 0.0, 1e-9);
  EXPECT_NEAR(line.Start.Y, 1.0, 1e-9);
  EXPECT_NEAR(line.End.X, 2.0, 1e-9);
  EXPECT_NEAR(line.End.Y, 5.0, 1e-9);
  EXPECT_LT(line.HalfWidth, 1e-6);
  EXPECT_TRUE(StationsOnLine(onLine, 0.01));
  // Two parallel lines 2 m apart: the axis runs between them, 1 m from each.
  const std::vector<TCoord> twoLines = {{0, 0}, {30, 0}, {0, 2}, {30, 2}};
  EXPECT_NEAR(StationLine(twoLines).HalfWidth, 1.0, 1e-9);
  EXPECT_NEAR(StationLine(twoLines).Start.Y, 1.0, 1e-9);
  EXPECT_FALSE(StationsOnLine(twoLines, 0.5));
  EXPECT_TRUE(StationsOnLine(twoLines, 1.0));
  // One position, or none, is no line.
  EXPECT_FALSE(StationsOnLine({{3.0, 4.0}, {3.0, 4.0}}, 1.0));
  EXPECT_FALSE(StationsOnLine({}, 1.0));
  EXPECT_EQ(StationLine({{3.0, 4.0}}).Length(), 0.0);
}

}  // namespace
}  // namespace stratovel
