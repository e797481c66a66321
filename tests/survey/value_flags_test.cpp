// The flag rule: which reason a velocity or a thickness gets from what the
// model holds about it, first from the evidence of one value, then read
// from a small model and counted.

#include "survey/value_flags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/filled_model.h"
#include "survey/settings.h"

namespace stratovel {
namespace {

// Built-in solver defaults: slowness prior 0.1, thickness prior 1 grid
// unit, flagged as prior only above 0.9 of them.
constexpr ValuePriors kPriors{0.1, 1.0, 0.9};

TEST(ValueFlags, CellTakesTheFirstReasonThatApplies) {
  const struct {
    const char* what;
    CellEvidence cell;
    ValueFlag expected;
  } cases[] = {
      {"crossed, faster than above, well determined", {2.5, 0.8, 0.02, 400.0}, ValueFlag::Data},
      // The run put the prior 2 with deviation 100 into a cell 400 rays
      // cross, because the solved velocity left the bounds ...
      {"rejected although crossed",
       {2.0, 0.8, Settings::RejectedVelocityStd, 400.0},
       ValueFlag::OutsideBounds},
      // ... which is not the same as the prior where no ray passes.
      {"no ray", {2.0, 0.8, 0.1, 0.0}, ValueFlag::NoCoverage},
      {"no ray, also rejected",
       {2.0, 0.8, Settings::RejectedVelocityStd, 0.0},
       ValueFlag::NoCoverage},
      {"velocity inversion", {0.7, 0.8, 0.02, 50.0}, ValueFlag::NotFasterThanAbove},
      {"as fast as the layer above", {0.8, 0.8, 0.02, 50.0}, ValueFlag::NotFasterThanAbove},
      {"rejected wins over an inversion",
       {0.5, 0.8, Settings::RejectedVelocityStd, 50.0},
       ValueFlag::OutsideBounds},
      {"no velocity above to compare", {0.5, -1.0, 0.02, 50.0}, ValueFlag::Data},
      // 0.0974 / 0.1 = 0.974 > 0.9: the rays hardly narrowed the prior.
      {"deviation nearly the prior's", {2.5, 0.8, 0.0974, 3.0}, ValueFlag::PriorOnly},
      {"deviation at 0.9 of the prior's", {2.5, 0.8, 0.09, 3.0}, ValueFlag::Data},
      {"inversion wins over prior only", {0.7, 0.8, 0.0974, 3.0}, ValueFlag::NotFasterThanAbove},
      {"no coverage grid: not uncovered", {2.5, 0.8, 0.02, std::nullopt}, ValueFlag::Data},
  };
  for (const auto& c : cases) EXPECT_EQ(CellFlag(c.cell, kPriors), c.expected) << c.what;
}

TEST(ValueFlags, NodeTakesTheFirstReasonThatApplies) {
  const struct {
    const char* what;
    NodeEvidence node;
    ValueFlag expected;
  } cases[] = {
      {"delay terms, separated, narrow", {0.3, 12.0, 12.0, 1.0}, ValueFlag::Data},
      {"no arrival with a delay term", {1.0, 0.0, 0.0, 0.0}, ValueFlag::NoCoverage},
      // Terms present but every coefficient 0: the refractor is not faster.
      {"hidden layer", {1.0, 12.0, 0.0, 0.0}, ValueFlag::NotFasterThanAbove},
      {"only in a sum with another layer's", {0.3, 12.0, 12.0, 0.0}, ValueFlag::PriorOnly},
      // 0.95 > 0.9 · 1.
      {"deviation nearly the prior's", {0.95, 12.0, 12.0, 1.0}, ValueFlag::PriorOnly},
      {"without the count of terms", {1.0, std::nullopt, 0.0, 0.0}, ValueFlag::NoCoverage},
      {"no coverage grids", {0.3, std::nullopt, std::nullopt, std::nullopt}, ValueFlag::Data},
  };
  for (const auto& c : cases) EXPECT_EQ(NodeFlag(c.node, kPriors), c.expected) << c.what;
}

// Priors not known (the script's run, a hand-made model): the deviation
// says nothing; a thickness only in a sum still repeats the prior.
TEST(ValueFlags, WithoutPriorsNothingIsPriorOnlyByItsDeviation) {
  const ValuePriors none;
  EXPECT_EQ(CellFlag({2.5, 0.8, 0.0999, 3.0}, none), ValueFlag::Data);
  EXPECT_EQ(NodeFlag({0.99, 12.0, 12.0, 1.0}, none), ValueFlag::Data);
  EXPECT_EQ(NodeFlag({0.3, 12.0, 12.0, 0.0}, none), ValueFlag::PriorOnly);
  EXPECT_EQ(CellFlag({2.5, 0.8, 0.0999, 3.0}, ValuePriors{0.1, 1.0, 1.0}), ValueFlag::Data);
}

// Two layers on 3 x 1 nodes with coverage: cell 0 is crossed and fast, cell
// 1 a velocity inversion (v1 0.7 under v0 1), cell 2 uncrossed. Node 0
// holds a thickness with delay terms, node 1 a hidden layer's, node 2 none.
Model ThreeNodeModel() {
  Model model = testing::FilledModel(2, 3, 1, {1.0, 0.02, -1.0, 0.0});
  model.Priors = kPriors;
  model.RaysPerCell = Grid3(1, 3, 1, 5.0);
  model.DelayTermsPerNode = Grid3(1, 3, 1, 4.0);
  model.DelayEquationsPerNode = Grid3(1, 3, 1, 4.0);
  model.SeparatedPerNode = Grid3(1, 3, 1, 1.0);
  model.Velocity.At(1, 0, 0) = 2.5;
  model.Velocity.At(1, 1, 0) = 0.7;
  model.Velocity.At(1, 2, 0) = 2.0;
  model.VelocityStd.At(1, 2, 0) = 0.1;
  model.RaysPerCell.At(0, 2, 0) = 0;
  model.Depth.At(0, 0, 0) = 2.0;
  model.DepthStd.At(0, 0, 0) = 0.4;
  model.Depth.At(0, 1, 0) = 2.0;
  model.DepthStd.At(0, 1, 0) = 1.0;
  model.DelayEquationsPerNode.At(0, 1, 0) = 0;
  model.SeparatedPerNode.At(0, 1, 0) = 0;
  return model;
}

TEST(ValueFlags, ModelValuesAreFlaggedAndCounted) {
  const Model model = ThreeNodeModel();
  EXPECT_EQ(VelocityFlag(model, 0, 1, 0), ValueFlag::Data);  // v0, from direct waves
  EXPECT_EQ(VelocityFlag(model, 1, 0, 0), ValueFlag::Data);
  EXPECT_EQ(VelocityFlag(model, 1, 1, 0), ValueFlag::NotFasterThanAbove);
  EXPECT_EQ(VelocityFlag(model, 1, 2, 0), ValueFlag::NoCoverage);
  EXPECT_EQ(VelocityFlag(model, 1, 3, 0), std::nullopt);  // outside the grid
  EXPECT_EQ(ThicknessFlag(model, 0, 0, 0), ValueFlag::Data);
  EXPECT_EQ(ThicknessFlag(model, 0, 1, 0), ValueFlag::NotFasterThanAbove);
  EXPECT_EQ(ThicknessFlag(model, 0, 2, 0), std::nullopt);  // no thickness there

  Model missing = model;
  missing.Velocity.At(1, 0, 0) = -1.0;
  EXPECT_EQ(VelocityFlag(missing, 1, 0, 0), std::nullopt);

  const std::vector<FlagCounts> counts = CountFlags(model);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].Name, "v1");
  EXPECT_EQ(counts[0].Count, (std::array<int, kValueFlagCount>{1, 0, 0, 1, 1}));
  EXPECT_EQ(counts[1].Name, "d0");
  EXPECT_EQ(counts[1].Count, (std::array<int, kValueFlagCount>{1, 0, 0, 1, 0}));
}

