/*
 * Checks how text of blank-separated numbers becomes a Survey. A record is four numbers, x, y,
 * time and layer; a fourth number of 0 makes it a source, and the arrivals after it belong to that
 * source. Tables of accepted, refused and suspicious texts each feed one parameterized test:
 * ParseTravelTimeText must fill the counts, extents and pairs, throw with an exact message, or
 * load and leave one warning in the LoadReport. Further tests read files from a temporary
 * directory and check the path splitting and the minimum and maximum helpers.
 */
#include "survey/travel_time_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/param_names.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

using Pair = std::tuple<int, int, int>;  // source, receiver, layer

// Turns the records into tuples, which compare with ==, so one EXPECT_EQ checks number, order and
// content of the pairs at once.
std::vector<Pair> PairsOf(const Survey& survey) {
  std::vector<Pair> pairs;
  for (const TOdpRecord& p : survey.SourceReceiverPairs)
    pairs.emplace_back(p.Source, p.Receiver, p.Layer);
  return pairs;
}

// One accepted text and the Survey values expected from it. The extents cover sources and
// receivers together, and an empty list of pairs means that no source stands exactly on a
// receiver.
struct GoodFile {
  const char* name;
  const char* text;
  int sources, arrivals, receivers, layers;
  double xMin, xMax, yMin, yMax;
  std::vector<Pair> pairs;
};

// In the row "example" the first record ends in 0 and is the source; the other two are arrivals at
// x 10 and 60 in layers 1 and 2, giving 1 source, 2 arrivals, 2 receivers, 2 layers and x from 0
// to 60. In "shared_receiver" both arrivals lie at (5, 5), so there are 2 arrivals but 1 receiver.
// The layer count is the largest layer with its fraction cut off: 3.9 gives 3, 2.7 gives 2.
const GoodFile kGoodFiles[] = {
    {"example", "0 0 0 0\n10 0 5.0 1\n60 0 21.5 2\n", 1, 2, 2, 2, 0, 60, 0, 0, {}},
    {"source_on_receiver", "10 0 0 0\n10 0 5 1\n20 0 9 1\n", 1, 2, 2, 1, 10, 20, 0, 0, {{0, 0, 1}}},
    {"shared_receiver", "0 0 0 0\n5 5 1 1\n10 0 0 0\n5 5 2 1\n", 2, 2, 1, 1, 0, 10, 0, 5, {}},
    {"words_after_four_numbers",
     "1 2 3 0 further words\n5 6 7 1 and more\n",
     1,
     1,
     1,
     1,
     1,
     5,
     2,
     6,
     {}},
    {"first_d_written_0.0", "0 0 0 0.0\n1 1 1 1\n", 1, 1, 1, 1, 0, 1, 0, 1, {}},
    {"first_d_written_-0", "0 0 0 -0\n1 1 1 1\n", 1, 1, 1, 1, 0, 1, 0, 1, {}},
    {"no_final_line_break", "0 0 0 0\n1 1 1 1", 1, 1, 1, 1, 0, 1, 0, 1, {}},
    {"utf8_byte_order_mark",
     "\xEF\xBB\xBF"
     "0 0 0 0\n1 1 1 1\n",
     1,
     1,
     1,
     1,
     0,
     1,
     0,
     1,
     {}},
    {"layer_100_is_the_largest", "0 0 0 0\n1 1 1 100\n", 1, 1, 1, 100, 0, 1, 0, 1, {}},
    {"layer_count_from_3.9", "0 0 0 0\n1 0 1 1\n2 0 2 2\n3 0 3 3.9\n", 1, 3, 3, 3, 0, 3, 0, 0, {}},
    {"layer_count_truncates_2.7", "0 0 0 0\n1 0 1 2.7\n", 1, 1, 1, 2, 0, 1, 0, 0, {}},
    {"record_over_four_lines", "0\n0\n0\n0\n1 1 1 1\n", 1, 1, 1, 1, 0, 1, 0, 1, {}},
    {"cr_line_ends", "0 0 0 0 x\r1 1 1 1 y\r2 2 2 2\r", 1, 2, 2, 2, 0, 2, 0, 2, {}},
    {"crlf_line_ends", "0 0 0 0 x\r\n1 1 1 1 y\r\n2 2 2 2\r\n", 1, 2, 2, 2, 0, 2, 0, 2, {}},
    {"blank_lines_between_and_after",
     "\n\n0 0 0 0\n\n\t\n1 1 1 1\n\n  \t\r\n\n",
     1,
     1,
     1,
     1,
     0,
     1,
     0,
     1,
     {}},
    // Receivers lie outside the sources on every side.
    {"receivers_widen_extents",
     "0 0 0 0\n-5 2 1 1\n3 -7 1 1\n8 9 1 1\n",
     1,
     3,
     3,
     1,
     -5,
     8,
     -7,
     9,
     {}},
    // Positions are compared exactly: the last bit counts, the sign of zero not.
    {"last_bit_differs",
     "0 0 0 0\n1 0 1 1\n1.0000000000000002 0 1 1\n",
     1,
     2,
     2,
     1,
     0,
     1.0000000000000002,
     0,
     0,
     {}},
    {"signed_zero_same_receiver", "5 5 0 0\n0 0 1 1\n-0 -0 1 1\n", 1, 2, 1, 1, 0, 5, 0, 5, {}},
    {"source_on_signed_zero_receiver", "-0 0 0 0\n0 -0 1 2\n", 1, 1, 1, 2, 0, 0, 0, 0, {{0, 0, 2}}},
    // Sources 0 and 2 stand on receiver 1 (records 1 and 2, layers 2 and 1),
    // source 1 on receiver 0; pairs go by receiver number, then source in
    // file order. Keys [0,1,1,2]: the first partition swaps positions 1 and 2,
    // so record 2 comes first for receiver 1 and its layer 1 is carried.
    {"several_sources_per_receiver",
     "10 0 0 0\n20 0 1 1\n10 0 2 2\n20 0 0 0\n10 0 3 1\n10 0 0 0\n30 0 4 1\n",
     3,
     4,
     3,
     2,
     10,
     30,
     0,
     0,
     {{1, 0, 1}, {0, 1, 1}, {2, 1, 1}}},
};

