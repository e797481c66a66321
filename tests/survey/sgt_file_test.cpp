#include "survey/sgt_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "common/errors.h"
#include "support/same_survey.h"
#include "support/temp_dir.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

using testing::SurveyDifference;

Survey WithoutElevations(Survey survey) {
  survey.SourceZ.clear();
  survey.ReceiverZ.clear();
  return survey;
}

// An excerpt in the layout of a field line written by pyGIMLi's tools: a
// profile with elevations, tab-separated, times in seconds. Sensor 1 at
// x = -4.5 is a shot only; shots 1 and 3 fire into geophones 2, 4 and 5.
const char* const kProfile =
    "5 # shot/geophone points\n"
    "#x\ty\n"
    "-4.5\t0.9\n"
    "0\t0\n"
    "1\t-0.2\n"
    "2\t-0.4\n"
    "3.5\t-0.4\n"
    "5 # measurements\n"
    "#s\tg\tt\n"
    "1\t2\t0.00455\n"
    "1\t4\t0.0067\n"
    "3\t2\t0.001\n"
    "1\t5\t0.0081\n"
    "3\t5\t0.0035\n";

// The same picks as a travel-time file (ms, layer 1, sources in order of
// their first pick, picks grouped under their shot in data order).
const char* const kProfileAsTravelTimes =
    "-4.5 0 0 0\n"
    "0 0 4.55 1\n"
    "2 0 6.7 1\n"
    "3.5 0 8.1 1\n"
    "1 0 0 0\n"
    "0 0 1 1\n"
    "3.5 0 3.5 1\n";

TEST(ParseSgtText, ProfileIsTheSurveyOfTheEquivalentTravelTimeFile) {
  const Survey sgt = ParseSgtText(kProfile, "/d/line.sgt");
  const Survey expected = ParseTravelTimeText(kProfileAsTravelTimes, "/d/line.csv");
  EXPECT_EQ(SurveyDifference(WithoutElevations(sgt), expected), "");
  EXPECT_EQ(sgt.SourceZ, (std::vector<double>{0.9, -0.2}));
  EXPECT_EQ(sgt.ReceiverZ, (std::vector<double>{0, -0.4, -0.4, 0, -0.4}));
  EXPECT_EQ(sgt.InputBaseName, "line");
}

// Written the way pyGIMLi's DataContainer saves: "# x y z" with a blank,
// scientific times, err and valid columns, an empty topography list at the
// end. The row with valid 0 is left out; err (in seconds, as t) becomes each
// pick's uncertainty in ms.
TEST(ParseSgtText, ThreeDimensionalFileAsPyGimliWritesIt) {
  const char* text =
      "3\n"
      "# x y z\n"
      "0\t0\t100.5\n"
      "10\t5\t101\n"
      "20\t-5\t99.25\n"
      "3\n"
      "# s g t err valid\n"
      "1\t2\t1.23400000000000e-02\t1.0e-03\t1\n"
      "1\t3\t9.99999999999999e+02\t1.0e-03\t0\n"
      "1\t3\t2.50000000000000e-02\t2.5e-04\t1\n"
      "0\n";
  Survey sgt = ParseSgtText(text, "/d/area.sgt");
  EXPECT_EQ(sgt.TimeDeviation, (std::vector<double>{1, 0.25}));
  sgt.TimeDeviation.clear();
  const Survey expected = ParseTravelTimeText("0 0 0 0\n10 5 12.34 1\n20 -5 25 1\n", "/d/a.csv");
  EXPECT_EQ(SurveyDifference(WithoutElevations(sgt), expected), "");
  EXPECT_EQ(sgt.SourceZ, (std::vector<double>{100.5}));
  EXPECT_EQ(sgt.ReceiverZ, (std::vector<double>{101, 99.25}));
}

TEST(ParseSgtText, CommentsBlankLinesLineEndsAndDefaults) {
  // A byte-order mark, CR LF line ends, comments everywhere, no column
  // headers (two values per position: a profile; data s g t), times in ms
  // by option, a layer column, and a topography list that is skipped.
  const char* text =
      "\xEF\xBB\xBF# refraction line 7\r\n"
      "\r\n"
      "2   # sensors\r\n"
      "# positions follow\r\n"
      "0 10\r\n"
      "\r\n"
      "5 11 # last one\r\n"
      "1\r\n"
      "# picks\r\n"
      "1 2 4.5 # first break\r\n"
      "2\r\n"
      "# x z\r\n"
      "0 1\r\n"
      "5 2";
  SgtOptions ms;
  ms.FileTimeUnit = TimeUnit::Milliseconds;
  const Survey sgt = ParseSgtText(text, "/d/l.sgt", ms);
  EXPECT_EQ(
      SurveyDifference(WithoutElevations(sgt), ParseTravelTimeText("0 0 0 0\n5 0 4.5 1\n", "")),
      "");
  EXPECT_EQ(sgt.SourceZ, (std::vector<double>{10}));
  EXPECT_EQ(sgt.ReceiverZ, (std::vector<double>{11}));
}

