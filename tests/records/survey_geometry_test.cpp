#include "records/survey_geometry.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "survey/sgt_file.h"

namespace stratovel {
namespace {

// Two shots of three picks each: shot sensor 1 at x = 0 (picks at sensors
// 3, 4, 5) and shot sensor 2 at x = 30 (picks at 5, 4, 3: the file's order,
// not the position's, gives the channel). y and elevation on every sensor.
constexpr const char* kTwoShots =
    "5\n#x y z\n0 1 600\n30 2 601\n10 3 602\n20 4 603\n40 5 604\n"
    "6\n#s g t\n1 3 0.01\n1 4 0.02\n1 5 0.03\n2 5 0.01\n2 4 0.02\n2 3 0.03\n";

ShotGather Record(const std::string& path, int shot, std::size_t traces) {
  ShotGather gather;
  gather.Path = path;
  gather.ShotNumber = shot;
  gather.Traces.resize(traces);
  for (RecordTrace& trace : gather.Traces) trace.Receiver.Z = 99.0;
  return gather;
}

// Records given in the order 12.dat, 3.dat: the lower shot number takes the
// survey's first source, whatever the order given; each trace the receiver
// of its source's pick of the same rank, with y and elevation.
TEST(SurveyGeometry, RecordsTakeTheSourcesInOrderOfTheirShotNumbers) {
  const Survey survey = ParseSgtText(kTwoShots, "/d/line.sgt");
  std::vector<ShotGather> records = {Record("/r/12.dat", 12, 3), Record("/r/3.dat", 3, 3)};
  const std::vector<GatherGeometry> geometry =
      GeometryFromSurvey(survey, {OutlineOf(records[0]), OutlineOf(records[1])});
  ASSERT_EQ(geometry.size(), 2u);
  for (std::size_t g = 0; g < 2; ++g) ApplyGeometry(geometry[g], records[g]);
  const ShotGather& second = records[0];  // shot 12: the survey's second source
  EXPECT_EQ(second.Traces[0].Source.X, 30.0);
  EXPECT_EQ(second.Traces[0].Source.Z, 601.0);
  EXPECT_EQ(second.Traces[0].Receiver.X, 40.0);
  EXPECT_EQ(second.Traces[2].Receiver.X, 10.0);
  const ShotGather& first = records[1];
  EXPECT_EQ(first.Traces[1].Source.Y, 1.0);
  EXPECT_EQ(first.Traces[1].Receiver.X, 20.0);
  EXPECT_EQ(first.Traces[1].Receiver.Y, 4.0);
  EXPECT_EQ(first.Traces[1].Receiver.Z, 603.0);
}

// Without elevations in the survey the records keep their own.
TEST(SurveyGeometry, ASurveyWithoutElevationsLeavesTheRecordsZ) {
  Survey survey = ParseSgtText(kTwoShots, "/d/line.sgt");
  survey.SourceZ.clear();
  survey.ReceiverZ.clear();
  ShotGather record = Record("/r/1.dat", 1, 3);
  const std::vector<GatherGeometry> geometry =
      GeometryFromSurvey(survey, {OutlineOf(record), OutlineOf(Record("/r/2.dat", 2, 3))});
  ApplyGeometry(geometry[0], record);
  EXPECT_EQ(record.Traces[2].Receiver.X, 40.0);
  EXPECT_EQ(record.Traces[2].Receiver.Z, 99.0);
}

// Counts that differ are refused, naming the survey, the record and both
// counts.
TEST(SurveyGeometry, MismatchedCountsAreRefusedWithBothCounts) {
  const Survey survey = ParseSgtText(kTwoShots, "/d/line.sgt");
  struct Case {
    std::vector<GatherOutline> records;
    std::vector<std::string> words;
  } cases[] = {
      {{{"/r/1.dat", 1, 3}}, {"\"/d/line.sgt\"", "has 2 shots", "1 shot record is open"}},
      {{{"/r/1.dat", 1, 3}, {"/r/2.dat", 2, 3}, {"/r/3.dat", 3, 3}},
       {"has 2 shots", "3 shot records are open"}},
      {{{"/r/1.dat", 1, 3}, {"/r/2.dat", 2, 24}},
       {"Shot 2 (\"2.dat\", 24 traces)", "source 2 of the survey \"/d/line.sgt\"", "has 3 picks"}},
  };
  for (const Case& c : cases) {
    try {
      GeometryFromSurvey(survey, c.records);
      ADD_FAILURE() << "accepted " << c.records.size() << " records";
    } catch (const InputOutputError& error) {
      for (const std::string& word : c.words)
        EXPECT_NE(std::string(error.what()).find(word), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace stratovel
