// The batch tool with .sgt surveys, --assign-layers and --write-picks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "common/format_real.h"
#include "run_batch.h"
#include "support/same_survey.h"
#include "support/temp_dir.h"
#include "survey/sgt_file.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::ReadAll;
using testing::RunBatch;
using testing::SurveyDifference;
using testing::TempDir;

// A profile of geophones every 2 m from 0 to 60 m (elevation 100 + x/10),
// shots at both ends; 1 km/s over 3 km/s at 5 m depth, times in seconds.
// The direct wave arrives first up to 14.14 m from a shot:
//   t = x / 1 for x < 14.14, else x / 3 + 10 sqrt(8) / 3 (ms).
struct ProfileFixture {
  std::string sgt;
  std::vector<int> trueLayers;  // in the order of the equivalent travel-time file
};

ProfileFixture Profile(double timeScale) {
  ProfileFixture fixture;
  std::string sensors, data;
  for (int k = 0; k <= 30; ++k)
    sensors += std::to_string(2 * k) + "\t" + ShortestReal(100 + 0.2 * k) + "\n";
  int rows = 0;
  for (int shot : {1, 31}) {
    for (int g = 1; g <= 31; ++g) {
      if (g == shot) continue;
      const double offset = std::abs(2.0 * (g - shot));
      const double direct = offset, refracted = offset / 3 + 10 * std::sqrt(8.0) / 3;
      fixture.trueLayers.push_back(direct < refracted ? 1 : 2);
      data += std::to_string(shot) + "\t" + std::to_string(g) + "\t" +
              ShortestReal(std::min(direct, refracted) * timeScale) + "\n";
      ++rows;
    }
  }
  fixture.sgt = "31 # shot/geophone points\n#x\ty\n" + sensors + std::to_string(rows) +
                " # measurements\n#s\tg\tt\n" + data;
  return fixture;
}

std::vector<int> LayersOf(const Survey& survey) {
  std::vector<int> layers;
  for (const TTimeRecord& record : survey.TimeData)
    layers.push_back(static_cast<int>(record.Layer));
  return layers;
}

TEST(BatchPicks, AssignsLayersAndWritesATravelTimeFile) {
  TempDir dir;
  const ProfileFixture fixture = Profile(0.001);
  dir.Write("line.sgt", fixture.sgt);
  const auto outcome = RunBatch(dir, "line.sgt --assign-layers 2 --write-picks picks.csv");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("2 shot sides fitted"), std::string::npos);
  // The side table: each shot's one side, cut at 14.14 m into 7 direct
  // waves (1 km/s) and 23 head waves (3 km/s), exact lines.
  EXPECT_EQ(outcome.out,
            "# source\tx\ty\tazimuth\tpicks\toutliers\toutcome\tcrossover1\tv1\tv2\tn1\tn2"
            "\trms\town_crossover\n"
            "1\t0\t0\t0\t30\t0\tfitted\t14.14\t1\t3\t7\t23\t0\t14.14\n"
            "2\t60\t0\t180\t30\t0\tfitted\t14.14\t1\t3\t7\t23\t0\t14.14\n");
  const Survey written = ReadTravelTimeFile(dir.File("picks.csv"));
  EXPECT_EQ(LayersOf(written), fixture.trueLayers);
  EXPECT_EQ(written.SourceCount, 2);
  EXPECT_EQ(written.ReceiverCount, 31);
}

TEST(BatchPicks, WritesSgtByExtensionInTheGivenTimeUnit) {
  TempDir dir;
  const ProfileFixture fixture = Profile(1.0);
  dir.Write("line.SGT", fixture.sgt);
  const auto outcome = RunBatch(dir, "line.SGT --time-unit ms --write-picks copy.sgt");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  SgtOptions ms;
  ms.FileTimeUnit = TimeUnit::Milliseconds;
  const Survey original = ParseSgtText(fixture.sgt, "line.sgt", ms);
  EXPECT_EQ(SurveyDifference(ReadSgtFile(dir.File("copy.sgt"), ms), original), "");
  EXPECT_EQ(original.RawTime[0], 2.0);  // 2 m from the shot
  EXPECT_EQ(original.ReceiverZ[0], 100.2);
}