TEST(ParseSgtText, SecondsBecomeTheNearestDoubleToTheMilliseconds) {
  // 0.0041 * 1000 is 4.1000000000000005 in doubles; the decimal point is
  // moved in the text instead, so the pick is exactly the double 4.1.
  const Survey sgt = ParseSgtText("2\n#x y\n0 0\n1 0\n2\n#s g t\n1 2 0.0041\n1 2 41e-4\n", "");
  EXPECT_EQ(sgt.RawTime, (std::vector<double>{4.1, 4.1}));
}

TEST(ParseSgtText, LayerColumnAndOtherColumnsInAnyOrder) {
  const Survey sgt =
      ParseSgtText("2\n#z x\n7 0\n8 1\n2\n#t layer g s extra\n0.001 2 2 1 x\n0.002 3 2 1 y\n", "");
  EXPECT_EQ(SurveyDifference(WithoutElevations(sgt),
                             ParseTravelTimeText("0 0 0 0\n1 0 1 2\n1 0 2 3\n", "")),
            "");
  EXPECT_EQ(sgt.ReceiverZ, (std::vector<double>{8, 8}));
}

// Further columns asked for by name come back beside the survey's records,
// in its order (the picks grouped by shot), without the rows of valid 0; a
// time column is converted like t (0.0015 s = 1.5 ms); a column the file
// lacks comes back nameless and empty.
TEST(ParseSgtText, FurtherColumnsAskedForByName) {
  const std::string text =
      "3\n0 0\n1 0\n2 0\n4\n#s g t valid ORIGIN spread\n"
      "2 1 0.004 1 1 0.0015\n1 2 0.001 1 0 0.0005\n2 3 0.005 0 1 0.002\n1 3 0.002 1 1 0.001\n";
  std::vector<SgtColumn> columns{{"origin", {}, false}, {"spread", {}, true}, {"err", {}, true}};
  const Survey sgt = ParseSgtText(text, "/d/c.sgt", {}, nullptr, &columns);
  // Sources: sensor 2 (first row), then sensor 1.
  EXPECT_EQ(sgt.RawTime, (std::vector<double>{4, 1, 2}));
  EXPECT_EQ(columns[0].Values, (std::vector<double>{1, 0, 1}));
  EXPECT_EQ(columns[1].Values, (std::vector<double>{1.5, 0.5, 1}));
  EXPECT_EQ(columns[2].Name, "");
  EXPECT_TRUE(columns[2].Values.empty());
  // A row too short for an asked-for column is refused like a short row.
  std::vector<SgtColumn> origin{{"origin", {}, false}};
  EXPECT_THROW(
      ParseSgtText("2\n0 0\n1 0\n1\n#s g t origin\n1 2 0.1\n", "/d/s.sgt", {}, nullptr, &origin),
      FileFormatError);
}

struct BadSgt {
  const char* name;
  const char* text;
  const char* message;
};