class GoodFileTest : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodFileTest, GivesCountsExtentsAndPairs) {
  const GoodFile& c = GetParam();
  const Survey s = ParseTravelTimeText(c.text, "/data/x.csv");
  EXPECT_EQ(s.SourceCount, c.sources);
  EXPECT_EQ(s.ArrivalCount, c.arrivals);
  EXPECT_EQ(s.ReceiverCount, c.receivers);
  EXPECT_EQ(s.LayerCount, c.layers);
  EXPECT_EQ(s.XMin, c.xMin);
  EXPECT_EQ(s.XMax, c.xMax);
  EXPECT_EQ(s.YMin, c.yMin);
  EXPECT_EQ(s.YMax, c.yMax);
  EXPECT_EQ(PairsOf(s), c.pairs);
  EXPECT_EQ(s.SourceXY.size(), static_cast<std::size_t>(c.sources));
  // The size checks are ASSERTs because the loop below indexes TimeData and RawTime; a wrong size
  // must end the test before that.
  ASSERT_EQ(s.TimeData.size(), static_cast<std::size_t>(c.arrivals));
  // ReceiverXY has one entry for each arrival, not for each receiver: "shared_receiver" has a
  // ReceiverCount of 1 but two entries here.
  ASSERT_EQ(s.ReceiverXY.size(), static_cast<std::size_t>(c.arrivals));
  ASSERT_EQ(s.RawTime.size(), static_cast<std::size_t>(c.arrivals));
  for (std::size_t i = 0; i < s.TimeData.size(); ++i) EXPECT_EQ(s.RawTime[i], s.TimeData[i].Time);
}

