/*
 * Pins down how text becomes doubles and how input that cannot be read is reported. Tables of
 * accepted and refused tokens are each run twice, once through ParseDecimalToken directly and once
 * through a NumberReader over text with blanks around the token, so both must agree on what a
 * number is. Further tests follow the reader's position across blanks and line breaks, where the
 * order of ReadNumber and SkipLine calls matters. The rest cover loading a file's bytes, turning a
 * byte offset into line and column, and quoting a token, and they compare error messages in part
 * or in full.
 */
#include "common/number_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ostream>
#include <string>

#include "common/errors.h"
#include "support/param_names.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

struct GoodToken {
  const char* token;
  double expected;  // a C++ literal: the compiler's correctly rounded value
};

// Expected values are compared exactly, so a result one unit off in the last place fails.
// Underflow is accepted here and gives zero, while overflow such as 1e400 stands in the table of
// refused tokens.
const GoodToken kGoodTokens[] = {
    {"0", 0.0},
    {"7", 7.0},
    {"007", 7.0},
    {"+1", 1.0},
    {"-2.25", -2.25},
    {"1.", 1.0},
    {".5", 0.5},
    {"-.5", -0.5},
    {"0.1", 0.1},
    {"1e3", 1000.0},
    {"1E+3", 1000.0},
    {"2.5e-2", 0.025},
    {"-1.5E20", -1.5e20},
    {"5.E1", 50.0},
    {"0.30000000000000004", 0.30000000000000004},
    // 2^53 + 1 lies halfway between two doubles: ties go to the even one.
    {"9007199254740993", 9007199254740992.0},
    {"1.7976931348623157e308", 1.7976931348623157e308},
    {"1e-310", 1e-310},
    // Just above half the smallest subnormal: rounds up to it.
    {"2.4703282292062328e-324", 4.9406564584124654e-324},
    // Below half the smallest subnormal the nearest double is zero.
    {"1e-400", 0.0},
    {"0e999999999999999999999", 0.0},
    {"0.000000000000000000000000000000000000000000000000000000000001", 1e-60},
};

class GoodTokenTest : public ::testing::TestWithParam<GoodToken> {};

TEST_P(GoodTokenTest, ParsesToCorrectlyRoundedDouble) {
  // Starts at a value found nowhere in the table, so a parser that returned true without storing a
  // result would fail.
  double value = -123.0;
  ASSERT_TRUE(ParseDecimalToken(GetParam().token, value));
  EXPECT_EQ(value, GetParam().expected);
}

TEST_P(GoodTokenTest, ReaderReturnsSameValueBetweenBlanks) {
  const std::string text = std::string("\t ") + GetParam().token + "\r\n";
  NumberReader reader(text);
  EXPECT_EQ(reader.ReadNumber(), GetParam().expected);
  EXPECT_TRUE(reader.OnlyBlanksRemain());
}

void PrintTo(const GoodToken& c, std::ostream* os) {
  *os << testing::QuotedText(c.token);
}

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores, so
// the token text has to be converted before it can serve as one.
INSTANTIATE_TEST_SUITE_P(Table, GoodTokenTest, ::testing::ValuesIn(kGoodTokens),
                         [](const auto& info) { return testing::NameFromText(info.param.token); });

TEST(ParseDecimalToken, KeepsTheSignOfZero) {
  double value = 1.0;
  ASSERT_TRUE(ParseDecimalToken("-0", value));
  // -0.0 == 0.0 is true, so only signbit can tell that the sign survived, both for a written zero
  // and for a value that underflows to one.
  EXPECT_TRUE(value == 0.0 && std::signbit(value));
  ASSERT_TRUE(ParseDecimalToken("-1e-400", value));
  EXPECT_TRUE(value == 0.0 && std::signbit(value));
}

const char* const kBadTokens[] = {
    "",         ",",     "1,5",   "1.5,2",    "0,0,0,0", "NaN",      "nan",   "Inf",   "-inf",
    "Infinity", ".",     "-.",    "1e",       "1e+",     "1E-",      "e5",    "+",     "-",
    "0x10",     "1.2.3", "1e5.5", "--1",      "+-1",     "1d3",      "1_000", "1e400", "-1e400",
    "1.8e308",  "12abc", "1\x7f", "\xd9\xa1", "1.5e2e",  "#comment",
};

class BadTokenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadTokenTest, IsRefused) {
  double value = 0.0;
  EXPECT_FALSE(ParseDecimalToken(GetParam(), value));
}

