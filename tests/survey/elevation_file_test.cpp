#include "survey/elevation_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "support/param_names.h"
#include "support/temp_dir.h"
#include "survey/survey_elevations.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

std::vector<double> Flat(const std::vector<SurfacePoint>& points) {
  std::vector<double> values;
  for (const SurfacePoint& p : points) values.insert(values.end(), {p.X, p.Y, p.Z});
  return values;
}

// Blanks, tabs and commas separate; comments, blank lines, CR LF and a
// byte-order mark are passed over.
TEST(ElevationFile, ReadsPointsInEveryLayout) {
  const std::string text =
      "\xEF\xBB\xBF# site levelling\r\n"
      "0, 0, 101.25\r\n"
      "\r\n"
      "10\t0\t1.015E2   # on the fence\n"
      "  -5 , 2.5,-0.5\r"
      "#\n"
      "1,2,3,,\n"
      "7 8 9";
  EXPECT_EQ(Flat(ParseElevationText(text, "dem.csv")),
            (std::vector<double>{0, 0, 101.25, 10, 0, 101.5, -5, 2.5, -0.5, 1, 2, 3, 7, 8, 9}));
}

struct BadElevations {
  const char* name;
  const char* text;
  long line, column;
  const char* message;
};

class BadElevationFile : public ::testing::TestWithParam<BadElevations> {};

TEST_P(BadElevationFile, NamesFileLineColumnAndText) {
  const BadElevations& c = GetParam();
  try {
    ParseElevationText(c.text, "/d/dem.xyz");
    FAIL() << "accepted";
  } catch (const FileFormatError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("Invalid input in \"/d/dem.xyz\", ", 0), 0u) << message;
    EXPECT_EQ(error.Line(), c.line) << message;
    EXPECT_EQ(error.Column(), c.column) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

void PrintTo(const BadElevations& c, std::ostream* os) {
  *os << c.name;
}

const BadElevations kBadFiles[] = {
    {"NotANumber", "# x y z\n1 2 3\n4 5 x7\n", 3, 5, "\"x7\" is not a number"},
    {"DecimalComma", "1 2 3,5 4\n", 1, 7, "\"5\" is one value too many"},
    {"TwoNumbers", "1 2 3\n\n4, 5\n", 3, 5, "ends after 2 of the 3 numbers"},
    {"FourNumbers", "1 2 3 4\n", 1, 7, "\"4\" is one value too many"},
    {"Overflow", "1 2 1e999\n", 1, 5, "\"1e999\" is not a number"},
    {"AfterCrLf", "1 2 3\r\n1 2 nan\r\n", 2, 5, "\"nan\" is not a number"},
    // An empty field would shift the numbers after it to other coordinates.
    {"EmptyField", "0,0,1\n10,,20,30\n", 2, 4, "\",\" leaves a field empty"},
    {"EmptyFieldBetweenBlanks", "10 , , 20, 30\n", 1, 6, "\",\" leaves a field empty"},
    {"EmptyFirstField", ",10,20,30\n", 1, 1, "\",\" leaves a field empty"},
};
INSTANTIATE_TEST_SUITE_P(Table, BadElevationFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ElevationFile, RefusesAFileWithoutPointsAndAMissingFile) {
  EXPECT_THROW(ParseElevationText("# nothing\n\n", "empty.xyz"), InputOutputError);
  EXPECT_THROW(ParseElevationText("", "empty.xyz"), InputOutputError);
  testing::TempDir dir;
  try {
    ReadElevationFile(dir.File("missing.xyz"));
    FAIL() << "accepted";
  } catch (const InputOutputError& error) {
    EXPECT_NE(std::string(error.what()).find("File not found"), std::string::npos) << error.what();
  }
}

// Elevations z = 100 + x - 2y at the corners of the square 0..20: every
// station gets the plane's value, records at one receiver position the same
// one, and the ground points are the file's.
TEST(AttachElevations, GivesEveryStationItsGroundElevation) {
  const std::string text =
      "5 5 0 0\n"      // source (5, 5): the plane gives 100 + 5 - 10 = 95
      "10 0 12.5 1\n"  // receiver (10, 0): 110
      "10 0 13 2\n"
      "15 10 20 1\n";  // receiver (15, 10): 95
  Survey survey = ParseTravelTimeText(text, "s.csv");
  const std::vector<SurfacePoint> ground = {{0, 0, 100}, {20, 0, 120}, {0, 20, 60}, {20, 20, 80}};
  AttachElevations(survey, ground);
  ASSERT_EQ(survey.SourceZ.size(), 1u);
  EXPECT_NEAR(survey.SourceZ[0], 95, 1e-12);
  ASSERT_EQ(survey.ReceiverZ.size(), 3u);
  EXPECT_NEAR(survey.ReceiverZ[0], 110, 1e-12);
  EXPECT_EQ(survey.ReceiverZ[1], survey.ReceiverZ[0]);
  EXPECT_NEAR(survey.ReceiverZ[2], 95, 1e-12);
  EXPECT_EQ(Flat(GroundPoints(survey)), Flat(ground));

  // Without a file the ground goes through the source and each distinct
  // receiver position once.
  survey.ElevationPoints.clear();
  EXPECT_EQ(Flat(GroundPoints(survey)),
            (std::vector<double>{5, 5, survey.SourceZ[0], 10, 0, survey.ReceiverZ[0], 15, 10,
                                 survey.ReceiverZ[2]}));
  EXPECT_TRUE(GroundPoints(ParseTravelTimeText(text, "s.csv")).empty());
}

}  // namespace
}  // namespace stratovel
