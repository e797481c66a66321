/*
 * Runs one table of texts through both converters: wherever TryTextToDouble must return an empty
 * optional, TextToDouble must throw ConversionError, and elsewhere both must give the same number.
 */
#include "common/text_to_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/errors.h"
#include "support/param_names.h"

namespace stratovel {
namespace {

struct TextCase {
  const char* text;
  std::optional<double> expected;
};

// Blanks, tabs and line ends pass around a number but not within it; 1e999 is refused as it
// exceeds the double range, about 1.8e308.
const TextCase kTextCases[] = {
    {"1.5", 1.5},
    {"  1.5  ", 1.5},
    {"\t-2e3\r\n", -2000.0},
    {"+.25", 0.25},
    {"0.001", 0.001},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"1 2", std::nullopt},
    {"1,5", std::nullopt},
    {"abc", std::nullopt},
    {"NaN", std::nullopt},
    {"inf", std::nullopt},
    {"1e999", std::nullopt},
    {".", std::nullopt},
    {"5 km", std::nullopt},
};

class TextToNumberTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToNumberTest, ConvertsOrRefuses) {
  EXPECT_EQ(TryTextToDouble(GetParam().text), GetParam().expected);
  if (GetParam().expected) {
    EXPECT_EQ(TextToDouble(GetParam().text), *GetParam().expected);
  } else {
    EXPECT_THROW(TextToDouble(GetParam().text), ConversionError);
  }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in TextCase's namespace.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << testing::QuotedText(c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, TextToNumberTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return testing::NameFromText(info.param.text); });

TEST(TextToDouble, MessageQuotesTheText) {
  try {
    TextToDouble("1,5");
    // Without this line the test would pass when nothing is thrown.
    ADD_FAILURE() << "no error";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "\"1,5\" is not a valid floating point value");
  }
}

}  // namespace
}  // namespace stratovel
