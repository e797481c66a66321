#include "records/pick_matching.h"

#include <gtest/gtest.h>

#include <string>

#include "records/pick_table.h"
#include "records/record_reader.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

using testing::TempDir;

// A shot at x = sourceX with receivers at 0, 5, 10, ... (5 m apart, so the
// tolerance is 0.5 m).
ShotGather Line(double sourceX, int traces) {
  ShotGather gather;
  gather.Path = "/r/line.dat";
  for (int i = 0; i < traces; ++i) {
    RecordTrace trace;
    trace.Source = {sourceX, 0.0, 600.0};
    trace.Receiver = {5.0 * i, 0.0, 601.0};
    trace.Channel = i + 1;
    gather.Traces.push_back(trace);
  }
  return gather;
}

// Picks written to a .sgt file and read back land on the traces they came
// from, with the same time, uncertainty and origin, to the last bit.
TEST(MatchPicks, SavedPicksReadBackAreThePicksSaved) {
  const std::vector<ShotGather> gathers = {Line(-2.5, 4), Line(12.5, 4)};
  std::vector<GatherPicks> picks(2, GatherPicks(4));
  picks[0].PerTrace[0] = TracePick{5.0666, 0.25, PickOrigin::Automatic};
  picks[0].PerTrace[2] = TracePick{23.6651, 1.5, PickOrigin::Manual};
  picks[1].PerTrace[1] = TracePick{0.1 + 0.2, 0.3333333333333333, PickOrigin::Manual};
  picks[1].PerTrace[3] = TracePick{70.5897, 0.125, PickOrigin::Automatic};
  std::vector<PickedTrace> picked;
  for (std::size_t g = 0; g < 2; ++g) AppendPickedTraces(gathers[g], picks[g], picked);
  for (const TimeUnit unit : {TimeUnit::Seconds, TimeUnit::Milliseconds}) {
    TempDir dir;
    const std::string path = dir.File("picks.sgt");
    WritePickFile(path, SurveyFromPicks(picked, path), {unit});
    const MatchedPicks back = MatchPicks(ReadPickFile(path, {unit}), gathers, 9.0);
    EXPECT_EQ(back.Matched, 4u);
    EXPECT_TRUE(back.Unmatched.empty());
    for (std::size_t g = 0; g < 2; ++g)
      for (std::size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(std::to_string(g) + "/" + std::to_string(t));
        const auto& want = picks[g].PerTrace[t];
        const auto& got = back.Picks[g].PerTrace[t];
        ASSERT_EQ(got.has_value(), want.has_value());
        if (!want) continue;
        EXPECT_EQ(got->TimeMs, want->TimeMs);
        EXPECT_EQ(got->UncertaintyMs, want->UncertaintyMs);
        EXPECT_EQ(got->Origin, want->Origin);
      }
  }
}

// A person's picks from another program: no err and no origin column, so
// manual picks with the default uncertainty; positions rounded within the
// tolerance (0.5 m) match, one 0.6 m off matches nothing and is counted.
TEST(MatchPicks, APersonsPicksAreManualAndMatchWithinTheTolerance) {
  TempDir dir;
  const std::string path = dir.Write("person.sgt",
                                     "4\n#x y\n-2.5 0\n0.3 0\n5 0\n10.6 0\n"
                                     "3\n#s g t\n1 2 0.005\n1 3 0.0105\n1 4 0.02\n");
  const std::vector<ShotGather> gathers = {Line(-2.5, 3)};
  const MatchedPicks back = MatchPicks(ReadPickFile(path), gathers, 1.25);
  EXPECT_DOUBLE_EQ(back.Tolerance, 0.5);
  EXPECT_EQ(back.Matched, 2u);
  EXPECT_EQ(back.Unmatched, (std::vector<std::size_t>{2}));
  ASSERT_TRUE(back.Picks[0].PerTrace[0]);
  EXPECT_EQ(back.Picks[0].PerTrace[0]->TimeMs, 5.0);
  EXPECT_EQ(back.Picks[0].PerTrace[0]->UncertaintyMs, 1.25);
  EXPECT_EQ(back.Picks[0].PerTrace[0]->Origin, PickOrigin::Manual);
  EXPECT_EQ(back.Picks[0].PerTrace[1]->TimeMs, 10.5);
  EXPECT_FALSE(back.Picks[0].PerTrace[2]);
}

// Two shots fired at the same place: the file's two picks of one
// source-receiver pair go to the two records in their order, a third finds
// no trace left.
TEST(MatchPicks, ARepeatedShotTakesTheSecondPickOfAPair) {
  PickSurvey picks;
  picks.Picks.SourceXY = {{0, 0}};
  picks.Picks.ReceiverXY = {{5, 0}, {5, 0}, {5, 0}};
  for (const double t : {3.0, 3.5, 4.0}) {
    TTimeRecord record;
    record.Time = t;
    picks.Picks.TimeData.push_back(record);
    picks.Picks.RawTime.push_back(t);
  }
  const MatchedPicks back = MatchPicks(picks, {Line(0, 2), Line(0, 2)}, 1.0);
  EXPECT_EQ(back.Picks[0].PerTrace[1]->TimeMs, 3.0);
  EXPECT_EQ(back.Picks[1].PerTrace[1]->TimeMs, 3.5);
  EXPECT_EQ(back.Unmatched, (std::vector<std::size_t>{2}));
}

// The person's picks of the field line (nine shots, no err or origin
// column) onto two of its records: the 24 picks of each of their shots
// land on their 24 traces, as manual picks; the other seven shots' 159
// picks find no trace.
TEST(MatchPicks, APersonsPicksOfTheFieldLineLandOnItsRecords) {
  const std::string folder =
      std::string(STRATOVEL_SOURCE_DIR) + "/tests/data/records/field_example_02/";
  std::vector<ShotGather> gathers;
  for (const char* name : {"1.dat", "4.dat"})
    ForEachGather(folder + name, {}, [&](ShotGather& gather) { gathers.push_back(gather); });
  const PickSurvey person = ReadPickFile(folder + "picks/field_example_02.sgt");
  const MatchedPicks back = MatchPicks(person, gathers, 1.0);
  EXPECT_EQ(back.Matched, 48u);
  EXPECT_EQ(back.Unmatched.size(), 159u);
  for (const GatherPicks& picks : back.Picks) {
    EXPECT_EQ(picks.PickCount(), 24u);
    for (const auto& pick : picks.PerTrace) EXPECT_EQ(pick->Origin, PickOrigin::Manual);
  }
  // Shot 1's first pick: sensor 2 (x = 0, channel 1) at 0.005067 s.
  EXPECT_EQ(back.Picks[0].PerTrace[0]->TimeMs, 5.067);
}

}  // namespace
}  // namespace stratovel
