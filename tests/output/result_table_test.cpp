#include "output/result_table.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "support/filled_model.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

using testing::ReadAll;
using testing::TempDir;

// Two layers, spacing 5, origin (100, 0), two nodes along x. The second node
// holds a receiver with a thickness of 0.7 grid units (3.5 m) and a deviation
// of 0.1 grid units (0.5 m); the first holds none (-1) and keeps its stored
// deviation 0 unscaled.
Model TwoNodeModel() {
  Model model = testing::FilledModel(2, 2, 1, {});
  model.GridSpacing = 5;
  model.XMin = 100;
  model.YMin = 0;
  model.Velocity.At(0, 0, 0) = 0.5;
  model.Velocity.At(1, 0, 0) = 2.0;
  model.VelocityStd.At(1, 0, 0) = 0.1;
  model.Velocity.At(0, 1, 0) = 0.52;
  model.Velocity.At(1, 1, 0) = 2.1;
  model.VelocityStd.At(1, 1, 0) = 0.08;
  model.Depth.At(0, 1, 0) = 0.7;
  model.DepthStd.At(0, 1, 0) = 0.1;
  return model;
}

TEST(SaveResults, WritesHeaderAndNodesWithTabAfterEveryField) {
  TempDir dir;
  const std::string path = dir.File("out.csv");
  SaveResults(path, TwoNodeModel());
  EXPECT_EQ(ReadAll(path),
            "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n"
            "100\t0\t0.5\t2\t0.1\t-1\t0\t\n"
            "105\t0\t0.52\t2.1\t0.08\t3.5\t0.5\t\n");
}

// With the flag columns the usual ones stay as they are, and flag_v1 and
// flag_d0 follow: the first node's v1 (2) is crossed by rays, but its
// deviation 0.1 is the a-priori one (prior only, 1); it has no thickness
// (-1). The second node's v1 has no ray (4), its thickness is determined
// by delay terms (0).
TEST(SaveResults, FlagColumnsFollowTheUsualColumnsOnlyWhenAsked) {
  Model model = TwoNodeModel();
  model.Priors = ValuePriors{0.1, 1.0, 0.9};
  model.RaysPerCell = Grid3(1, 2, 1, 3.0);
  model.RaysPerCell.At(0, 1, 0) = 0;
  model.DelayTermsPerNode = Grid3(1, 2, 1, 2.0);
  model.DelayEquationsPerNode = Grid3(1, 2, 1, 2.0);
  model.SeparatedPerNode = Grid3(1, 2, 1, 1.0);
  TempDir dir;
  SaveResults(dir.File("flags.csv"), model, true);
  EXPECT_EQ(ReadAll(dir.File("flags.csv")),
            "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\tflag_v1\tflag_d0\t\n"
            "100\t0\t0.5\t2\t0.1\t-1\t0\t1\t-1\t\n"
            "105\t0\t0.52\t2.1\t0.08\t3.5\t0.5\t4\t0\t\n");
  SaveResults(dir.File("plain.csv"), model);
  EXPECT_EQ(ReadAll(dir.File("plain.csv")),
            "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n"
            "100\t0\t0.5\t2\t0.1\t-1\t0\t\n"
            "105\t0\t0.52\t2.1\t0.08\t3.5\t0.5\t\n");
}

struct HeaderCase {
  int layers;
  const char* header;
};

class SaveResultsHeader : public ::testing::TestWithParam<HeaderCase> {};

// One layer gives no deviation or thickness columns; each further layer adds a velocity pair and a
// thickness pair, with all velocity columns ahead of the thickness ones.
TEST_P(SaveResultsHeader, NamesEveryColumn) {
  const HeaderCase& c = GetParam();
  const Model model = testing::FilledModel(c.layers, 1, 1, {});
  TempDir dir;
  SaveResults(dir.File("h.csv"), model);
  const std::string text = ReadAll(dir.File("h.csv"));
  EXPECT_EQ(text.substr(0, text.find('\n')), c.header);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HeaderCase.
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.layers << " layers";
}

INSTANTIATE_TEST_SUITE_P(
    Layers, SaveResultsHeader,
    ::testing::Values(HeaderCase{1, "x\ty\tv0\t"},
                      HeaderCase{2, "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t"},
                      HeaderCase{3, "x\ty\tv0\tv1\tstd_v1\tv2\tstd_v2\td0\tstd_d0\td1\tstd_d1\t"}),
    [](const auto& info) { return std::to_string(info.param.layers) + "Layers"; });

TEST(SaveResults, NodeOrderIsXOuterYInnerAndDepthScalesBySpacing) {
  // Spacing 2, a 2 x 2 grid at (0, 0); depth 1.25 grid units at node (1, 0)
  // reads 2.5.
  Model model = testing::FilledModel(2, 2, 2, {-1.0, 0.0, -1.0, 0.25});
  model.GridSpacing = 2;
  // Only this node has its deviation scaled, 0.25 * 2 = 0.5; the others have thickness -1 and keep
  // 0.25.
  model.Depth.At(0, 1, 0) = 1.25;
  TempDir dir;
  SaveResults(dir.File("o.csv"), model);
  EXPECT_EQ(ReadAll(dir.File("o.csv")),
            "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n"
            "0\t0\t-1\t-1\t0\t-1\t0.25\t\n"
            "0\t2\t-1\t-1\t0\t-1\t0.25\t\n"
            "2\t0\t-1\t-1\t0\t2.5\t0.5\t\n"
            "2\t2\t-1\t-1\t0\t-1\t0.25\t\n");
}

TEST(SaveResults, SavingTwiceReplacesTheFile) {
  TempDir dir;
  // The old content is far longer than the new table and uses a letter the table lacks, so any
  // tail left by an overwrite without truncation would be found.
  const std::string path = dir.Write("r.csv", std::string(100000, 'z'));
  SaveResults(path, TwoNodeModel());
  EXPECT_EQ(ReadAll(path).find('z'), std::string::npos);
}

TEST(SaveResults, UnwritablePathThrowsInputOutputErrorNamingTheFile) {
  TempDir dir;
  // The parent directories do not exist, so the file cannot be created.
  const std::string path = dir.File("missing/dir/out.csv");
  try {
    SaveResults(path, TwoNodeModel());
    FAIL() << "no error";
  } catch (const InputOutputError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
}

}  // namespace
}  // namespace stratovel
