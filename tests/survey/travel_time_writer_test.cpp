#include "survey/travel_time_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/errors.h"
#include "support/same_survey.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::SurveyDifference;

TEST(TravelTimeText, WritesSourceLinesThenTheirArrivals) {
  const Survey survey = ParseTravelTimeText("0 0 9 0\n10 0 5.0 1\n60 0 21.5 2\n", "/d/e.csv");
  // The ignored third number of a source line is written as 0.
  EXPECT_EQ(TravelTimeText(survey), "0 0 0 0\n10 0 5 1\n60 0 21.5 2\n");
}

TEST(TravelTimeText, ReadsBackAsTheSameSurvey) {
  // Doubles that need all 17 digits, a tiny value, negative zero, a
  // fractional layer, a source without arrivals, a source on a receiver.
  const char* text =
      "0.30000000000000004 -0 0 0\n"
      "1e-300 5 0.1 1\n"
      "-0 0 123456.789 2.7\n"
      "7 7 0 0\n"
      "50 50 0 0\n"
      "1e-300 5 3.0000000000000004 3\n"
      "50 50 0.000123 1\n";
  const Survey original = ParseTravelTimeText(text, "/d/a.csv");
  EXPECT_EQ(SurveyDifference(ParseTravelTimeText(TravelTimeText(original), "/d/b.csv"), original),
            "");
  testing::SyntheticSurveySpec spec;
  spec.timeNoise = 0.3;
  const Survey synthetic = ParseTravelTimeText(testing::SyntheticSurveyText(spec), "/d/s.csv");
  EXPECT_EQ(SurveyDifference(ParseTravelTimeText(TravelTimeText(synthetic), "/d/b.csv"), synthetic),
            "");
}

TEST(TravelTimeText, GroupsRecordsBySourceKeepingTheirOrder) {
  Survey survey = ParseTravelTimeText("0 0 0 0\n1 0 1 1\n5 0 0 0\n2 0 2 1\n", "");
  // Records out of source order, as an edit could leave them.
  std::swap(survey.TimeData[0], survey.TimeData[1]);
  std::swap(survey.ReceiverXY[0], survey.ReceiverXY[1]);
  std::swap(survey.RawTime[0], survey.RawTime[1]);
  EXPECT_EQ(TravelTimeText(survey), "0 0 0 0\n1 0 1 1\n5 0 0 0\n2 0 2 1\n");
}

TEST(WriteTravelTimeFile, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const std::string path = dir.Write("picks.csv", "old content that is longer than the new one");
  const Survey survey = ParseTravelTimeText("0 0 0 0\n10 0 5 1\n", "");
  WriteTravelTimeFile(path, survey);
  EXPECT_EQ(testing::ReadAll(path), "0 0 0 0\n10 0 5 1\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_THROW(WriteTravelTimeFile(dir.File("no/such/dir.csv"), survey), InputOutputError);
}

}  // namespace
}  // namespace stratovel
