/*
 * Checks Median on small lists of odd and even length, one named case per test; the empty list
 * stands apart because NaN fails any equality check.
 */
#include "common/median.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace stratovel {
namespace {

struct MedianCase {
  const char* name;
  // Order matters: {9, 1, 2} has 1 at its middle index, so a Median that skipped sorting would
  // fail there.
  std::vector<double> values;
  double median;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in MedianCase's namespace.
void PrintTo(const MedianCase& c, std::ostream* os) {
  *os << c.name;
}

class MedianTest : public ::testing::TestWithParam<MedianCase> {};

TEST_P(MedianTest, IsTheMiddleValueOrTheMeanOfTheTwoMiddleOnes) {
  EXPECT_DOUBLE_EQ(Median(GetParam().values), GetParam().median);
}

// Each name becomes part of a test name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, MedianTest,
                         ::testing::Values(MedianCase{"One", {4.0}, 4.0},
                                           // sorted 1 2 9: the middle one
                                           MedianCase{"OddUnsorted", {9.0, 1.0, 2.0}, 2.0},
                                           // sorted 1 2 3 10: (2 + 3) / 2
                                           MedianCase{"EvenUnsorted", {10.0, 3.0, 1.0, 2.0}, 2.5},
                                           // sorted -5 -1 7 7 7: a repeated middle
                                           MedianCase{"Repeats", {7.0, -1.0, 7.0, -5.0, 7.0}, 7.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Median, OfNothingIsNaN) {
  EXPECT_TRUE(std::isnan(Median({})));
}

}  // namespace
}  // namespace stratovel