void PrintTo(const GoodFile& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, GoodFileTest, ::testing::ValuesIn(kGoodFiles),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // Test names may hold only letters, digits and underscores, so
                           // first_d_written_0.0 becomes first_d_written_0_0. Two rows must not
                           // become equal this way, since test names have to be unique. The cast
                           // keeps isalnum defined for a negative char.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(ParseTravelTimeText, FillsTheArrivalRecords) {
  // Example file: both arrivals from source 0, receivers numbered 0 and 1.
  const Survey s = ParseTravelTimeText("0 0 0 0\n10 0 5.0 1\n60 0 21.5 2\n", "/d/e.csv");
  ASSERT_EQ(s.ArrivalCount, 2);
  const TTimeRecord& a = s.TimeData[0];
  const TTimeRecord& b = s.TimeData[1];
  // FirstRecord is the index, from 0, of the arrival at which the receiver first appears, so with
  // two different receivers it equals the arrival's own index: 0 here and 1 below.
  EXPECT_EQ(std::make_tuple(a.Source, a.Time, a.Layer, a.FirstRecord, a.Receiver),
            std::make_tuple(0.0, 5.0, 1.0, 0.0, 0.0));
  EXPECT_EQ(std::make_tuple(b.Source, b.Time, b.Layer, b.FirstRecord, b.Receiver),
            std::make_tuple(0.0, 21.5, 2.0, 1.0, 1.0));
  EXPECT_EQ(s.ReceiverXY[1].X, 60.0);
  EXPECT_EQ(s.SourceXY[0].X, 0.0);
}

TEST(ParseTravelTimeText, SharedReceiverPointsToItsFirstRecord) {
  // The second arrival belongs to source 1 but repeats the position (5, 5), so it gets receiver 0
  // and points back to arrival 0 instead of itself.
  const Survey s = ParseTravelTimeText("0 0 0 0\n5 5 1 1\n10 0 0 0\n5 5 2 1\n", "/d/e.csv");
  ASSERT_EQ(s.ArrivalCount, 2);
  EXPECT_EQ(s.TimeData[1].Source, 1.0);
  EXPECT_EQ(s.TimeData[1].Receiver, 0.0);
  EXPECT_EQ(s.TimeData[1].FirstRecord, 0.0);
}

TEST(ParseTravelTimeText, PairCarriesTheLayerOfTheRecordTheSortPutsFirst) {
  // Source at (10, 0); records 0 and 2 share receiver 0 (layers 1 and 3),
  // record 1 is receiver 1. Keys [0, 1, 0], companion [0, 1, 2]:
  //  [0,2] P=1 (key 1): I stops at 1, J at 2; swap -> keys [0,0,1],
  //        companion [0,2,1], P follows to 2; I=2, J=1, done.
  //  [0,1] P=0 (key 0): I=0, J=1; swap -> companion [2,0,1]; I=1, J=0.
  // The first sorted entry of receiver 0 is record 2, so the pair carries
  // layer 3 (a stable sort would have given record 0's layer 1).
  const Survey s = ParseTravelTimeText("10 0 0 0\n10 0 1 1\n20 0 2 2\n10 0 3 3.5\n", "/d/e.csv");
  // The file has 3.5 for record 2; the pair holds a whole layer number, so the fraction is cut off
  // and 3 is expected.
  EXPECT_EQ(PairsOf(s), (std::vector<Pair>{{0, 0, 3}}));
}

// One refused text with the complete expected message. The flag says which exception type must
// carry it: FirstLineError when the first record is readable but not a source, InputOutputError
// otherwise.
struct BadFile {
  const char* name;
  const char* text;
  const char* message;
  bool firstLineError;
};

