// Settings a run cannot use are refused with the name of the setting.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "survey/settings.h"

namespace stratovel {
namespace {

// One refused case. The change is applied to default settings and should break a single rule,
// because names and message are compared in full.
struct BadSetting {
  const char* name;
  std::function<void(Settings&)> change;
  std::vector<std::string> names;
  const char* message;
};

// The wording follows the range: two finite bounds give "must lie in 0..100", an included lower
// bound alone "at least 0", an excluded one "greater than 0". So VelocityPrior is refused at 0
// itself, while VelocityUncertainty may be 0.
const BadSetting kBadSettings[] = {
    {"too_many_iterations",
     [](Settings& s) { s.IterationCount = 2'000'000'000; },
     {"IterationCount"},
     "IterationCount must lie in 0..100, not 2000000000"},
    {"negative_iterations",
     [](Settings& s) { s.IterationCount = -5; },
     {"IterationCount"},
     "IterationCount must lie in 0..100, not -5"},
    {"negative_passes",
     [](Settings& s) { s.SmoothPasses = -3; },
     {"SmoothPasses"},
     "SmoothPasses must be at least 0, not -3"},
    {"spacing_too_fine",
     [](Settings& s) { s.GridSpacing = 0.001; },
     {"GridSpacing"},
     "GridSpacing must lie in 0.01..10000, not 0.001"},
    {"zero_velocity_prior",
     [](Settings& s) { s.VelocityPrior = 0; },
     {"VelocityPrior"},
     "VelocityPrior must be greater than 0, not 0"},
    {"negative_velocity_uncertainty",
     [](Settings& s) { s.VelocityUncertainty = -0.1; },
     {"VelocityUncertainty"},
     "VelocityUncertainty must be at least 0, not -0.1"},
    {"negative_depth_uncertainty",
     [](Settings& s) { s.DepthUncertainty = -1; },
     {"DepthUncertainty"},
     "DepthUncertainty must be at least 0, not -1"},
    {"negative_depth_prior",
     [](Settings& s) { s.DepthPrior = -2; },
     {"DepthPrior"},
     "DepthPrior must be at least 0, not -2"},
    {"negative_tolerance",
     [](Settings& s) { s.SvdTolerance = -1e-3; },
     {"SvdTolerance"},
     "SvdTolerance must be at least 0, not -0.001"},
    {"nan_numeric_zero",
     [](Settings& s) { s.NumericZero = std::numeric_limits<double>::quiet_NaN(); },
     {"NumericZero"},
     "NumericZero must be at least 0, not NaN"},
    {"infinite_regularization",
     [](Settings& s) { s.RegularizationTerm = std::numeric_limits<double>::infinity(); },
     {"RegularizationTerm"},
     "RegularizationTerm must be at least 0, not infinite"},
    {"negative_timeout",
     [](Settings& s) { s.ScriptTimeoutSeconds = -1; },
     {"ScriptTimeoutSeconds"},
     "ScriptTimeoutSeconds must be at least 0, not -1"},
    {"min_above_max",
     [](Settings& s) {
       // Both are set so that the numbers in the message do not depend on the defaults. The rule
       // concerns the pair, so the error names both, minimum first.
       s.MinVelocity = 7;
       s.MaxVelocity = 6;
     },
     {"MinVelocity", "MaxVelocity"},
     "MinVelocity (7) must not be greater than MaxVelocity (6)"},
};

// GoogleTest finds this by argument type when it prints a parameter, so it must stay in the
// namespace of BadSetting.
void PrintTo(const BadSetting& c, std::ostream* os) {
  *os << c.name << ": " << c.message;
}

class BadSettingTest : public ::testing::TestWithParam<BadSetting> {};

TEST_P(BadSettingTest, IsRefusedNamingTheSetting) {
  Settings settings;
  GetParam().change(settings);
  try {
    ValidateSettings(settings);
    // Reached only when nothing was thrown; an exception of another type leaves the try block and
    // fails the test too.
    ADD_FAILURE() << "accepted";
  } catch (const SettingError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
    EXPECT_EQ(error.Names(), GetParam().names);
  }
}

// The name field becomes the end of the test name, which GoogleTest requires to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadSettingTest, ::testing::ValuesIn(kBadSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValidateSettings, AcceptsTheDefaultsAndTheLimits) {
  EXPECT_NO_THROW(ValidateSettings(Settings{}));
  Settings edges;
  edges.IterationCount = 1;
  edges.SmoothPasses = 0;
  edges.GridSpacing = 0.01;
  // Equal limits pass, since only a minimum above the maximum is refused: 3 and 3 here, against 7
  // and 6 in the table.
  edges.MinVelocity = edges.MaxVelocity = 3;
  edges.VelocityUncertainty = edges.DepthUncertainty = 0;
  edges.SvdTolerance = edges.NumericZero = edges.MinArrivalTime = 0;
  EXPECT_NO_THROW(ValidateSettings(edges));
}

TEST(CopySetting, CopiesOnlyTheNamedSetting) {
  Settings from, to;
  from.IterationCount = 9;
  from.MaxVelocity = 8;
  EXPECT_TRUE(CopySetting(from, to, "MaxVelocity"));
  EXPECT_EQ(to.MaxVelocity, 8.0);
  // The 9 must not come across: 6 is the default of IterationCount, so a new default has to be
  // entered here as well.
  EXPECT_EQ(to.IterationCount, 6);
  EXPECT_FALSE(CopySetting(from, to, "NoSuchSetting"));
}

}  // namespace
}  // namespace stratovel
