// The batch tool with the shipped GNU Octave solver script, end to end.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace stratovel