// Lines and columns count from 1, and the column is where the blank-separated token begins: in "20
// 0 1.5,2 1" the third token starts at column 6. The row "tiny_d_first" shows that the fourth
// number must be exactly zero for a source; 1e-300 is not. NaN and 1e400 are refused because a
// value has to be a finite double.
const BadFile kBadFiles[] = {
    {"empty", "", "Invalid input in \"/data/x.csv\", line 1: the file holds no record", false},
    {"blanks_only", " \n\t\r\n",
     "Invalid input in \"/data/x.csv\", line 1: the file holds no record", false},
    {"commas", "0,0,0,0\n1,1,1,1\n",
     "Invalid input in \"/data/x.csv\", line 1, column 1: \"0,0,0,0\" is not a number", false},
    {"comment_line", "0 0 0 0\n# comment\n1 1 1 1\n",
     "Invalid input in \"/data/x.csv\", line 2, column 1: \"#\" is not a number", false},
    {"decimal_comma_in_a_time", "0 0 0 0\n10 0 5 1\n20 0 1.5,2 1\n",
     "Invalid input in \"/data/x.csv\", line 3, column 6: \"1.5,2\" is not a number", false},
    {"record_cut_short", "0 0 0 0\n1 2 3",
     "Invalid input in \"/data/x.csv\", line 2: the file ends after 3 of the record's 4 numbers",
     false},
    {"record_cut_short_by_blanks", "0 0 0 0\n1 2 3\n\n",
     "Invalid input in \"/data/x.csv\", line 2: the file ends after 3 of the record's 4 numbers",
     false},
    {"bad_token_in_first_record", "a 0 0 0\n1 1 1 1\n",
     "Invalid input in \"/data/x.csv\", line 1, column 1: \"a\" is not a number", false},
    {"nan_time", "0 0 0 0\n1 1 NaN 1\n",
     "Invalid input in \"/data/x.csv\", line 2, column 5: \"NaN\" is not a number", false},
    {"overflowing_coordinate", "0 0 0 0\n1e400 1 1 1\n",
     "Invalid input in \"/data/x.csv\", line 2, column 1: \"1e400\" is not a number", false},
    // CR LF is one line break; a byte-order mark takes no column.
    {"crlf_counts_once", "0 0 0 0\r\n1 1x 1 1\r\n",
     "Invalid input in \"/data/x.csv\", line 2, column 3: \"1x\" is not a number", false},
    {"byte_order_mark_takes_no_column",
     "\xEF\xBB\xBF"
     "0 0 x 0\n",
     "Invalid input in \"/data/x.csv\", line 1, column 5: \"x\" is not a number", false},
    {"bytes_that_are_not_utf8_are_escaped", "0 0 0 0\n1 \xff\x01\x7f 1 1\n",
     "Invalid input in \"/data/x.csv\", line 2, column 3: \"\\xFF\" is not a number", false},
    {"arrival_first", "10 0 5 1\n0 0 0 0\n",
     "Error in file \"/data/x.csv\". Source coordinate line must be the first one in the file.",
     true},
    {"tiny_d_first", "0 0 0 1e-300\n",
     "Error in file \"/data/x.csv\". Source coordinate line must be the first one in the file.",
     true},
    // The first record is checked before the rest of the file is read.
    {"first_line_before_bad_token", "1 1 1 1\nabc\n",
     "Error in file \"/data/x.csv\". Source coordinate line must be the first one in the file.",
     true},
    {"sources_only", "0 0 0 0\n5 5 0 0\n",
     "No arrival line in file \"/data/x.csv\", line 2: the file ends after source lines only",
     false},
    {"layer_above_100", "0 0 0 0\n1 1 1 2\n1 1 1 101\n",
     "Layer number out of range in \"/data/x.csv\", line 3, column 7: \"101\" (layers 1 to 100 are "
     "supported)",
     false},
    {"huge_layer", "0 0 0 0\n1 1 1 1e300\n",
     "Layer number out of range in \"/data/x.csv\", line 2, column 7: \"1e300\" (layers 1 to 100 "
     "are supported)",
     false},
    {"huge_negative_layer", "0 0 0 0\n1 1 1 2\n2 2 2 -3e9\n",
     "Layer number out of range in \"/data/x.csv\", line 3, column 7: \"-3e9\" (layers 1 to 100 "
     "are "
     "supported)",
     false},
};

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, IsRefusedWithItsMessage) {
  const BadFile& c = GetParam();
  try {
    ParseTravelTimeText(c.text, "/data/x.csv");
    ADD_FAILURE() << "no error";
  } catch (const FirstLineError& error) {
    // Handlers are tried in order, so the narrower type comes first; behind InputOutputError, a
    // FirstLineError derived from it would never get here. Each handler also checks that the row
    // expected its type.
    EXPECT_TRUE(c.firstLineError);
    EXPECT_STREQ(error.what(), c.message);
  } catch (const InputOutputError& error) {
    EXPECT_FALSE(c.firstLineError);
    EXPECT_STREQ(error.what(), c.message);
  }
}

void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

// Row names go into the test names unchanged here, so a new row may use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Each file holds exactly one suspicious feature.
struct WarningFile {
  const char* name;
  const char* text;
  LoadWarning::Kind kind;
  int count;
  // Line, counted from 1, of the first occurrence; 0 where the warning belongs to no line, as for
  // a layer without arrival.
  long long firstLine;
  // Null leaves the text unchecked; type, count and line are still compared.
  const char* message;
};

