#include "engine/delay_time_problem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_fixtures.h"
#include "support/fake_host.h"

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

}  // namespace
}  // namespace stratovel
