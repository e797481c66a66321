/*
 * Edits loaded picks by record index and checks the survey rebuilt from them. Each test parses the
 * same small text, hands the survey to PickEdits, changes layers, times or deletion marks, and
 * compares what Edited() returns with values known beforehand. An index keeps meaning the loaded
 * record, whatever has been deleted before.
 */
#include "survey/pick_edits.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "support/same_survey.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::SurveyDifference;

// Source 1 stands on the receiver at (10, 0); records 1 and 3 share it.
const char* const kSurvey =
    "0 0 0 0\n"
    "10 0 10 1\n"
    "30 0 20 2\n"
    "10 0 0 0\n"
    "10 0 0.5 1\n"
    "40 0 15 2.5\n";

TEST(PickEdits, EditedSurveyIsTheFileOfTheRemainingPicks) {
  PickEdits edits(ParseTravelTimeText(kSurvey, "/d/s.csv"));
  // Offsets are measured from a record's own source: record 3 at x = 40 belongs to the source at x
  // = 10, so 40 - 10 = 30.
  EXPECT_EQ(edits.Offsets(), (std::vector<double>{10, 30, 0, 30}));
  edits.SetDeleted(1, true);
  edits.SetLayer(3, 3);
  edits.SetTime(2, 0.75);
  EXPECT_EQ(edits.Time(2), 0.75);
  EXPECT_EQ(edits.Time(3), 15.0);
  edits.SetDeleted(0, true);
  edits.SetDeleted(0, false);
  EXPECT_EQ(edits.DeletedCount(), 1u);
  // Both sources stay; record 1 is gone, record 2 arrives at 0.75 and
  // record 3 is layer 3.
  const Survey expected =
      ParseTravelTimeText("0 0 0 0\n10 0 10 1\n10 0 0 0\n10 0 0.75 1\n40 0 15 3\n", "/d/s.csv");
  const Survey edited = edits.Edited();
  EXPECT_EQ(SurveyDifference(edited, expected), "");
  EXPECT_EQ(edited.LayerCount, 3);
  EXPECT_EQ(edited.InputBaseName, "s");
}

TEST(PickEdits, PickUncertaintiesAndKnownDepthsStayWithTheirPicks) {
  Survey loaded = ParseTravelTimeText(kSurvey, "/d/s.csv");
  loaded.TimeDeviation = {0.1, 0.2, 0.3, 0.4};
  loaded.KnownDepths = {{5, 0, 3, 2, 0.5}};
  PickEdits edits(loaded);
  edits.SetDeleted(1, true);
  const Survey edited = edits.Edited();
  // Deviations run parallel to the records, so deleting record 1 takes out its 0.2 and nothing
  // else.
  EXPECT_EQ(edited.TimeDeviation, (std::vector<double>{0.1, 0.3, 0.4}));
  ASSERT_EQ(edited.KnownDepths.size(), 1u);
  EXPECT_EQ(edited.KnownDepths[0].Depth, 3);
}

TEST(PickEdits, UndoneEditsGiveTheLoadedSurveyAndNoPickIsRefused) {
  const Survey loaded = ParseTravelTimeText(kSurvey, "/d/s.csv");
  PickEdits edits(loaded);
  for (std::size_t i = 0; i < edits.Size(); ++i) {
    edits.SetLayer(i, 2);
    edits.SetTime(i, 99.0);
    edits.SetDeleted(i, true);
  }
  // With every pick deleted Edited() throws, yet the edits stay usable, so the loop below can
  // still undo them.
  EXPECT_THROW(edits.Edited(), InputOutputError);
  for (std::size_t i = 0; i < edits.Size(); ++i) {
    edits.SetLayer(i, loaded.TimeData[i].LayerAsRead);
    edits.SetTime(i, loaded.RawTime[i]);
    edits.SetDeleted(i, false);
  }
  EXPECT_EQ(SurveyDifference(edits.Edited(), loaded), "");
}

}  // namespace
}  // namespace stratovel
