#include "records/pick_table.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "survey/sgt_file.h"

namespace stratovel {
namespace {

PickedTrace Picked(double sx, double rx, double t, double err, PickOrigin origin) {
  return {{sx, 0, 600}, {rx, 0, 601}, {t, err, origin}, "f", 1};
}

// Two shots interleaved in the input: the survey groups the picks by
// source in order of first appearance, keeps their order within a shot,
// and keeps the uncertainty and origin beside each pick.
TEST(PickTable, SurveyGroupsBySourceAndKeepsErrAndOrigin) {
  const std::vector<PickedTrace> picks = {Picked(0, 5, 10.5, 0.25, PickOrigin::Automatic),
                                          Picked(20, 5, 30.0, 1.0, PickOrigin::Manual),
                                          Picked(0, 10, 20.25, 0.5, PickOrigin::Automatic)};
  const PickSurvey s = SurveyFromPicks(picks, "dir/line.sgt");
  ASSERT_EQ(s.Picks.SourceCount, 2);
  ASSERT_EQ(s.Picks.ArrivalCount, 3);
  EXPECT_EQ(s.Picks.RawTime, (std::vector<double>{10.5, 20.25, 30.0}));
  EXPECT_EQ(s.Picks.TimeDeviation, (std::vector<double>{0.25, 0.5, 1.0}));
  EXPECT_EQ(s.Origin[2], PickOrigin::Manual);
  EXPECT_EQ(s.Picks.TimeData[2].Source, 1);
  EXPECT_EQ(s.Picks.ReceiverCount, 2);
  EXPECT_EQ(s.Picks.LayerCount, 1);
  EXPECT_EQ(s.Picks.InputBaseName, "line");
  ASSERT_TRUE(s.Picks.HasElevations());
  EXPECT_DOUBLE_EQ(s.Picks.ReceiverZ[0], 601.0);

  // Sensors sorted by x: 0 (z 600), 5, 10, 20; times and err in seconds.
  const std::string text = PickSgtText(s);
  EXPECT_NE(text.find("#s\tg\tt\tlayer\terr\torigin\n"
                      "1\t2\t0.0105\t1\t0.00025\t0\n"
                      "1\t3\t0.02025\t1\t0.0005\t0\n"
                      "4\t2\t0.03\t1\t0.001\t1\n"),
            std::string::npos)
      << text;
  // Read back by the survey reader: the same picks.
  const Survey back = ParseSgtText(text, "back.sgt");
  EXPECT_EQ(back.RawTime, s.Picks.RawTime);
}

TEST(PickTable, NoPickIsAnError) {
  EXPECT_THROW(SurveyFromPicks({}, "x.sgt"), InputOutputError);
}

TEST(PickTable, AppendsOnlyPickedTraces) {
  ShotGather g;
  g.Path = "a.dat";
  for (int i = 0; i < 3; ++i) {
    RecordTrace t;
    t.Channel = i + 1;
    t.Receiver.X = i;
    g.Traces.push_back(t);
  }
  GatherPicks picks(3);
  picks.PerTrace[1] = TracePick{12.0, 0.5, PickOrigin::Manual};
  std::vector<PickedTrace> out;
  AppendPickedTraces(g, picks, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Channel, 2);
  EXPECT_EQ(out[0].File, "a.dat");
  EXPECT_DOUBLE_EQ(out[0].Receiver.X, 1.0);
  EXPECT_EQ(picks.PickCount(), 1u);
}

}  // namespace
}  // namespace stratovel