void PrintTo(const WarningFile& c, std::ostream* os) {
  *os << testing::QuotedText(c.text);
}

using Kind = LoadWarning::Kind;

const WarningFile kWarningFiles[] = {
    // The third line lost its layer, so "0 10 12.5 1" begins its record's
    // second line: the record 20 0 25 0 becomes a phantom source.
    {"lost_number_merges_lines", "0 0 0 0\n10 0 12.5 1\n20 0 25\n0 10 12.5 1\n10 10 17.7 1\n",
     Kind::RecordOverLineBreak, 1, 3,
     "1 record runs over a line break: a line may lack a number, so that the next line was read "
     "as part of its record (first on line 3)."},
    {"record_over_four_lines", "0\n0\n0\n0\n1 1 1 1\n5\n5 1\n1\n", Kind::RecordOverLineBreak, 2, 1,
     nullptr},
    // Two records whose line break was lost: the second is skipped as
    // further columns; a fifth to seventh column or a comment is not.
    {"two_records_on_one_line",
     "0 0 0 0\n10 0 5 1 note 1 2 3 4\n20 0 10 1 30 0 15 1\n40 0 20 1 1 2 3\n50 0 25 1 60 0 30 1\n",
     Kind::JoinedRecords, 2, 3,
     "2 lines hold eight or more numbers: two records may be joined on one line, and only the "
     "first four numbers of a line are read (first on line 3)."},
    {"layer_without_arrival", "0 0 0 0\n5 0 2 1\n9 0 3 3\n", Kind::LayerWithoutArrival, 1, 0,
     "Layer 2 has no arrival."},
    {"fractional_layer", "0 0 0 0\n5 0 2 1\n9 0 3 2\n9 1 3 2.5\n", Kind::FractionalLayer, 1, 4,
     "1 arrival has a layer number that is not a whole number (first on line 4)."},
    {"negative_layers", "0 0 0 0\n5 0 2 1\n9 0 3 -2\n9 1 3 -1\n", Kind::LayerBelowOne, 2, 3,
     "2 arrivals have a layer number below 1 (first on line 3)."},
    {"refracted_time_not_positive", "0 0 0 0\n5 0 2 1\n9 0 0 2\n", Kind::RefractedTimeNotPositive,
     1, 3, "1 refracted arrival has a time of zero or less (first on line 3)."},
    // Counted and located; a direct wave on its source (time 0) is the
    // other warning's.
    {"direct_wave_time_not_positive", "3 4 0 0\n9 4 2 1\n20 0 -25 1\n21 0 0 1\n22 0 -0 1\n",
     Kind::DirectWaveTimeNotPositive, 3, 3,
     "3 direct-wave arrivals have a time of zero or less and give no velocity; skipped (first on "
     "line 3)."},
    {"direct_wave_at_the_source", "3 4 0 0\n3 4 0 1\n5 0 2 1\n", Kind::DirectWaveAtSource, 1, 2,
     "1 direct-wave arrival has its receiver on the source and gives no velocity; skipped (first "
     "on line 2)."},
    {"sources_without_arrival", "0 0 0 0\n5 0 0 0\n6 0 2 1\n9 9 0 0\n", Kind::SourceWithoutArrival,
     2, 1, "2 sources have no arrival line after them (first on line 1)."},
};

class WarningFileTest : public ::testing::TestWithParam<WarningFile> {};