// Each station's own thickness, where a node's row keeps one value for all
// the stations in its cell. Unknowns 0..4 (grid units, prior 1): a shot
// with delay terms, the geophone in the same cell without any, one behind
// a hidden layer, one fixed only in a sum, and one solved negative.
TEST(ValueFlags, StationsAreFlaggedByTheirOwnUnknowns) {
  Model model;
  model.Priors = kPriors;
  model.Solution = {2.0, 2.0, 2.0, 2.0, -0.3};
  model.SolutionStd = {0.3, 1.0, 1.0, 0.3, 0.3};
  model.TermsPerUnknown = {8, 0, 5, 8, 8};
  model.EquationsPerUnknown = {8, 0, 0, 8, 8};
  model.ThicknessSeparated = {1, 0, 0, 0, 1};
  const std::optional<ValueFlag> expected[] = {ValueFlag::Data, ValueFlag::NoCoverage,
                                               ValueFlag::NotFasterThanAbove, ValueFlag::PriorOnly,
                                               std::nullopt};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(StationThicknessFlag(model, p), expected[p]) << p;
  EXPECT_EQ(StationThicknessFlag(model, 5), std::nullopt);
  EXPECT_EQ(StationThicknessFlag(model, -1), std::nullopt);
}

TEST(ValueFlags, ReasonsNameTheLayers) {
  // v2 (layer 3) over v1 (layer 2); d1 is the thickness of layer 2 over 3.
  EXPECT_EQ(FlagReason(ValueFlag::NotFasterThanAbove, true, 2),
            "velocity inversion: layer 3 is not faster than layer 2 here");
  EXPECT_EQ(FlagReason(ValueFlag::NotFasterThanAbove, false, 1),
            "no delay: layer 3 is not faster than layer 2 here");
  EXPECT_EQ(FlagReason(ValueFlag::NoCoverage, true, 1), "no ray crosses the cell in layer 2");
  EXPECT_EQ(FlagCode(ValueFlag::Data), 0);
  EXPECT_EQ(FlagCode(ValueFlag::NoCoverage), 4);
}

}  // namespace
}  // namespace stratovel
