#include "common/format_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace stratovel {
namespace {

struct FormatCase {
  const char* name;
  double value;
  const char* expected;
};

// Expected texts were worked out from the exact binary value of each double
// (Python's decimal module, then the rules applied by hand):
//  - fixed form: 15 decimals rounded, cut to 16 characters (17 with "-"), zeros
//    and a trailing point removed;
//  - exponent form below 1e-5 or for an integer part (with sign) of 16+ chars.
const FormatCase kFormatCases[] = {
    // The examples of the definition.
    {"zero", 0.0, "0"},
    {"two", 2.0, "2"},
    {"minus_two_and_a_quarter", -2.25, "-2.25"},
    {"one_thousandth", 0.001, "0.001"},
    {"one_third", 1.0 / 3.0, "0.33333333333333"},
    {"ten_to_minus_6", 1e-6, "1E-6"},
    {"ten_to_15", 1e15, "1E15"},
    // Negative zero compares equal to zero and is written like it.
    {"negative_zero", -0.0, "0"},
    // Lower boundary of the fixed form: 1e-5 is fixed, the next double below
    // (9.999999999999999e-6) is exponent form whose 15 digits round up to 1E-5.
    {"ten_to_minus_5", 1e-5, "0.00001"},
    {"just_below_ten_to_minus_5", 9.999999999999999e-6, "1E-5"},
    {"just_below_ten_to_minus_5_negative", -9.999999999999999e-6, "-1E-5"},
    // Upper boundary: 999999999999999.9 is stored as 999999999999999.875;
    // 15 integer digits keep the fixed form, the cut at 16 chars drops ".875".
    {"just_below_ten_to_15", 999999999999999.9, "999999999999999"},
    // With "-" the integer part is 16 characters: exponent form, and
    // 9.99999999999999875 rounded to 15 digits becomes 1E15.
    {"just_below_ten_to_15_negative", -999999999999999.9, "-1E15"},
    {"fourteen_nines_negative", -99999999999999.9, "-99999999999999.9"},
    {"fifteen_digit_integer", 123456789012345.0, "123456789012345"},
    {"fifteen_digit_integer_negative", -123456789012345.0, "-1.23456789012345E14"},
    {"sixteen_digit_integer", 1234567890123456.0, "1.23456789012346E15"},
    // The cut does not round: 123456789.12345679104... keeps "...456".
    {"cut_at_16", 123456789.123456789, "123456789.123456"},
    {"cut_at_17_negative", -123456789.123456789, "-123456789.123456"},
    {"two_thirds_cut_not_rounded", 2.0 / 3.0, "0.66666666666666"},
    {"two_thirds_negative", -2.0 / 3.0, "-0.66666666666666"},
    // Exponent form details: no "+", no leading zeros, mantissa zeros removed.
    {"exponent_positive", 1.5e20, "1.5E20"},
    {"exponent_negative_value", -1.5e20, "-1.5E20"},
    {"exponent_three_digits", 1e100, "1E100"},
    {"exponent_rounded_mantissa", 1.23456789012345678e-7, "1.23456789012346E-7"},
    {"smallest_subnormal", 5e-324, "4.94065645841247E-324"},
    {"largest_double", 1.7976931348623157e308, "1.79769313486232E308"},
    // Plain fixed values.
    {"tenth", 0.1, "0.1"},
    {"twelve_and_a_half", 12.5, "12.5"},
    {"hundred", 100.0, "100"},
    {"minus_seven", -7.0, "-7"},
    {"small_fixed", 0.00001234, "0.00001234"},
    // %.15f rounds 0.99999999999999989 up to 1.000000000000000.
    {"largest_below_one", 0.9999999999999999, "1"},
    {"not_finite_nan", std::numeric_limits<double>::quiet_NaN(), "NaN"},
    {"not_finite_inf", std::numeric_limits<double>::infinity(), "Inf"},
    {"not_finite_minus_inf", -std::numeric_limits<double>::infinity(), "-Inf"},
};

class FormatRealTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatRealTest, WritesExpectedText) {
  EXPECT_EQ(FormatReal(GetParam().value), GetParam().expected);
}

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatRealTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatRealBoundaries, NeighboursOfTheLimitsAreTheDoublesInTheTable) {
  // Guards the table: the "just below" rows really are the adjacent doubles.
  EXPECT_EQ(std::nextafter(1e-5, 0.0), 9.999999999999999e-6);
  EXPECT_EQ(std::nextafter(1e15, 0.0), 999999999999999.9);
}

}  // namespace
}  // namespace stratovel