TEST_P(BadTokenTest, ReaderThrowsInvalidInput) {
  const std::string text = std::string(GetParam()) + "\n";
  NumberReader reader(text);
  try {
    // ReadNumber throws while the message is still being put together, so the failure is recorded
    // only if a value comes back.
    ADD_FAILURE() << "read " << reader.ReadNumber();
  } catch (const InputOutputError& error) {
    // rfind with position 0 matches only at the start, which makes this a prefix test. The reader
    // was given no source name, so the line follows "Invalid input" directly.
    EXPECT_EQ(std::string(error.what()).rfind("Invalid input, line 1", 0), 0u) << error.what();
  }
}

// The token parser is strict about blanks; skipping them is left to NumberReader.
TEST(ParseDecimalToken, BlanksAreNotPartOfANumber) {
  double value = 0.0;
  EXPECT_FALSE(ParseDecimalToken(" 1", value));
  EXPECT_FALSE(ParseDecimalToken("1 ", value));
}

INSTANTIATE_TEST_SUITE_P(Table, BadTokenTest, ::testing::ValuesIn(kBadTokens),
                         [](const auto& info) { return testing::NameFromText(info.param); });

TEST(NumberReader, SkipsEveryCharacterFrom0To32) {
  std::string blanks;
  // The first blank is a NUL, so the text has to stay a std::string with its length; a C string
  // would end before the 4.
  for (int c = 0; c <= 32; ++c) blanks.push_back(static_cast<char>(c));
  const std::string text = blanks + "4" + blanks + "-5" + blanks;
  NumberReader reader(text);
  EXPECT_EQ(reader.ReadNumber(), 4.0);
  EXPECT_EQ(reader.ReadNumber(), -5.0);
  EXPECT_TRUE(reader.OnlyBlanksRemain());
  // Reading -5 stops right behind it, and OnlyBlanksRemain looks ahead without moving the
  // position. A loop that waits for AtEnd alone would therefore call ReadNumber once too often and
  // get the exception below.
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_THROW(reader.ReadNumber(), InputOutputError);
}

TEST(NumberReader, NothingLeftIsInvalidInput) {
  for (const std::string text : {"", "   ", "\n\r\t"}) {
    NumberReader reader(text);
    EXPECT_TRUE(reader.OnlyBlanksRemain());
    EXPECT_THROW(reader.ReadNumber(), InputOutputError) << "text size " << text.size();
  }
}

struct SkipLineCase {
  const char* text;
  std::size_t positionAfterSkip;  // the reader has read the leading "1"
};

// Positions are byte offsets from 0. In "1 rest\r\nX" the CR is byte 6 and the LF byte 7, so the
// next line starts at 8; with LF before CR the skip stops at 7, on the CR.
const SkipLineCase kSkipLineCases[] = {
    {"1 rest\nX", 7},    // LF consumed
    {"1 rest\rX", 7},    // CR consumed
    {"1 rest\r\nX", 8},  // CR LF consumed as one break
    {"1 rest\n\rX", 7},  // LF ends the line; the CR belongs to the next one
    {"1 rest\r\rX", 7},  // two CRs are two line breaks
    {"1\nX", 2},         // nothing else on the line
    {"1 rest", 6},       // no line break: to the end
    {"1", 1},
};

class SkipLineTest : public ::testing::TestWithParam<SkipLineCase> {};

TEST_P(SkipLineTest, ConsumesUpToAndIncludingTheLineBreak) {
  NumberReader reader(GetParam().text);
  EXPECT_EQ(reader.ReadNumber(), 1.0);
  reader.SkipLine();
  EXPECT_EQ(reader.Position(), GetParam().positionAfterSkip);
}

