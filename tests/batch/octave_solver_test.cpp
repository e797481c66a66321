// The batch tool with the shipped GNU Octave solver script, end to end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_batch.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;

std::vector<std::vector<double>> ParseTable(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // header
  std::vector<std::vector<double>> rows;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double value; fields >> value;) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

TEST(OctaveSolver, FlatRefractorIsRecoveredThroughTheScript) {
  // The flat example (v2 = 2.5 km/s, refractor at 8 m) at a spacing of 10 m.
  // The script solves without a-priori information, so on noise-free times
  // the refractor velocity comes back within 5 % in every cell crossed by
  // rays and the thickness within 1 m under every receiver.
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  testing::WriteSyntheticSurvey(spec, dir.File("flat.csv"));
  fs::copy_file(STRATOVEL_SOURCE_DIR "/ComputeSVD.m", dir.File("ComputeSVD.m"));
  dir.Write("VectXX.csv", "left by the script\n");
  const testing::BatchOutcome outcome =
      testing::RunBatch(dir, "flat.csv --solver octave --set GridSpacing=10");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));

  const std::string& out = outcome.out;
  EXPECT_EQ(out.rfind("Iteration 1, RMS: ", 0), 0u) << out;
  EXPECT_NE(out.find("Iteration 6, RMS: "), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir.File("VectXX.csv")));
  for (const char* exchanged : {"MatA.csv", "VectB.csv", "VectX.csv", "VectX_std.csv", "rms.csv"})
    EXPECT_TRUE(fs::exists(dir.File(exchanged))) << exchanged;

  // Columns: x y v0 v1 std_v1 d0 std_d0.
  const auto rows = ParseTable(ReadAll(dir.File("flat_it6.csv")));
  ASSERT_EQ(rows.size(), 121u);
  int thicknesses = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 7u);
    const bool crossedByRays = row[0] < 100 && row[1] < 100;
    if (crossedByRays) {
      EXPECT_NEAR(row[3], 2.5, 0.125) << row[0] << "," << row[1];
    }
    if (row[5] != -1) {
      ++thicknesses;
      EXPECT_NEAR(row[5], 8.0, 1.0) << row[0] << "," << row[1];
    }
  }
  EXPECT_EQ(thicknesses, 121);
}

TEST(OctaveSolver, ThreeLayerExampleWithThePhysicalEquationsIsSolved) {
  // The first system of the three-layer example with the physical layer
  // equations is rank-deficient in a way on which the divide-and-conquer SVD
  // returns NaN factors; the script must still solve it.
  TempDir dir;
  fs::copy_file(STRATOVEL_SOURCE_DIR "/examples/three-layer/three-layer.txt",
                dir.File("three.txt"));
  fs::copy_file(STRATOVEL_SOURCE_DIR "/ComputeSVD.m", dir.File("ComputeSVD.m"));
  const testing::BatchOutcome outcome = testing::RunBatch(
      dir,
      "three.txt --solver octave --set GridSpacing=10 --set LayerEquations=physical "
      "--set IterationCount=1");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_NE(outcome.out.find("Iteration 1, RMS: "), std::string::npos) << outcome.out;
}

// The script on its own, on exchange files written by hand: one unknown x
// and the equations a_i·x = b_i. With σ² = RSS / dof and the ridge filter
// (λ = 0: ordinary least squares), x = Σab / (Σa² + λ²) and
// sd(x)² = σ² · Σa² / (Σa² + λ²)², dof = E − Σa² / (Σa² + λ²), where E counts
// the equations other than 0 = 0.
struct ScriptCase {
  std::string name;
  std::vector<double> a, b;
  std::string lambda;
  double x, sd;
};

class ScriptOnItsOwn : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptOnItsOwn, SolvesAndScalesTheDeviationByTheResidualVariance) {
  const ScriptCase& c = GetParam();
  TempDir dir;
  fs::copy_file(STRATOVEL_SOURCE_DIR "/ComputeSVD.m", dir.File("ComputeSVD.m"));
  std::ostringstream matrix, data;
  matrix << "1\t" << c.a.size() << "\t1\t" << c.a.size() << "\n";
  data << c.b.size() << "\n";
  for (std::size_t i = 0; i < c.a.size(); ++i) {
    matrix << c.a[i] << "\t\n";
    data << c.b[i] << "\n";
  }
  dir.Write("MatA.csv", matrix.str());
  dir.Write("VectB.csv", data.str());
  const std::string command = "cd '" + dir.Path().string() +
                              "' && ./ComputeSVD.m MatA.csv VectB.csv " + c.lambda +
                              " > /dev/null 2> err.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(dir.File("err.txt"));

  std::istringstream solution(ReadAll(dir.File("VectX.csv")));
  std::istringstream deviation(ReadAll(dir.File("VectX_std.csv")));
  double x = NAN, index = NAN, sd = NAN;
  solution >> x;
  deviation >> index >> sd;
  EXPECT_NEAR(x, c.x, 1e-12);
  EXPECT_EQ(index, 1.0);
  EXPECT_NEAR(sd, c.sd, 1e-12);
}

void PrintTo(const ScriptCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptOnItsOwn,
    ::testing::Values(
        // x = 4/2 = 2, residuals ±1: RSS 2, E 2 (the two 0 = 0 rows of
        // direct waves do not count), dof 1, sd² = 2 · 2 / 4 = 1.
        ScriptCase{
            "EmptyEquationsAreNoDegreesOfFreedom", {1, 1, 0, 0}, {1, 3, 0, 0}, "0", 2.0, 1.0},
        // λ = 1: x = 4/3, residuals 1/3 and -5/3: RSS 26/9, dof 2 - 2/3,
        // σ² = 13/6, sd² = 13/6 · 2/9 = 13/27.
        ScriptCase{
            "DampedSolution", {1, 1, 0, 0}, {1, 3, 0, 0}, "1", 4.0 / 3, std::sqrt(13.0 / 27)},
        // An equation with no coefficient but a datum (a known velocity that
        // addresses no unknown) leaves its residual 5: RSS 27, E 3, dof 2,
        // sd² = 13.5 · 2 / 4.
        ScriptCase{"EquationWithoutCoefficientButDatumCounts",
                   {1, 1, 0},
                   {1, 3, 5},
                   "0",
                   2.0,
                   std::sqrt(6.75)}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace stratovel
