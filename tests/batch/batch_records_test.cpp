// stratovel-batch --pick: shot records in, picks or a model out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "batch/run_batch.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

using testing::ReadAll;
using testing::RunBatch;
using testing::TempDir;

std::string Record(const std::string& name) {
  return std::string(STRATOVEL_SOURCE_DIR) + "/tests/data/records/field_example_02/" + name;
}

void CopyRecords(const TempDir& dir) {
  std::filesystem::copy_file(Record("1.dat"), dir.File("1.dat"));
  std::filesystem::copy_file(Record("4.dat"), dir.File("4.dat"));
}

// The data row of the first pick of a written .sgt file.
std::string FirstPickRow(const std::string& sgt) {
  const std::size_t header = sgt.find("#s\tg\tt");
  const std::size_t begin = sgt.find('\n', header) + 1;
  return sgt.substr(begin, sgt.find('\n', begin) - begin);
}

TEST(BatchPick, WritesPicksWithUncertaintyAndOriginAndReportsProgress) {
  TempDir dir;
  CopyRecords(dir);
  const auto outcome = RunBatch(dir, "--pick 1.dat 4.dat --write-picks picks.sgt");
  const std::string err = ReadAll(dir.File("err.txt"));
  ASSERT_EQ(outcome.status, 0) << err;
  EXPECT_NE(err.find("Picking 4.dat"), std::string::npos) << err;
  EXPECT_NE(err.find("of 48 traces in 2 records"), std::string::npos) << err;
  const std::string sgt = ReadAll(dir.File("picks.sgt"));
  EXPECT_NE(sgt.find("#s\tg\tt\tlayer\terr\torigin\n"), std::string::npos) << sgt;

  // A geometry file's time shift for all files moves every pick by it.
  std::ofstream(dir.File("line.geo")) << "shift * 10\n";
  ASSERT_EQ(
      RunBatch(dir, "--pick 1.dat 4.dat --geometry line.geo --write-picks shifted.sgt").status, 0)
      << ReadAll(dir.File("err.txt"));
  const std::string shifted = ReadAll(dir.File("shifted.sgt"));
  const std::string row = FirstPickRow(sgt), shiftedRow = FirstPickRow(shifted);
  const auto timeOf = [](const std::string& r) {
    std::size_t a = r.find('\t'), b = r.find('\t', a + 1);
    return std::stod(r.substr(b + 1, r.find('\t', b + 1) - b - 1));
  };
  EXPECT_NEAR(timeOf(shiftedRow) - timeOf(row), 0.010, 1e-9) << row << " / " << shiftedRow;
}

TEST(BatchPick, RunsTheInversionOnThePicks) {
  TempDir dir;
  CopyRecords(dir);
  const auto outcome = RunBatch(dir, "--pick 1.dat 4.dat --assign-layers 2 --set GridSpacing=5");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_NE(outcome.out.find("Iteration 6, RMS:"), std::string::npos) << outcome.out;
  EXPECT_TRUE(std::filesystem::exists(dir.File("1_it6.csv")));
}

TEST(BatchPick, ADamagedRecordFailsNamingTraceAndByteAndWritesNothing) {
  TempDir dir;
  CopyRecords(dir);
  std::filesystem::resize_file(dir.File("4.dat"), 200000);
  const auto outcome = RunBatch(dir, "--pick 1.dat 4.dat --write-picks picks.sgt");
  const std::string err = ReadAll(dir.File("err.txt"));
  EXPECT_EQ(outcome.status, 1) << err;
  EXPECT_NE(err.find("Invalid record \"4.dat\", trace "), std::string::npos) << err;
  EXPECT_NE(err.find(", byte "), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("picks.sgt")));
}

// A survey of the line places the records: 1.dat and 4.dat (shots 1 and 4,
// 24 channels) take its two shots in order of their shot numbers, given in
// the other order, and their channels the receivers of each shot's picks,
// here 1000 m east of the headers' and 3 m north. A survey with a pick
// short on one shot is refused with both counts, and nothing is written.
TEST(BatchPick, PositionsFromASurveyOfTheLine) {
  TempDir dir;
  CopyRecords(dir);
  auto survey = [](int picksOfSecondShot) {
    std::string text = "26\n#x y z\n997.5 3 600\n1057.5 3 600\n";
    for (int k = 0; k < 24; ++k) text += std::to_string(1000 + 5 * k) + " 3 601\n";
    text += std::to_string(24 + picksOfSecondShot) + "\n#s g t\n";
    for (int k = 0; k < 24; ++k) text += "1 " + std::to_string(k + 3) + " 0.01\n";
    for (int k = 0; k < picksOfSecondShot; ++k) text += "2 " + std::to_string(k + 3) + " 0.01\n";
    return text;
  };
  dir.Write("line.sgt", survey(24));
  dir.Write("short.sgt", survey(23));
  const auto outcome =
      RunBatch(dir, "--pick 4.dat 1.dat --positions-from line.sgt --write-picks picks.sgt");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  const std::string sgt = ReadAll(dir.File("picks.sgt"));
  EXPECT_NE(sgt.find("#x\ty\tz\n997.5\t3\t600\n"), std::string::npos) << sgt;
  EXPECT_EQ(sgt.find("\n0\t"), std::string::npos) << sgt;  // no header position is left

  const auto refused =
      RunBatch(dir, "--pick 1.dat 4.dat --positions-from short.sgt --write-picks short_picks.sgt");
  const std::string err = ReadAll(dir.File("err.txt"));
  EXPECT_EQ(refused.status, 1) << err;
  EXPECT_NE(err.find("Shot 4 (\"4.dat\", 24 traces)"), std::string::npos) << err;
  EXPECT_NE(err.find("which has 23 picks"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("short_picks.sgt")));
}

TEST(BatchPick, UsageErrors) {
  TempDir dir;
  EXPECT_EQ(RunBatch(dir, "--pick").status, 2);
  EXPECT_EQ(RunBatch(dir, "survey.txt --geometry g.txt").status, 2);
  EXPECT_EQ(RunBatch(dir, "survey.txt --positions-from line.sgt").status, 2);
  EXPECT_EQ(RunBatch(dir, "--pick 1.dat --set PickWindowMs=0 --write-picks p.sgt").status, 2);
}

}  // namespace
}  // namespace stratovel