void PrintTo(const SkipLineCase& c, std::ostream* os) {
  *os << testing::QuotedText(c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, SkipLineTest, ::testing::ValuesIn(kSkipLineCases),
                         [](const auto& info) { return testing::NameFromText(info.param.text); });

TEST(ReadTextFile, ReturnsTheBytesUnchanged) {
  testing::TempDir dir;
  // The explicit length of 9 keeps the NUL and what follows it; without it the string would end
  // after the LF.
  const std::string content("1 2\r\n\0 3\xff", 9);
  EXPECT_EQ(ReadTextFile(dir.Write("a.csv", content)), content);
  EXPECT_EQ(ReadTextFile(dir.Write("empty.csv", "")), "");
}

// Expects an InputOutputError whose text holds both the reason and the path; an exception of
// another type escapes and fails the calling test.
void ExpectFileError(const std::string& path, const std::string& reason) {
  try {
    ReadTextFile(path);
    ADD_FAILURE() << "no error for " << path;
  } catch (const InputOutputError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(reason), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
  }
}

TEST(ReadTextFile, MissingFileIsFileNotFound) {
  testing::TempDir dir;
  ExpectFileError(dir.File("missing.csv"), "File not found");
  ExpectFileError(dir.File("missing/inside.csv"), "File not found");
}

TEST(ReadTextFile, DirectoryIsRefusedWithItsName) {
  testing::TempDir dir;
  ExpectFileError(dir.Path().string(), "Not a regular file");
}

TEST(ReadTextFile, UnreadableFileIsAccessDenied) {
  testing::TempDir dir;
  const std::string path = dir.Write("locked.csv", "0 0 0 0\n");
  ::chmod(path.c_str(), 0);
  // A superuser can read the file even with mode 0, so the refusal cannot be provoked there and
  // the test is skipped.
  if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights to read any file";
  ExpectFileError(path, "Access denied");
}

TEST(ReadTextFile, WhatIsNotARegularFileIsRefusedAtOnce) {
  // A FIFO without a writer would block an ordinary open; /dev/zero never ends.
  testing::TempDir dir;
  const std::string fifo = dir.File("picks.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ExpectFileError(fifo, "Not a regular file");
  ExpectFileError("/dev/zero", "Not a regular file");
}

TEST(NumberReader, MessageNamesSourceLineColumnAndToken) {
  const std::string text = "1 2\n\n  3 1.5,2 4\n";
  NumberReader reader(text, "site.csv");
  for (int k = 0; k < 3; ++k) reader.ReadNumber();
  try {
    reader.ReadNumber();
    ADD_FAILURE() << "no error";
  } catch (const InputOutputError& error) {
    EXPECT_STREQ(error.what(),
                 "Invalid input in \"site.csv\", line 3, column 5: \"1.5,2\" is not a number");
  }
}

TEST(NumberReader, EndOfTextNamesTheLine) {
  const std::string text = "1\n2\n\n";
  NumberReader reader(text, "VectX.csv");
  reader.ReadNumber();
  reader.ReadNumber();
  try {
    reader.ReadNumber();
    ADD_FAILURE() << "no error";
  } catch (const InputOutputError& error) {
    // The line named is that of the last number read, the 2, not the empty line after it.
    EXPECT_STREQ(
        error.what(),
        "Invalid input in \"VectX.csv\", line 2: the file ends where a number is expected");
  }
}

TEST(NumberReader, SkipsAByteOrderMark) {
  // The literal is split because a hex escape takes in all hex digits that follow, so the 7 would
  // otherwise become part of \xBF.
  const std::string text =
      "\xEF\xBB\xBF"
      "7 8";
  NumberReader reader(text);
  EXPECT_EQ(reader.ReadNumber(), 7.0);
  EXPECT_EQ(reader.ReadNumber(), 8.0);
}

struct LocateCase {
  const char* name;
  std::string text;
  std::size_t offset;
  long long line, column;
};

void PrintTo(const LocateCase& c, std::ostream* os) {
  *os << testing::QuotedText(c.text) << " at byte " << c.offset;
}

const LocateCase kLocateCases[] = {
    {"start", "abc", 0, 1, 1},
    {"after_lf", "a\nbc", 3, 2, 2},
    {"crlf_is_one_break", "a\r\nb", 3, 2, 1},
    {"cr_alone_breaks", "a\rb", 2, 2, 1},
    {"lf_then_cr_are_two", "a\n\rb", 3, 3, 1},
    {"two_byte_character_is_one_column", "\xC2\xBDx", 2, 1, 2},
    {"byte_order_mark_is_no_column",
     "\xEF\xBB\xBF"
     "ab",
     4, 1, 2},
    {"offset_past_the_end", "ab", 9, 1, 3},
};

class LocateTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateTest, GivesLineAndColumn) {
  const TextLocation at = LocateInText(GetParam().text, GetParam().offset);
  EXPECT_EQ(at.Line, GetParam().line);
  EXPECT_EQ(at.Column, GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(Table, LocateTest, ::testing::ValuesIn(kLocateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuoteToken, ShowsTheTokenSafely) {
  EXPECT_EQ(QuoteToken("1.5,2"), "\"1.5,2\"");
  EXPECT_EQ(QuoteToken("\xC2\xBD"), "\"\xC2\xBD\"");      // valid UTF-8 kept
  EXPECT_EQ(QuoteToken("a\xFF\x7F"), "\"a\\xFF\\x7F\"");  // invalid byte, DEL
  EXPECT_EQ(QuoteToken("\xE2\x82"), "\"\\xE2\\x82\"");    // cut sequence
  // A long token is cut to its first 40 characters, with the dots inside the quotes, which keeps
  // messages short.
  EXPECT_EQ(QuoteToken(std::string(45, '9')), "\"" + std::string(40, '9') + "...\"");
}

}  // namespace
}  // namespace stratovel