const BadSgt kBadFiles[] = {
    {"count_not_a_number", "two\n", "line 1, column 1: \"two\" is not a sensor count"},
    {"no_sensor", "0\n", "line 1, column 1: \"0\" is not a sensor count"},
    {"count_with_more_values", "2 3\n",
     "line 1, column 3: \"3\" follows the sensor count, which stands alone"},
    {"comma_in_position", "2\n#x y\n0 0\n1,5 0\n", "line 4, column 1: \"1,5\" is not a number"},
    {"position_missing", "2\n#x y z\n0 0 0\n1\t0\n",
     "line 4, column 4: a sensor line needs 3 values"},
    {"file_ends_in_sensors", "3\n0 0\n1 0\n",
     "line 3, column 1: the file ends after 2 of 3 sensor"},
    {"no_data_count", "1\n0 0\n", "line 3, column 1: the data count is missing"},
    {"shot_zero", "2\n0 0\n1 0\n1\n#s g t\n0 2 0.1\n",
     "line 6, column 1: \"0\" is not a sensor number (1..2)"},
    {"geophone_beyond", "2\n0 0\n1 0\n1\n#s g t\n1  3 0.1\n",
     "line 6, column 4: \"3\" is not a sensor number (1..2)"},
    {"fractional_sensor", "2\n0 0\n1 0\n1\n1 1.5 0.1\n",
     "line 5, column 3: \"1.5\" is not a sensor number (1..2)"},
    {"bad_time", "2\n0 0\n1 0\n1\n1 2 0.1s\n", "line 5, column 5: \"0.1s\" is not a number"},
    {"time_missing", "2\n0 0\n1 0\n1\n1 2 # t lost\n",
     "line 5, column 4: a data row needs 3 values"},
    {"file_ends_in_data", "2\n0 0\n1 0\n2\n1 2 0.1\n",
     "line 5, column 1: the file ends after 1 of 2"},
    {"layer_zero", "2\n0 0\n1 0\n1\n#s g t layer\n1 2 0.1 0\n",
     "line 6, column 9: \"0\" is not a layer number"},
    {"layer_beyond_the_limit", "2\n0 0\n1 0\n1\n#s g t layer\n1 2 0.1 101\n",
     "line 6, column 9: \"101\" is out of range (layers 1 to 100 are supported)"},
    {"sensor_count_beyond_the_file", "100000000\n#x y\n0 0\n1 0\n",
     "line 4, column 1: the file ends after 2 of 100000000 sensor positions"},
    {"data_count_beyond_the_file", "2\n0 0\n1 0\n100000000\n1 2 0.1\n",
     "line 5, column 1: the file ends after 1 of 100000000 data rows"},
    {"negative_err", "2\n0 0\n1 0\n1\n#s g t err\n1 2 0.1 -0.01\n",
     "line 6, column 9: \"-0.01\" is not an uncertainty of 0 or more"},
    {"no_time_column", "2\n0 0\n1 0\n1\n#s g err\n1 2 0.1\n",
     "line 6, column 1: the data columns have no time t"},
    {"garbage_after_data", "2\n0 0\n1 0\n1\n1 2 0.1\nthe end\n",
     "line 6, column 1: \"the\" is not a point count"},
};

class BadSgtTest : public ::testing::TestWithParam<BadSgt> {};

