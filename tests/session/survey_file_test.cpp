// Which reader and writer a survey file takes is decided by its extension
// alone: ".sgt" in any case is pyGIMLi's format, every other name a
// travel-time file. Each file below holds text that only the expected
// reader accepts, so a wrong choice fails the read.

#include "session/survey_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "support/same_survey.h"
#include "support/temp_dir.h"
#include "survey/sgt_file.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::ReadAll;
using testing::SurveyDifference;
using testing::TempDir;

// Two shots on a profile; the .sgt text has its times in seconds.
const char* const kTravelTimeText = "0 0 0 0\n10 0 5 1\n20 0 10 1\n20 0 0 0\n10 0 5 1\n0 0 10 1\n";
const char* const kSgtText =
    "3 # shot/geophone points\n#x\ty\n0\t0\n10\t0\n20\t0\n"
    "4 # measurements\n#s\tg\tt\n1\t2\t0.005\n1\t3\t0.01\n3\t2\t0.005\n3\t1\t0.01\n";

struct NameCase {
  const char* name;
  SurveyFormat format;
};

const NameCase kNames[] = {
    {"line.sgt", SurveyFormat::Sgt},        {"LINE.SGT", SurveyFormat::Sgt},
    {"line.Sgt", SurveyFormat::Sgt},        {"a.b.sgt", SurveyFormat::Sgt},
    {"line.csv", SurveyFormat::TravelTime}, {"line.txt", SurveyFormat::TravelTime},
    {"line", SurveyFormat::TravelTime},     {"line.sgt.csv", SurveyFormat::TravelTime},
    {"linesgt", SurveyFormat::TravelTime},
};

TEST(SurveyFile, ExtensionChoosesTheReader) {
  TempDir dir;
  const Survey fromSgt = ParseSgtText(kSgtText, "x.sgt");
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SurveyFormatOf(dir.File(c.name)), c.format);
    const bool sgt = c.format == SurveyFormat::Sgt;
    const std::string path = dir.Write(c.name, sgt ? kSgtText : kTravelTimeText);
    LoadReport report;
    report.Warnings.push_back({});
    const Survey read = ReadSurveyFile(path, {}, &report);
    EXPECT_EQ(read.InputPath, path);
    EXPECT_EQ(read.ArrivalCount, 4);
    if (sgt) {
      EXPECT_EQ(read.RawTime, fromSgt.RawTime);
      EXPECT_TRUE(report.Warnings.empty());
    }
    // The other reader's text is refused under this name.
    dir.Write(c.name, sgt ? kTravelTimeText : kSgtText);
    EXPECT_THROW(ReadSurveyFile(path), InputOutputError);
  }
}

TEST(SurveyFile, TimeUnitReachesTheSgtReader) {
  TempDir dir;
  const std::string path = dir.Write("line.SGT", kSgtText);
  const Survey seconds = ReadSurveyFile(path);
  const Survey milliseconds = ReadSurveyFile(path, {TimeUnit::Milliseconds});
  EXPECT_EQ(seconds.RawTime.front(), 5.0);
  EXPECT_EQ(milliseconds.RawTime.front(), 0.005);
}

TEST(SurveyFile, TravelTimeWarningsReachTheReport) {
  TempDir dir;
  const std::string path = dir.Write("m.txt", "0 0 0 0\n10 0 12.5 1\n20 0 25\n0 10 12.5 1\n");
  LoadReport report;
  ReadSurveyFile(path, {}, &report);
  EXPECT_FALSE(report.Warnings.empty());
}

// The writer follows the same rule, and what it writes reads back as the
// same survey.
TEST(SurveyFile, WriterFollowsTheExtensionAndReadsBack) {
  TempDir dir;
  const Survey survey = ParseTravelTimeText(kTravelTimeText, "s.csv");
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string("out_") + c.name);
    WriteSurveyFile(path, survey, {TimeUnit::Milliseconds});
    const bool sgtText = ReadAll(path).find("# measurements") != std::string::npos;
    EXPECT_EQ(sgtText, c.format == SurveyFormat::Sgt);
    Survey read = ReadSurveyFile(path, {TimeUnit::Milliseconds});
    read.SourceZ.clear();  // .sgt always holds elevations, 0 here
    read.ReceiverZ.clear();
    EXPECT_EQ(SurveyDifference(read, survey), "");
  }
}

}  // namespace
}  // namespace stratovel
