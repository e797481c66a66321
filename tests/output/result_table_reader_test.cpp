/*
 * Saves models with SaveResults, reads them back with ReadResultTable and compares grids and
 * geometry, then feeds the reader damaged tables and checks the error text. The geometry has to be
 * recovered from the node coordinates; just a lone node takes its spacing from the caller.
 * Thicknesses are grid units in the model but lengths in the table, so a wrong spacing would spoil
 * them as well.
 */
#include "output/result_table_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "output/result_table.h"
#include "support/filled_model.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

using testing::TempDir;

// Three layers on 3 x 2 nodes of spacing 0.1 from (3.3, -0.2): a spacing
// that no binary fraction holds, so the node coordinates come back from the
// text with rounding in them.
Model ThreeLayerModel() {
  Model model = testing::FilledModel(3, 3, 2, {.Velocity = 1.5, .VelocityStd = 0.05});
  model.GridSpacing = 0.1;
  model.XMin = 3.3;
  model.YMin = -0.2;
  model.Velocity.At(2, 2, 1) = 3.25;
  model.Depth.At(0, 1, 1) = 42.5;  // grid units: 4.25 in the table
  model.DepthStd.At(0, 1, 1) = 3;
  // A thickness of zero is a value and must stay distinct from the -1 of a missing one.
  model.Depth.At(1, 1, 1) = 0;
  model.DepthStd.At(1, 0, 0) = 0.25;  // beside a -1: written unscaled
  return model;
}

TEST(ReadResultTable, GivesBackTheGridsAndTheGeometryOfTheTable) {
  TempDir dir;
  const Model written = ThreeLayerModel();
  SaveResults(dir.File("t.csv"), written);
  // The 1.0 must give way to the 0.1 between the nodes; if it were used, the 4.25 in the table
  // would not become 42.5 again.
  const Model read = ReadResultTable(dir.File("t.csv"), 1.0);
  EXPECT_EQ(read.LayerCount, 3);
  EXPECT_EQ(read.GridNX, 3);
  EXPECT_EQ(read.GridNY, 2);
  EXPECT_DOUBLE_EQ(read.GridSpacing, 0.1);
  EXPECT_DOUBLE_EQ(read.XMin, 3.3);
  EXPECT_DOUBLE_EQ(read.GridXMin, 33.0);
  EXPECT_DOUBLE_EQ(read.GridYMin, -2.0);
  for (int k = 0; k < 3; ++k)
    for (int ix = 0; ix < 3; ++ix)
      for (int iy = 0; iy < 2; ++iy) {
        EXPECT_NEAR(read.Velocity.At(k, ix, iy), written.Velocity.At(k, ix, iy), 1e-13);
        // The table has no std_v0 column, so the top layer's deviation cannot come back.
        if (k >= 1) {
          EXPECT_NEAR(read.VelocityStd.At(k, ix, iy), written.VelocityStd.At(k, ix, iy), 1e-13);
        }
        // The last layer has no thickness columns: three layers give d0 and d1.
        if (k == 2) continue;
        EXPECT_NEAR(read.Depth.At(k, ix, iy), written.Depth.At(k, ix, iy), 1e-12);
        EXPECT_NEAR(read.DepthStd.At(k, ix, iy), written.DepthStd.At(k, ix, iy), 1e-12);
      }
  // Compared exactly because -1 is a mark, not a length: divided by the spacing it would read -10.
  EXPECT_EQ(read.Depth.At(0, 0, 0), -1.0);
}

// One node shows no distance to a neighbour. Its 2 grid units are stored as 2 * 5 = 10, and
// dividing by the given 5 restores them.
TEST(ReadResultTable, ASingleNodeTakesTheGivenSpacing) {
  TempDir dir;
  Model one = testing::FilledModel(2, 1, 1, {.Velocity = 1.0, .Depth = 2.0});
  one.GridSpacing = 5;
  SaveResults(dir.File("one.csv"), one);
  const Model read = ReadResultTable(dir.File("one.csv"), 5.0);
  EXPECT_EQ(read.GridSpacing, 5.0);
  EXPECT_DOUBLE_EQ(read.Depth.At(0, 0, 0), 2.0);
}

struct BadTable {
  // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
  const char* name;
  const char* text;
  const char* message;  // a part of the error's text
};

class ReadResultTableRefuses : public ::testing::TestWithParam<BadTable> {};

TEST_P(ReadResultTableRefuses, NamingTheFileLineAndField) {
  TempDir dir;
  dir.Write("bad.csv", GetParam().text);
  try {
    ReadResultTable(dir.File("bad.csv"), 1.0);
    FAIL() << "accepted";
  } catch (const InputOutputError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("bad.csv"), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
  }
}

constexpr const char* kHeader = "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n";

// The column numbers count differently: "depth" is the 6th field, but "fast", the 4th field,
// starts at the 7th character of its line. In the last case 1e10 / 1e-300 = 1e310 exceeds the
// largest double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadResultTableRefuses,
    ::testing::Values(
        BadTable{"Empty", "", "empty"},
        BadTable{"NotAHeader", "x\ty\tv0\tv1\n", "line 1: the header"},
        BadTable{"WrongName", "x\ty\tv0\tv1\tstd_v1\tdepth\tstd_d0\t\n", "column 6 is \"depth\""},
        BadTable{"NoNodes", kHeader, "no node"},
        BadTable{"NotANumber", "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t1\tfast\t0.1\t-1\t0\t\n",
                 "line 2, column 7 (v1): \"fast\" is not a number"},
        BadTable{"ShortLine", "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t1\t2\t0.1\t-1\t\n",
                 "line 2: holds 6 fields, not 7"},
        BadTable{"OffTheGrid",
                 "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t1\t2\t0\t-1\t0\t\n1\t0\t1\t2\t0\t-1\t0"
                 "\t\n2.5\t0\t1\t2\t0\t-1\t0\t\n",
                 "line 3: the node (1, 0) is not on the grid"},
        // 1e10 m at a spacing of 1e-300 m is no number of grid units.
        BadTable{"ThicknessBeyondGridUnits",
                 "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t1\t2\t0\t1E10\t0\t\n1E-300\t0\t1"
                 "\t2\t0\t-1\t0\t\n",
                 "line 2: 10000000000 is too large for the grid spacing 1E-300"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stratovel
