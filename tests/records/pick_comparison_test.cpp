#include "records/pick_comparison.h"

#include <gtest/gtest.h>

#include <string>

#include "records/first_break_picker.h"
#include "records/pick_table.h"
#include "records/seg2_reader.h"
#include "survey/sgt_file.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

// Shot at 0: the candidate has 10.5 at 5 (0.5 late), 21 at 10 (1.5 late),
// 40 at 15 (5 late), and a pick at 25 that the reference lacks; it lacks
// the reference's pick at 20. Differences 0.5, 1.5, 5: median 1.5.
TEST(ComparePicks, PairsBySourceAndReceiverAndCountsTheDifferences) {
  const Survey reference = ParseTravelTimeText(
      "0 0 0 0\n5 0 10 1\n10 0 19.5 1\n15 0 35 1\n20 0 40 1\n", "reference.txt");
  const Survey candidate =
      ParseTravelTimeText("0 0 0 0\n5 0 10.5 1\n10 0 21 1\n15 0 40 1\n25 0 50 1\n", "c.txt");
  const PickComparison c = ComparePicks(candidate, reference);
  EXPECT_EQ(c.ReferencePicks, 4u);
  EXPECT_EQ(c.Paired, 3u);
  EXPECT_EQ(c.Missing, 1u);
  EXPECT_EQ(c.Extra, 1u);
  EXPECT_EQ(c.Within1Ms, 1u);
  EXPECT_EQ(c.Within2Ms, 2u);
  EXPECT_DOUBLE_EQ(c.MedianAbsoluteMs, 1.5);
  EXPECT_DOUBLE_EQ(c.MedianSignedMs, 1.5);
}

std::string FieldData(const std::string& name) {
  return std::string(STRATOVEL_SOURCE_DIR) + "/tests/data/records/field_example_02/" + name;
}

// The picker on two shots of the field line against the picks a person made
// there (the person's picks of the other seven shots have no partner). When
// this test was written the picker paired 42 of the person's 48 picks of
// these shots, 25 of them within 2 ms, median difference 1.73 ms, and set
// no pick where the person set none; the floors leave a small margin, so a
// change that loses much of that is caught.
TEST(ComparePicks, FieldLinePickerStaysCloseToThePerson) {
  std::vector<PickedTrace> picked;
  for (const char* name : {"1.dat", "4.dat"}) {
    const ShotGather g = ReadSeg2File(FieldData(name));
    AppendPickedTraces(g, PickFirstBreaks(g), picked);
  }
  const PickSurvey automatic = SurveyFromPicks(picked, "auto.sgt");
  const Survey person = ReadSgtFile(FieldData("picks/field_example_02.sgt"));
  const PickComparison c = ComparePicks(automatic.Picks, person);
  EXPECT_EQ(c.Extra, 0u);  // no pick where the person saw none
  EXPECT_GE(c.Paired, 40u);
  EXPECT_GE(c.Within2Ms, 22u);
  EXPECT_LE(c.MedianAbsoluteMs, 2.5);
}

}  // namespace
}  // namespace stratovel