TEST_P(BadSgtTest, NamesFileLineColumnAndText) {
  try {
    ParseSgtText(GetParam().text, "/d/bad.sgt");
    FAIL() << "accepted";
  } catch (const FileFormatError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("Invalid input in \"/d/bad.sgt\", ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
  }
}

void PrintTo(const BadSgt& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, BadSgtTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseSgtText, ValidRowsOnlyAndNoPickIsRefused) {
  EXPECT_THROW(ParseSgtText("2\n0 0\n1 0\n1\n#s g t valid\n1 2 0.1 0\n", "/d/x.sgt"),
               InputOutputError);
  EXPECT_THROW(ParseSgtText("2\n0 0\n1 0\n0\n", "/d/x.sgt"), InputOutputError);
}

// Awkward doubles: a sum with a long expansion, a tiny and a large value,
// fractional layers; elevations on a 3D layout.
Survey AwkwardSurvey() {
  Survey survey = ParseTravelTimeText(
      "0.30000000000000004 -2 0 0\n"
      "1e-300 5 0.1 1\n"
      "0 0 123456.789 2.7\n"
      "7 7 0 0\n"
      "1e-300 5 3.0000000000000004 3\n"
      "8 7 0.000123 1\n",
      "/d/awkward.csv");
  survey.SourceZ = {1.5, -0.25};
  survey.ReceiverZ = {2, 3, 2, 1e-7};
  survey.TimeDeviation = {0.1, 0, 0.30000000000000004, 2.5};
  return survey;
}

TEST(SgtText, ReadsBackAsTheSameSurvey) {
  for (TimeUnit unit : {TimeUnit::Seconds, TimeUnit::Milliseconds}) {
    SgtOptions options;
    options.FileTimeUnit = unit;
    const Survey original = AwkwardSurvey();
    const std::string text = SgtText(original, options);
    EXPECT_EQ(SurveyDifference(ParseSgtText(text, "/d/a.sgt", options), original), "") << text;
  }
}

TEST(SgtText, ProfileIsWrittenWithTheElevationAsSecondColumn) {
  const Survey profile = ParseSgtText(kProfile, "/d/line.sgt");
  const std::string text = SgtText(profile);
  EXPECT_NE(text.find("#x\ty\n-4.5\t0.9\n0\t0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("1\t2\t0.00455\t1\n"), std::string::npos) << text;
  EXPECT_EQ(SurveyDifference(ParseSgtText(text, "/d/line.sgt"), profile), "");
}

TEST(WriteSgtFile, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const std::string path = dir.Write("out.SGT", "old content");
  EXPECT_TRUE(IsSgtPath(path));
  WriteSgtFile(path, AwkwardSurvey());
  EXPECT_EQ(SurveyDifference(ReadSgtFile(path), AwkwardSurvey()), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_THROW(WriteSgtFile(dir.File("missing/out.sgt"), AwkwardSurvey()), InputOutputError);
}

// A count far beyond what the file can hold is found out by reading, not by
// allocating for it first: under an address-space limit of 512 MB a file
// of a few bytes claiming 10^8 sensors (2.4 GB of positions) is refused as
// a file that ends early, not for want of memory.
TEST(ParseSgtText, CountBeyondTheFileIsRefusedWithoutAllocatingForIt) {
  std::uint64_t kilobytes = 0;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmSize: %lu kB", &kilobytes) == 1) break;
    std::fclose(status);
  }
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
  struct rlimit tight = saved;
  tight.rlim_cur = kilobytes * 1024 + (512u << 20);
  if (saved.rlim_max != RLIM_INFINITY && tight.rlim_cur > saved.rlim_max)
    GTEST_SKIP() << "the hard limit is lower";
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  std::string message;
  try {
    ParseSgtText("100000000 # sensors\n0 0\n1 0\n", "/d/huge.sgt");
  } catch (const FileFormatError& error) {
    message = error.what();
  } catch (const std::bad_alloc&) {
    message = "out of memory";
  }
  ::setrlimit(RLIMIT_AS, &saved);
  EXPECT_NE(message.find("the file ends after 2 of 100000000 sensor positions"), std::string::npos)
      << message;
}

// The load report is the one the travel-time reader gives for the same
// picks: each case adds one pick of shot 1 (at x = 0) to two plain ones and
// names the warning it must give, in both formats alike.
struct ReportCase {
  const char* name;
  int geophone;  // sensor 1..3 at x = 0, 10, 20
  const char* timeMs;
  const char* layer;
  std::vector<LoadWarning::Kind> kinds;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
  *os << c.name;
}

class SgtReportTest : public ::testing::TestWithParam<ReportCase> {};

using Kind = LoadWarning::Kind;
const ReportCase kReportCases[] = {
    {"plain_pick", 3, "9", "2", {}},
    {"negative_direct_wave", 3, "-25", "1", {Kind::DirectWaveTimeNotPositive}},
    {"negative_refracted_time", 3, "-25", "2", {Kind::RefractedTimeNotPositive}},
    {"zero_offset", 1, "0", "1", {Kind::DirectWaveAtSource}},
    {"negative_layer", 3, "9", "-1", {Kind::LayerBelowOne}},
    {"fractional_layer", 3, "9", "1.5", {Kind::FractionalLayer}},
    {"layer_without_arrival", 3, "9", "4", {Kind::LayerWithoutArrival}},
};

TEST_P(SgtReportTest, GivesTheTravelTimeReadersReport) {
  const ReportCase& c = GetParam();
  const char* const x[] = {"0", "10", "20"};
  const std::string sgt = std::string("3\n#x z\n0 0\n10 0\n20 0\n3\n#s g t/ms layer\n") +
                          "1 2 5 1\n1 3 10 2\n1 " + std::to_string(c.geophone) + " " + c.timeMs +
                          " " + c.layer + "\n";
  const std::string plain = std::string("0 0 0 0\n10 0 5 1\n20 0 10 2\n") + x[c.geophone - 1] +
                            " 0 " + c.timeMs + " " + c.layer + "\n";
  LoadReport fromSgt;
  LoadReport fromPlain;
  ParseSgtText(sgt, "/d/line.sgt", {}, &fromSgt);
  ParseTravelTimeText(plain, "/d/line.csv", fromPlain);
  std::vector<Kind> sgtKinds, plainKinds;
  for (const LoadWarning& warning : fromSgt.Warnings) sgtKinds.push_back(warning.Type);
  for (const LoadWarning& warning : fromPlain.Warnings) plainKinds.push_back(warning.Type);
  EXPECT_EQ(sgtKinds, c.kinds);
  EXPECT_EQ(plainKinds, c.kinds);
  // Located on the pick's own line: line 10 of the .sgt file.
  for (const LoadWarning& warning : fromSgt.Warnings)
    if (warning.Type != Kind::LayerWithoutArrival) {
      EXPECT_EQ(warning.FirstLine, 10) << warning.Text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SgtReportTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stratovel