TEST_P(WarningFileTest, LoadsAndReportsItsOneWarning) {
  const WarningFile& c = GetParam();
  LoadReport report;
  ParseTravelTimeText(c.text, "/data/x.csv", report);
  // Exactly one warning means that the row's feature sets off no second kind; the ASSERT also
  // guards the access to Warnings[0] below.
  ASSERT_EQ(report.Warnings.size(), 1u);
  const LoadWarning& warning = report.Warnings[0];
  EXPECT_EQ(warning.Type, c.kind);
  EXPECT_EQ(warning.Count, c.count);
  EXPECT_EQ(warning.FirstLine, c.firstLine);
  if (c.message) {
    EXPECT_EQ(warning.Text, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WarningFileTest, ::testing::ValuesIn(kWarningFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseTravelTimeText, PlainFileHasNoWarning) {
  LoadReport report;
  // A caller may reuse one report, so a load has to remove old entries; a reader that only
  // appended would leave this one and fail the check below.
  report.Warnings.push_back({Kind::LayerBelowOne, 1, 1, "left over from an earlier load"});
  ParseTravelTimeText("0 0 0 0 shot 1\n10 0 5.0 1\n60 0 21.5 2\n", "/d/e.csv", report);
  EXPECT_TRUE(report.Warnings.empty());
}

TEST(ReadTravelTimeFile, ReadsTheFileAndSetsTheNameParts) {
  testing::TempDir dir;
  // The name has two points: the base name loses only the last part, .csv, and keeps site.A.
  const std::string path = dir.Write("site.A.csv", "0 0 0 0\n10 0 5.0 1\n60 0 21.5 2\n");
  const Survey s = ReadTravelTimeFile(path);
  EXPECT_EQ(s.ArrivalCount, 2);
  EXPECT_EQ(s.InputPath, path);
  EXPECT_EQ(s.InputDirectory, dir.Path().string() + "/");
  EXPECT_EQ(s.InputBaseName, "site.A");
}

TEST(ReadTravelTimeFile, FailedLoadLeavesThePreviousSurveyToTheCaller) {
  testing::TempDir dir;
  Survey current = ReadTravelTimeFile(dir.Write("good.csv", "10 0 0 0\n10 0 5 1\n"));
  // The reader returns a new Survey and throws before the assignment takes place, so the variable
  // still holds good.csv. This would break if the reader filled a caller's Survey in place. The
  // second record of bad.csv lacks its layer.
  EXPECT_THROW(current = ReadTravelTimeFile(dir.Write("bad.csv", "10 0 0 0\n10 0 5\n")),
               InputOutputError);
  EXPECT_THROW(current = ReadTravelTimeFile(dir.File("missing.csv")), InputOutputError);
  EXPECT_EQ(current.ArrivalCount, 1);
  EXPECT_EQ(PairsOf(current), (std::vector<Pair>{{0, 0, 1}}));
}

TEST(ReadTravelTimeFile, MissingFileNamesTheFile) {
  testing::TempDir dir;
  const std::string path = dir.File("nothing.csv");
  try {
    ReadTravelTimeFile(path);
    ADD_FAILURE() << "no error";
  } catch (const InputOutputError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("File not found"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
  }
}

struct PathCase {
  const char* path;
  const char* directory;
  const char* baseName;
};

// The point is looked for only behind the last slash: /dir.v2/name gives the base name "name"
// although its directory holds a point. A leading point counts like any other, so /data/.csv has
// an empty base name and /data/.hidden.csv gives .hidden.
const PathCase kPathCases[] = {
    {"/data/site.A.csv", "/data/", "site.A"},
    {"site.csv", "", "site"},
    {"/data/noextension", "/data/", "noextension"},
    {"/data/.csv", "/data/", ""},
    {"/data/.hidden.csv", "/data/", ".hidden"},
    {"/dir.v2/name", "/dir.v2/", "name"},
    {"/data/", "/data/", ""},
    {"", "", ""},
};

class SplitInputPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SplitInputPathTest, SplitsAtLastSlashAndLastPoint) {
  // Filled beforehand so that an output left untouched shows up: for an empty path both strings
  // must be overwritten with empty ones.
  std::string directory = "old", baseName = "old";
  SplitInputPath(GetParam().path, directory, baseName);
  EXPECT_EQ(directory, GetParam().directory);
  EXPECT_EQ(baseName, GetParam().baseName);
}

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << testing::QuotedText(c.path);
}

// The rows have no name of their own, and a path holds slashes and points that a test name may not
// contain, so NameFromText supplies the name.
INSTANTIATE_TEST_SUITE_P(Table, SplitInputPathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return testing::NameFromText(info.param.path); });

TEST(ArrayMinMax, FindExtremes) {
  const std::vector<double> values = {3, -1, 7, 7, -1, 2};
  EXPECT_EQ(ArrayMax(values), 7.0);
  EXPECT_EQ(ArrayMin(values), -1.0);
  // One negative value: a maximum that started from 0 would return 0 here instead of -4.5.
  EXPECT_EQ(ArrayMax({-4.5}), -4.5);
}

}  // namespace
}  // namespace stratovel
