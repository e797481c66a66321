#include "engine/physics/delay_time_problem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_fixtures.h"
#include "support/fake_host.h"
#include "survey/known_velocity_row.h"

namespace stratovel {
namespace {

using testing::ArrivalInput;
using testing::MakeSurvey;

// Two shots, s0 (0.5, 0.5) and s1 (3.5, 2.5); three refracted arrivals
// (s0 -> r0 (3.5, 0.5), s0 -> r1 (1.5, 2.5), s1 -> r2 (0.5, 0.5)) and one
// direct wave (s1 -> r3 (2.5, 1.5)); spacing 1. v0 = 0.8 everywhere, v1 = 1.5
// except 0.5 in cell (0, 0), where the layer is not slower than the one
// below, so s0 and r2 get no delay:
//   thicknesses 2 + 4 = 6, reached 5 (r3 only has a direct wave),
//   constrained 3 (s1, r0, r1), without delay 2 (s0, r2).
// The ray lengths add up to the three offsets: 3 + sqrt(5) + sqrt(13).
TEST(DelayTimeProblem, CoverageCountsWhatTheArrivalsConstrain) {
  const Survey survey = MakeSurvey({{0.5, 0.5}, {3.5, 2.5}}, {{0, {3.5, 0.5}, 3.0, 2.0},
                                                              {0, {1.5, 2.5}, 4.0, 2.0},
                                                              {1, {0.5, 0.5}, 5.0, 2.0},
                                                              {1, {2.5, 1.5}, 1.0, 1.0}});
  Settings settings;
  settings.LayerEquations = LayerEquationKind::Physical;
  const DelayTimeProblem problem(survey, settings);
  Model model;
  problem.PrepareModel(survey, settings, 0, model);
  for (int ix = 0; ix < model.GridNX; ++ix)
    for (int iy = 0; iy < model.GridNY; ++iy) {
      model.Velocity.At(0, ix, iy) = 0.8;
      model.Velocity.At(1, ix, iy) = 1.5;
    }
  model.Velocity.At(1, 0, 0) = 0.5;
  testing::FakeHost host;
  DelayTimeProblem traced = problem;
  traced.TraceRays(settings, {}, host);
  SparseSystem system;
  traced.BuildSystem(model, system);
  traced.RecordCoverage(system, model);

  ASSERT_EQ(model.CoverageHistory.size(), 1u);
  const IterationCoverage& c = model.CoverageHistory[0];
  EXPECT_EQ(c.Thicknesses, 6);
  EXPECT_EQ(c.ThicknessesReached, 5);
  EXPECT_EQ(c.ThicknessesConstrained, 3);
  EXPECT_EQ(c.HiddenLayerThicknesses(), 2);
  const UnknownLayout& layout = traced.Layout();
  EXPECT_EQ(model.EquationsPerUnknown[layout.SourceThickness(0, 0)], 0);
  EXPECT_EQ(model.EquationsPerUnknown[layout.SourceThickness(0, 1)], 1);
  EXPECT_EQ(model.EquationsPerUnknown[layout.ReceiverThickness(0, 2)], 0);
  double rayLength = 0;
  for (int cell = 0; cell < layout.Cells(); ++cell)
    rayLength += model.RayLengthPerUnknown[layout.CellSlowness(0, cell)];
  EXPECT_NEAR(rayLength, 3 + std::sqrt(5.0) + std::sqrt(13.0), 1e-9);
  EXPECT_EQ(c.Slownesses, layout.Cells());
  EXPECT_GT(c.SlownessesConstrained, 0);
  EXPECT_LT(c.SlownessesConstrained, c.Slownesses);
}

// Three layers (0.5, 1.5, 3.5 km/s everywhere), spacing 1. Shots s0 (0.5,
// 0.5) and s1 (3.5, 2.5); receivers r0 (3.5, 0.5), r1 (1.5, 2.5),
// r2 (0.5, 2.5) and r3 (3.5, 2.5), on which s1 stands:
//   s0 -> r0 layer 3, s0 -> r1 layer 2, s1 -> r2 layer 2, s0 -> r3 layer 3.
// An arrival of layer 3 gives c1·h1 + c2·h2 at each end, one of layer 2 gives
// c1·h1. So s0 (layers 2 and 3) separates both thicknesses; r0 (layer 3 only)
// neither, though both are constrained; r1 and r2 (layer 2 only) layer 1's,
// and layer 2's is not reached; r3 has layer 3 itself and layer 2 through s1
// standing on it, so r3 and s1 separate both (s1's second thickness has no
// arrival of its own and is tied to r3's by the pair equation).
// Constrained: s0 2, s1 1, r0 2, r1 1, r2 1, r3 2 = 9, of which 2 (r0's)
// are not separated. That needs the cells' slownesses fixed by known
// velocities in every cell: without them each ray crosses a cell that no
// other equation reaches, whose slowness can take up any change of the
// thicknesses, and nothing is separated. With the earlier equations every
// constrained thickness counts as separated.
struct SeparationCase {
  const char* name;
  LayerEquationKind equations;
  bool knownVelocities;
  // separated per node, planes 0 and 1: s0, s1, r0, r1, r2, r3
  std::vector<std::vector<int>> separated;
  int unseparated;
};

class SeparationTest : public ::testing::TestWithParam<SeparationCase> {};

TEST_P(SeparationTest, NodeSeparatesTheLayersWhoseArrivalsItHas) {
  const SeparationCase& c = GetParam();
  const Survey survey = MakeSurvey({{0.5, 0.5}, {3.5, 2.5}}, {{0, {3.5, 0.5}, 9.0, 3.0},
                                                              {0, {1.5, 2.5}, 5.0, 2.0},
                                                              {1, {0.5, 2.5}, 6.0, 2.0},
                                                              {0, {3.5, 2.5}, 9.5, 3.0}});
  ASSERT_EQ(survey.SourceReceiverPairs.size(), 1u);
  Settings settings;
  settings.LayerEquations = c.equations;
  DelayTimeProblem problem(survey, settings);
  Model model;
  problem.PrepareModel(survey, settings, 0, model);
  for (int ix = 0; ix < model.GridNX; ++ix)
    for (int iy = 0; iy < model.GridNY; ++iy)
      for (int layer = 0; layer < 3; ++layer)
        model.Velocity.At(layer, ix, iy) = std::vector<double>{0.5, 1.5, 3.5}[layer];
  std::vector<KnownVelocityRow> known;
  for (int ix = 0; c.knownVelocities && ix < model.GridNX; ++ix)
    for (int iy = 0; iy < model.GridNY; ++iy)
      for (const char* layer : {"2", "3"})
        known.push_back({std::to_string(model.GridXMin + ix + 0.5),
                         std::to_string(model.GridYMin + iy + 0.5), layer[0] == '2' ? "1.5" : "3.5",
                         layer});
  testing::FakeHost host;
  problem.TraceRays(settings, known, host);
  EXPECT_TRUE(host.errors.empty());
  SparseSystem system;
  problem.BuildSystem(model, system);
  problem.RecordCoverage(system, model);

  const UnknownLayout& layout = problem.Layout();
  for (int node = 0; node < 6; ++node)
    for (int j = 0; j < 2; ++j) {
      const int unknown =
          node < 2 ? layout.SourceThickness(j, node) : layout.ReceiverThickness(j, node - 2);
      EXPECT_EQ(model.ThicknessSeparated[static_cast<std::size_t>(unknown)],
                c.separated[static_cast<std::size_t>(node)][static_cast<std::size_t>(j)])
          << "node " << node << ", plane " << j;
    }
  // On the grid each node counts the separated thicknesses of its stations.
  for (int j = 0; j < 2; ++j) {
    int expected = 0, counted = 0;
    for (int node = 0; node < 6; ++node)
      expected += c.separated[static_cast<std::size_t>(node)][static_cast<std::size_t>(j)];
    for (int ix = 0; ix < model.GridNX; ++ix)
      for (int iy = 0; iy < model.GridNY; ++iy)
        counted += static_cast<int>(model.SeparatedPerNode.At(j, ix, iy));
    EXPECT_EQ(counted, expected) << "plane " << j;
  }
  const IterationCoverage& coverage = model.CoverageHistory.back();
  EXPECT_EQ(coverage.ThicknessesConstrained, 9);
  EXPECT_EQ(coverage.ThicknessesUnseparated, c.unseparated);
}

void PrintTo(const SeparationCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Equations, SeparationTest,
    ::testing::Values(SeparationCase{"Physical",
                                     LayerEquationKind::Physical,
                                     true,
                                     {{1, 1}, {1, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}},
                                     2},
                      SeparationCase{"PhysicalEveryRayWithACellOfItsOwn",
                                     LayerEquationKind::Physical,
                                     false,
                                     {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
                                     9},
                      SeparationCase{"AsInEarlierVersions",
                                     LayerEquationKind::AsInEarlierVersions,
                                     true,
                                     {{1, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 0}, {1, 1}},
                                     0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stratovel
