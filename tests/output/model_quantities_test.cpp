/*
 * Checks the list of output quantities a layered model offers, and the value, unit, placement and
 * constrained mark each one yields. ModelQuantities turns a model into an ordered list of
 * descriptors; a test picks one by name and hands it back, with the same model and a node index,
 * to QuantityValue or QuantityConstrained. Small hand-built models supply the data, with -1,
 * infinity or NaN marking entries that must give no value. Expected distances are grid units times
 * GridSpacing, while velocities and ground elevations are expected unscaled. Each test builds its
 * own model, so the order in which tests run doesn't matter.
 */
#include "output/model_quantities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/filled_model.h"
#include "support/param_names.h"

namespace stratovel {
namespace {

// Only LayerCount is set, so the names depend on the layer count alone. The model has no ground,
// which is why the elevations test can use this list as its baseline.
std::vector<std::string> Names(int layers) {
  Model model;
  model.LayerCount = layers;
  std::vector<std::string> names;
  for (const ModelQuantity& quantity : ModelQuantities(model)) names.push_back(quantity.Name);
  return names;
}

// The result table's header first, then the coverage.
TEST(ModelQuantities, NamesFollowTheResultTableHeader) {
  // The first layer brings only v0, and each further layer adds eleven names: four for velocity
  // and thickness with their deviations, four coverage names for the layer and three for the
  // thickness above it. That gives 0, 1, 12 and 23 names for 0 to 3 layers.
  EXPECT_EQ(Names(0), std::vector<std::string>{});
  EXPECT_EQ(Names(1), std::vector<std::string>{"v0"});
  EXPECT_EQ(Names(2), (std::vector<std::string>{"v0", "v1", "std_v1", "d0", "std_d0", "rays1",
                                                "ray_length1", "constrained_v1", "flag_v1",
                                                "delay_eq0", "constrained_d0", "flag_d0"}));
  // Three layers are the smallest case that shows the grouping: all velocities come before all
  // thicknesses, and the coverage of every layer before that of any thickness. With two layers an
  // interleaved order would look the same in the coverage part.
  EXPECT_EQ(Names(3), (std::vector<std::string>{"v0",
                                                "v1",
                                                "std_v1",
                                                "v2",
                                                "std_v2",
                                                "d0",
                                                "std_d0",
                                                "d1",
                                                "std_d1",
                                                "rays1",
                                                "ray_length1",
                                                "constrained_v1",
                                                "flag_v1",
                                                "rays2",
                                                "ray_length2",
                                                "constrained_v2",
                                                "flag_v2",
                                                "delay_eq0",
                                                "constrained_d0",
                                                "flag_d0",
                                                "delay_eq1",
                                                "constrained_d1",
                                                "flag_d1"}));
}

TEST(ModelQuantities, QuantitiesCarryTheirUnitsAndPlacement) {
  Model model;
  model.LayerCount = 2;
  struct Expected {
    const char* unit;
    QuantityPlacement placement;
  };
  // Matched to the quantities by position, so the rows must stay in the order of the two-layer
  // name list.
  const std::vector<Expected> expected = {
      {"file velocity unit", QuantityPlacement::Cell},  // v0
      {"file velocity unit", QuantityPlacement::Cell},  // v1
      {"file velocity unit", QuantityPlacement::Cell},  // std_v1
      {"file distance unit", QuantityPlacement::Node},  // d0
      {"file distance unit", QuantityPlacement::Node},  // std_d0
      {"count", QuantityPlacement::Cell},               // rays1
      {"file distance unit", QuantityPlacement::Cell},  // ray_length1
      {"flag", QuantityPlacement::Cell},                // constrained_v1
      {"flag code", QuantityPlacement::Cell},           // flag_v1
      {"count", QuantityPlacement::Node},               // delay_eq0
      {"flag", QuantityPlacement::Node},                // constrained_d0
      {"flag code", QuantityPlacement::Node},           // flag_d0
  };
  const std::vector<ModelQuantity> quantities = ModelQuantities(model);
  // Must stop the test on a mismatch, because the loop below indexes quantities up to
  // expected.size() and would read past the end of a shorter list.
  ASSERT_EQ(quantities.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_STREQ(UnitName(quantities[i].Unit), expected[i].unit) << quantities[i].Name;
    EXPECT_EQ(quantities[i].Placement, expected[i].placement) << quantities[i].Name;
  }
}

// Two layers, spacing 2, one row of four nodes. Node 0 is complete; node 1
// has no velocities (both -1) but stored deviations; node 2 has no
// thickness (-1) but a stored deviation 0.3; node 3 holds non-finite
// numbers.
Model FourNodeModel() {
  // The four fill values are velocity, velocity deviation, thickness and thickness deviation. A
  // complete node therefore gives 1.5, 0.25, 1.25 * 2 = 2.5 and 0.5 * 2 = 1.0.
  Model model = testing::FilledModel(2, 4, 1, {1.5, 0.25, 1.25, 0.5});
  model.GridSpacing = 2;
  // Indices are layer, then node along x, then row. The deviation at this node stays 0.25, so
  // std_v1 has to be withheld because of the velocity, not because its own entry is absent.
  model.Velocity.At(0, 1, 0) = -1;
  model.Velocity.At(1, 1, 0) = -1;
  model.Depth.At(0, 2, 0) = -1;
  // Differs from the fill value 0.5, so a deviation that slipped through would show up as 0.6.
  model.DepthStd.At(0, 2, 0) = 0.3;
  model.Velocity.At(1, 3, 0) = std::numeric_limits<double>::infinity();
  model.Depth.At(0, 3, 0) = std::numeric_limits<double>::quiet_NaN();
  return model;
}

struct ValueCase {
  const char* name;
  int ix;
  // Empty means that QuantityValue must return no value, not that the check is skipped.
  std::optional<double> expected;
};

class QuantityValueCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(QuantityValueCases, GivesFileUnitsOrNoValue) {
  const Model model = FourNodeModel();
  const ValueCase& c = GetParam();
  std::optional<ModelQuantity> quantity;
  // The descriptor is copied out because the list is a temporary that ends with the loop; a
  // pointer to the match would dangle.
  for (const ModelQuantity& q : ModelQuantities(model))
    if (q.Name == c.name) quantity = q;
  ASSERT_TRUE(quantity) << c.name;
  const std::optional<double> value = QuantityValue(model, *quantity, c.ix, 0);
  // Both sides must agree on having a value before either is dereferenced below.
  ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.name << " at node " << c.ix;
  if (value) {
    EXPECT_DOUBLE_EQ(*value, *c.expected) << c.name << " at node " << c.ix;
  }
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ValueCase.
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.name << " at node " << c.ix;
}

INSTANTIATE_TEST_SUITE_P(Cases, QuantityValueCases,
                         ::testing::Values(
                             // complete node: thicknesses 1.25 and 0.5 grid units times spacing 2
                             ValueCase{"v0", 0, 1.5}, ValueCase{"v1", 0, 1.5},
                             ValueCase{"std_v1", 0, 0.25}, ValueCase{"d0", 0, 2.5},
                             ValueCase{"std_d0", 0, 1.0},
                             // velocities -1: no velocity and no deviation of it
                             ValueCase{"v0", 1, std::nullopt}, ValueCase{"v1", 1, std::nullopt},
                             ValueCase{"std_v1", 1, std::nullopt}, ValueCase{"d0", 1, 2.5},
                             // thickness -1: neither the thickness nor the stored deviation 0.3
                             ValueCase{"d0", 2, std::nullopt}, ValueCase{"std_d0", 2, std::nullopt},
                             ValueCase{"v1", 2, 1.5},
                             // non-finite numbers never come out
                             ValueCase{"v1", 3, std::nullopt}, ValueCase{"std_v1", 3, std::nullopt},
                             ValueCase{"d0", 3, std::nullopt}, ValueCase{"std_d0", 3, std::nullopt},
                             // outside the grids
                             ValueCase{"v0", 4, std::nullopt}, ValueCase{"d0", -1, std::nullopt}),
                         [](const auto& info) {
                           // Test names must be unique and hold only letters, digits and
                           // underscores. The node number goes through a helper because -1 has a
                           // minus sign, and a second case with the same quantity and node would
                           // clash.
                           return std::string(info.param.name) + "_AtNode" +
                                  testing::NameFromNumber(info.param.ix);
                         });

// Three layers, spacing 2, three nodes in a row, ground 100, 90, 80 m.
// Thicknesses in grid units, d0: 1, 1, none; d1: 2, none, 2; deviations 0.5
// and 1 grid units everywhere (1 m and 2 m). So
//   node 0: z0 = 100 - 2 = 98, z1 = 98 - 4 = 94, std_z0 = 1,
//           std_z1 = sqrt(1 + 4) = sqrt(5);
//   node 1: z0 = 88, no z1 (d1 missing);
//   node 2: neither (d0 missing, although d1 is there).
// Delay equations: d0 has none at node 1, so z0 and z1 are unconstrained
// there.
Model GroundModel() {
  Model model = testing::FilledModel(3, 3, 1, {1.0, 0.1, 1.0, 0.5});
  model.GridSpacing = 2;
  for (int ix = 0; ix < 3; ++ix) {
    model.Depth.At(1, ix, 0) = 2;
    model.DepthStd.At(1, ix, 0) = 1;
  }
  model.Depth.At(0, 2, 0) = -1;
  model.Depth.At(1, 1, 0) = -1;
  // One layer of counts per thickness, 4 equations everywhere except for d0 at node 1, which is
  // cleared next.
  model.DelayEquationsPerNode = Grid3(2, 3, 1, 4.0);
  model.DelayEquationsPerNode.At(0, 1, 0) = 0;
  // Elevations are in file units already: node 0 is expected at 100, not at 100 times the spacing.
  model.SurfaceElevation = Grid3(1, 3, 1, 0.0);
  for (int ix = 0; ix < 3; ++ix) model.SurfaceElevation.At(0, ix, 0) = 100 - 10 * ix;
  return model;
}

TEST(ModelQuantities, ElevationsFollowTheOtherQuantitiesOnlyWithAGround) {
  Model model = GroundModel();
  std::vector<std::string> names;
  for (const ModelQuantity& quantity : ModelQuantities(model)) names.push_back(quantity.Name);
  // The ground must only append: the 23 names of a three-layer model keep their order and five
  // elevation names follow, making 28.
  std::vector<std::string> expected = Names(3);
  for (const char* name : {"elevation", "z0", "std_z0", "z1", "std_z1"}) expected.push_back(name);
  EXPECT_EQ(names, expected);
  for (const ModelQuantity& quantity : ModelQuantities(model)) {
    // rfind with position 0 matches only at the start of the name, so this keeps elevation, z0, z1
    // and their deviations and skips the rest.
    if (quantity.Name[0] != 'z' && quantity.Name.rfind("std_z", 0) != 0 &&
        quantity.Name != "elevation")
      continue;
    EXPECT_EQ(quantity.Placement, QuantityPlacement::Node) << quantity.Name;
    EXPECT_EQ(quantity.Unit, QuantityUnit::FileDistance) << quantity.Name;
  }
  // An empty grid counts as no ground, and the list shrinks back to the 23 names.
  model.SurfaceElevation = Grid3();
  EXPECT_EQ(ModelQuantities(model).size(), Names(3).size());
}

TEST(ModelQuantities, RefractorElevationIsTheGroundLessTheThicknessesAbove) {
  const Model model = GroundModel();
  struct Case {
    const char* name;
    int ix;
    std::optional<double> value;
    bool constrained;
  };
  // Value and constrained mark are independent. At node 2 z0 has no thickness to subtract, yet it
  // is constrained because its equations exist. At node 1 z0 is 90 - 2 = 88 but unconstrained, and
  // z1 inherits that from d0 even though d1 has 4 equations there.
  const Case cases[] = {
      {"elevation", 0, 100, true},
      {"elevation", 2, 80, true},
      {"z0", 0, 98, true},
      {"std_z0", 0, 1, true},
      {"z1", 0, 94, true},
      {"std_z1", 0, std::sqrt(5.0), true},
      {"z0", 1, 88, false},
      {"z1", 1, std::nullopt, false},
      {"std_z1", 1, std::nullopt, false},
      {"z0", 2, std::nullopt, true},
      {"z1", 2, std::nullopt, true},
      {"std_z1", 2, std::nullopt, true},
  };
  for (const Case& c : cases) {
    std::optional<ModelQuantity> quantity;
    for (const ModelQuantity& q : ModelQuantities(model))
      if (q.Name == c.name) quantity = q;
    ASSERT_TRUE(quantity) << c.name;
    const std::optional<double> value = QuantityValue(model, *quantity, c.ix, 0);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.name << " at node " << c.ix;
    if (value) {
      // A tolerance is used since the expected values come from sums and a square root, which may
      // round differently in the last digits.
      EXPECT_NEAR(*value, *c.value, 1e-12) << c.name << " at node " << c.ix;
    }
    EXPECT_EQ(QuantityConstrained(model, *quantity, c.ix, 0), c.constrained)
        << c.name << " at node " << c.ix;
  }
}

// Node 0 of GroundModel has delay equations in both layers, but its only
// station fixes the two thicknesses as one sum (no layer-2 arrival there):
// its constrained_d flags are 0 and its thicknesses and refractor
// elevations are marked unconstrained. Node 2's d1 is separated.
TEST(ModelQuantities, ThicknessKnownOnlyInASumIsNotConstrained) {
  Model model = GroundModel();
  // Equation counts alone no longer suffice once this grid is filled: z1 at node 0 turns
  // unconstrained, whereas the same model without this assignment is expected to have it
  // constrained.
  model.SeparatedPerNode = Grid3(2, 3, 1, 0.0);
  model.SeparatedPerNode.At(1, 2, 0) = 1;
  const struct {
    const char* name;
    int ix;
    bool constrained;
    // Here an empty flag means that the value isn't compared, unlike in the tables above. The
    // constrained_d rows expect constrained to be true even where their value is 0: the coverage
    // number itself is known, only the thickness it describes is not.
    std::optional<double> flag;
  } cases[] = {
      {"d0", 0, false, std::nullopt},   {"d1", 0, false, std::nullopt},
      {"z1", 0, false, std::nullopt},   {"constrained_d0", 0, true, 0.0},
      {"constrained_d1", 0, true, 0.0}, {"d1", 2, true, std::nullopt},
      {"constrained_d1", 2, true, 1.0},
  };
  for (const auto& c : cases) {
    for (const ModelQuantity& quantity : ModelQuantities(model)) {
      if (quantity.Name != c.name) continue;
      EXPECT_EQ(QuantityConstrained(model, quantity, c.ix, 0), c.constrained)
          << c.name << " at node " << c.ix;
      if (c.flag) {
        // Compares two optionals, so a missing value fails just as a wrong one does.
        EXPECT_EQ(QuantityValue(model, quantity, c.ix, 0), c.flag) << c.name;
      }
    }
  }
}

// The node count comes from the grids, so NY is 1 in spite of GridNY being 7. Coordinates start at
// the minimum and advance by the spacing: X(3) = 100 + 3 * 2 = 106. A default model has no nodes
// at all.
TEST(ModelNodes, CoordinatesOfNodesAndOnlyTheHeldPartOfTheGrids) {
  Model model = FourNodeModel();
  model.XMin = 100;
  model.YMin = -3;
  model.GridNY = 7;  // more than the grids hold
  const NodeLattice nodes = ModelNodes(model);
  EXPECT_EQ(nodes.NX, 4);
  EXPECT_EQ(nodes.NY, 1);
  EXPECT_DOUBLE_EQ(nodes.X(3), 106);
  EXPECT_DOUBLE_EQ(nodes.Y(0), -3);
  EXPECT_TRUE(ModelNodes(Model{}).Empty());
}

}  // namespace
}  // namespace stratovel
