/*
 * Checks how known depth points are read from delimited text and from table cells. Both routes
 * yield a list of x, y, depth, layer and deviation, with an absent deviation stored as 0. Good
 * input is compared as a whole list, and bad input must throw. Malformed text goes straight to the
 * parser with a made-up file name, so the position in its message can be checked without touching
 * the disk.
 */
#include "survey/known_depth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

TEST(ReadKnownDepthFile, RowsWithAndWithoutDeviationInAnySeparators) {
  // A byte-order mark, CR LF and CR line ends, commas, tabs, comments.
  testing::TempDir dir;
  // The lone CR after the third row's comment must end that line, or the comment would swallow the
  // row "7 8 9 2,". That row's trailing comma opens no empty fifth field.
  const std::string path = dir.Write("bore.csv",
                                     "\xEF\xBB\xBF# x y depth layer deviation\r\n"
                                     "12.5, 0, 4.2, 2, 0.3\r\n"
                                     "\r\n"
                                     "40\t-1e1\t0\t3   # no deviation\r"
                                     "7 8 9 2,\n");
  const std::vector<KnownDepth> expected = {
      {12.5, 0, 4.2, 2, 0.3}, {40, -10, 0, 3, 0}, {7, 8, 9, 2, 0}};
  EXPECT_EQ(ReadKnownDepthFile(path), expected);
}

struct BadRow {
  const char* name;
  const char* text;
  const char* message;  // after "Invalid input in \"b.txt\", "
};

// Columns count from 1 and point at the offending text: in "1,,3,2" the second comma is column 3.
// A line that ends early is reported one past its last character, so "1 2 3" gives column 6. A
// deviation written as 0 is refused, although leaving it out gives 0.
const BadRow kBadRows[] = {
    {"NotANumber", "1 2 deep 2\n", "line 1, column 5: \"deep\" is not a number, field \"depth\""},
    {"NegativeDepth", "0 0 3 2\n1 2 -3 2\n",
     "line 2, column 5: \"-3\" is not a depth of 0 or more, field \"depth\""},
    {"LayerOne", "1 2 3 1\n",
     "line 1, column 7: \"1\" is not a layer number of 2 or more, field \"layer\""},
    {"FractionalLayer", "1 2 3 2.5\n",
     "line 1, column 7: \"2.5\" is not a layer number of 2 or more, field \"layer\""},
    {"ZeroDeviation", "1 2 3 2 0\n",
     "line 1, column 9: \"0\" is not a deviation above 0, field \"deviation\""},
    {"TooFew", "1 2 3\n",
     "line 1, column 6: the line ends after 3 of the 4 numbers x y depth layer [deviation]"},
    {"TooMany", "1 2 3 2 0.5 9\n",
     "line 1, column 13: \"9\" is one value too many: a line holds x y depth layer [deviation]"},
    {"EmptyField", "1,,3,2\n", "line 1, column 3: \",\" leaves a field empty"},
    {"InfiniteX", "1e999 2 3 2\n", "line 1, column 1: \"1e999\" is not a number, field \"x\""},
};

class BadKnownDepthFile : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadKnownDepthFile, NamesFileLineColumnAndField) {
  const BadRow& c = GetParam();
  try {
    ParseKnownDepthText(c.text, "b.txt");
    FAIL() << "accepted";
  } catch (const FileFormatError& error) {
    const std::string message = error.what();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the message may go on after the expected part.
    EXPECT_EQ(message.rfind(std::string("Invalid input in \"b.txt\", ") + c.message, 0), 0u)
        << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BadKnownDepthFile, ::testing::ValuesIn(kBadRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadKnownDepthFile, AFileWithoutRowsOrThatCannotBeReadIsRefused) {
  EXPECT_THROW(ParseKnownDepthText("# nothing\n\n", "e.txt"), InputOutputError);
  EXPECT_THROW(ReadKnownDepthFile("/nonexistent/known.txt"), InputOutputError);
}

TEST(KnownDepthsFromRows, TheTableUpToTheFirstEmptyX) {
  // The third row ends the table because its x is empty, even though its other cells are filled.
  // The "bad" in the fourth row is therefore never converted and raises no error.
  const std::vector<KnownDepthRow> rows = {{"1", "2", "3.5", "2", ""},
                                           {"4", "5", "6", "3", "0.25"},
                                           {"", "9", "9", "9", ""},
                                           {"bad", "", "", "", ""}};
  const std::vector<KnownDepth> expected = {{1, 2, 3.5, 2, 0}, {4, 5, 6, 3, 0.25}};
  EXPECT_EQ(KnownDepthsFromRows(rows), expected);
  try {
    // The valid first row shows that the reported row number counts from 1. Within a cell, a comma
    // is neither a separator nor a decimal point.
    KnownDepthsFromRows({{"1", "2", "3", "2", ""}, {"1", "2", "3,5", "2", ""}});
    FAIL() << "accepted";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "Known depth row 2, column \"depth\": \"3,5\" is not a number");
  }
  EXPECT_THROW(KnownDepthsFromRows({{"1", "2", "3", "1", ""}}), ConversionError);
  EXPECT_THROW(KnownDepthsFromRows({{"1", "2", "3", "2", "-1"}}), ConversionError);
}

}  // namespace
}  // namespace stratovel