TEST(BatchPicks, Refusals) {
  TempDir dir;
  const std::string survey = Profile(0.001).sgt;
  dir.Write("line.sgt", survey);
  // Never over the survey itself.
  EXPECT_EQ(RunBatch(dir, "line.sgt --write-picks ./line.sgt").status, 1);
  EXPECT_EQ(ReadAll(dir.File("line.sgt")), survey);
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("not written over the survey"), std::string::npos);
  // A bad file is named with its line and column.
  dir.Write("bad.sgt", "2\n0 0\n1 0\n1\n1 2 0,1\n");
  EXPECT_EQ(RunBatch(dir, "bad.sgt --summary").status, 1);
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("line 5, column 5: \"0,1\" is not a number"),
            std::string::npos)
      << ReadAll(dir.File("err.txt"));
  // Straight lines with one velocity: nothing to fit.
  dir.Write("flat.csv", "0 0 0 0\n2 0 2 1\n4 0 4 1\n6 0 6 1\n8 0 8 1\n10 0 10 1\n12 0 12 1\n");
  EXPECT_EQ(RunBatch(dir, "flat.csv --assign-layers 2 --write-picks out.csv").status, 1);
  EXPECT_EQ(ReadAll(dir.File("out.csv")), "");
}

TEST(BatchPicks, ShortNearSegmentNeedsTheVelocityRatioAskedFor) {
  // The profile's first break ratio is 3 (1 and 3 km/s): asking for more
  // leaves no side to cut; the old rule of least squares finds it again.
  TempDir dir;
  dir.Write("line.sgt", Profile(0.001).sgt);
  EXPECT_EQ(RunBatch(dir,
                     "line.sgt --assign-layers 2 --assign-option min-velocity-ratio=3.5 "
                     "--write-picks a.csv")
                .status,
            1);
  const auto outcome = RunBatch(dir,
                                "line.sgt --summary --assign-layers 2 --assign-option "
                                "rule=best-fit --assign-option max-direct-offset=10");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  // The least-squares cut keeps to 10 m: 5 direct waves on each side, the
  // lines' crossing (14.14 m) kept at the first head wave's offset.
  EXPECT_NE(outcome.out.find("fitted\t12\t"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("layer 1: 10 arrivals"), std::string::npos) << outcome.out;
}

TEST(BatchPicks, OptionsAreParsedAndBadValuesRefused) {
  const BatchOptions options = ParseBatchOptions(
      {"s.sgt", "--time-unit", "ms", "--assign-layers", "3", "--write-picks", "o.csv",
       "--assign-option", "min-picks=4", "--assign-option", "rule=best-fit", "--assign-option",
       "max-direct-offset=25.5", "--assign-option", "neighbour-ratio=0", "--assign-option",
       "reciprocal=false", "--assign-option", "min-velocity-ratio=1.5"});
  EXPECT_EQ(options.SgtTimeUnit, TimeUnit::Milliseconds);
  EXPECT_EQ(options.AssignLayerCount, 3);
  EXPECT_EQ(options.WritePicksPath, "o.csv");
  EXPECT_EQ(options.Assignment.MinPicks(), 4);
  EXPECT_EQ(options.Assignment.Rule, BreakRule::BestFit);
  EXPECT_EQ(options.Assignment.MaxDirectOffset, 25.5);
  EXPECT_EQ(options.Assignment.NeighbourRatio, 0);
  EXPECT_FALSE(options.Assignment.ReciprocalPairs);
  EXPECT_EQ(options.Assignment.MinVelocityRatio, 1.5);
  EXPECT_EQ(ParseBatchOptions({"s.sgt"}).Assignment.MinPicks(), 2);
  EXPECT_EQ(ParseBatchOptions({"s.sgt"}).SgtTimeUnit, TimeUnit::Seconds);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"s.sgt", "--assign-layers", "4"},
        {"s.sgt", "--assign-layers", "1"},
        {"s.sgt", "--time-unit", "min"},
        {"s.sgt", "--write-picks"},
        {"s.sgt", "--assign-option", "min-picks"},
        {"s.sgt", "--assign-option", "min-picks=1"},
        {"s.sgt", "--assign-option", "min-picks=2.5"},
        {"s.sgt", "--assign-option", "min-velocity-ratio=1"},
        {"s.sgt", "--assign-option", "max-direct-offset=-3"},
        {"s.sgt", "--assign-option", "neighbour-ratio=0.5"},
        {"s.sgt", "--assign-option", "rule=best"},
        {"s.sgt", "--assign-option", "reciprocal=yes"},
        {"s.sgt", "--assign-option", "breaks=2"}})
    EXPECT_THROW(ParseBatchOptions(bad), UsageError) << bad[1] << ' ' << bad.back();
}

}  // namespace
}  // namespace stratovel
