// The setting table: what every front end derives from it must be sound
// for each row, so the checks run over the whole table.

#include "survey/setting_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "survey/settings.h"

namespace stratovel {
namespace {

// A valid value of the setting other than its default.
double OtherValue(const SettingDescription& setting) {
  // Handing back the default signals that no other value was found; EachRowReachesItsOwnMember
  // asserts on that before it uses the value.
  const double fallback = setting.Default();
  switch (setting.Kind) {
    case SettingKind::Flag:
      // Flags are held as 0 or 1, so 1 - value flips them.
      return 1 - setting.Default();
    case SettingKind::Choice:
      for (const SettingChoice& choice : setting.Choices)
        if (choice.Value != setting.Default()) return choice.Value;
      return fallback;
    case SettingKind::Whole:
    case SettingKind::Real:
      // The first candidate that differs from the default and passes both checks wins. A default
      // of 10 offers 13, then 6, then 2 and 0.5, so narrow ranges still have a chance of a match.
      for (const double candidate : {setting.Default() + 3, setting.Default() / 2 + 1, 2.0, 0.5})
        if (candidate != setting.Default() && setting.Accepts(candidate) &&
            setting.ControlHolds(candidate))
          return candidate;
      break;
  }
  return fallback;
}

TEST(SettingTable, NamesAndControlsAreUniqueAndFitTheirKind) {
  std::set<std::string> names, objectNames;
  for (const SettingDescription& setting : SettingTable()) {
    SCOPED_TRACE(setting.Name);
    // insert reports false for a name already in the set, which is how a duplicate row shows up.
    EXPECT_TRUE(names.insert(setting.Name).second);
    // Addresses are compared, not contents: the lookup must return the table's own row, so
    // SettingTable() has to hand out the same objects on each call.
    EXPECT_EQ(FindSetting(setting.Name), &setting);
    EXPECT_NE(std::string(setting.Help), "");
    EXPECT_EQ(setting.Kind == SettingKind::Choice, !setting.Choices.empty());
    const SettingEditor& editor = setting.Editor;
    // A setting that appears on no page has no control either, and the checks below do not apply
    // to it.
    if (editor.Page == SettingPage::None) {
      EXPECT_EQ(editor.Control, SettingControl::None);
      continue;
    }
    // These stop the test on a null pointer, because building a std::string from a null ObjectName
    // further down would be undefined.
    ASSERT_NE(editor.ObjectName, nullptr);
    ASSERT_NE(editor.Label, nullptr);
    EXPECT_TRUE(objectNames.insert(editor.ObjectName).second);
    switch (editor.Control) {
      case SettingControl::SpinBox:
        EXPECT_TRUE(setting.Kind == SettingKind::Real || setting.Kind == SettingKind::Whole);
        EXPECT_LT(editor.Minimum, editor.Maximum);
        EXPECT_GT(editor.Step, 0);
        // Some value that the box can hold must be one the run accepts.
        EXPECT_TRUE(setting.Accepts(editor.Maximum));
        if (setting.Kind == SettingKind::Whole) {
          EXPECT_EQ(editor.Decimals, 0);
        }
        break;
      case SettingControl::TextField:
      case SettingControl::HiddenTextField:
        EXPECT_EQ(setting.Kind, SettingKind::Real);
        break;
      case SettingControl::CheckBox:
        EXPECT_EQ(setting.Kind, SettingKind::Flag);
        break;
      case SettingControl::ComboBox:
        EXPECT_EQ(setting.Kind, SettingKind::Choice);
        break;
      case SettingControl::None:
        ADD_FAILURE() << "a page without a control";
    }
  }
  EXPECT_EQ(FindSetting("NoSuchSetting"), nullptr);
}

TEST(SettingTable, EveryDefaultLiesInItsRangeAndItsControl) {
  for (const SettingDescription& setting : SettingTable()) {
    SCOPED_TRACE(setting.Name);
    EXPECT_TRUE(setting.Accepts(setting.Default()));
    EXPECT_TRUE(setting.ControlHolds(setting.Default()));
  }
  // The rows were tested one at a time; this passes a default-constructed Settings through the
  // complete validation.
  EXPECT_NO_THROW(ValidateSettings(Settings{}));
}

// Setting a value through a row changes that setting and no other one.
TEST(SettingTable, EachRowReachesItsOwnMember) {
  for (const SettingDescription& setting : SettingTable()) {
    SCOPED_TRACE(setting.Name);
    const double value = OtherValue(setting);
    ASSERT_NE(value, setting.Default());
    Settings settings;
    setting.Set(settings, value);
    EXPECT_EQ(setting.Get(settings), value);
    // Settings starts from its defaults, so a row that no longer reads its default here shares
    // storage with the row just set. The address comparison skips only the row itself.
    for (const SettingDescription& other : SettingTable())
      if (&other != &setting) {
        EXPECT_EQ(other.Get(settings), other.Default()) << other.Name;
      }
  }
}

// At each finite bound the table and ValidateSettings agree: an included
// bound is accepted, an excluded one and the next value beyond are refused
// with the setting's name. (An included bound is also met by its
// single-precision rounding, so "beyond" starts past that.)
TEST(SettingTable, ValidationRefusesWhatTheRangeExcludes) {
  for (const SettingDescription& setting : SettingTable()) {
    if (setting.Kind != SettingKind::Real && setting.Kind != SettingKind::Whole) continue;
    SCOPED_TRACE(setting.Name);
    const SettingRange& range = setting.Range;
    // NaN compares false with every number, so a check written as "below minimum or above maximum"
    // would let it through.
    std::vector<double> refused{std::numeric_limits<double>::quiet_NaN()};
    if (std::isfinite(range.Minimum)) {
      EXPECT_EQ(setting.Accepts(range.Minimum), range.MinimumIncluded);
      // The lower of the bound and its single-precision rounding is the last value that may count
      // as the bound. For 0.01 the rounding is lower, about 0.0099999998; where rounding goes up,
      // the bound itself is used. nextafter then moves one double further down, while whole
      // settings move by 1.
      const double lowest = std::min(range.Minimum, SinglePrecision(range.Minimum));
      refused.push_back(setting.Kind == SettingKind::Whole ? range.Minimum - 1
                                                           : std::nextafter(lowest, -1e300));
    }
    if (std::isfinite(range.Maximum)) {
      EXPECT_EQ(setting.Accepts(range.Maximum), range.MaximumIncluded);
      // Mirror of the minimum: 10000 is exact in single precision, so there the first refused
      // value is the next double above 10000.
      const double highest = std::max(range.Maximum, SinglePrecision(range.Maximum));
      refused.push_back(setting.Kind == SettingKind::Whole ? range.Maximum + 1
                                                           : std::nextafter(highest, 1e300));
    }
    for (const double value : refused) {
      // Converting NaN to an integer type is undefined in C++, so whole settings are not given it.
      if (setting.Kind == SettingKind::Whole && std::isnan(value)) continue;
      EXPECT_FALSE(setting.Accepts(value)) << value;
      Settings settings;
      setting.Set(settings, value);
      try {
        ValidateSettings(settings);
        ADD_FAILURE() << "accepted " << value;
      } catch (const SettingError& error) {
        // Every other setting still has its default, so the error must name this row alone.
        EXPECT_EQ(error.Names(), std::vector<std::string>{setting.Name});
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the name and "must".
        EXPECT_EQ(std::string(error.what()).rfind(std::string(setting.Name) + " must", 0), 0u)
            << error.what();
      }
    }
  }
}

// The dialog's spin box holds 0.01 in single precision, just below 0.01:
// that is still the bound; anything below it is not.
TEST(SettingTable, SinglePrecisionBoundCountsAsTheBound) {
  const SettingDescription& spacing = *FindSetting("GridSpacing");
  EXPECT_TRUE(spacing.Accepts(SinglePrecision(0.01)));
  EXPECT_TRUE(spacing.ControlHolds(SinglePrecision(0.01)));
  // One double below the rounded bound is already outside, so the tolerance covers the rounding
  // and nothing more.
  EXPECT_FALSE(spacing.Accepts(std::nextafter(SinglePrecision(0.01), 0.0)));
  EXPECT_EQ(spacing.RangeRule(), "must lie in 0.01..10000");
}

// 0 (a run of one iteration) to 100, the range of its spin box.
TEST(SettingTable, IterationCountTakesWhatItsSpinBoxHolds) {
  const SettingDescription& iterations = *FindSetting("IterationCount");
  for (double value : {0.0, 1.0, 100.0}) {
    EXPECT_TRUE(iterations.Accepts(value)) << value;
    EXPECT_TRUE(iterations.ControlHolds(value)) << value;
  }
  for (double value : {-1.0, 101.0, 2e9, 2.5}) EXPECT_FALSE(iterations.Accepts(value)) << value;
  EXPECT_EQ(iterations.RangeRule(), "must lie in 0..100");
}

TEST(SettingTable, ChoicesAreFoundByNameAndAlias) {
  DirectWaveVelocityMode mode = DirectWaveVelocityMode::LastEstimate;
  for (const char* name : {"all", "all estimates"}) {
    // Resetting the mode for each name keeps the second pass from succeeding on the value left by
    // the first.
    mode = DirectWaveVelocityMode::LastEstimate;
    EXPECT_TRUE(DirectWaveVelocityFromName(name, mode)) << name;
    EXPECT_EQ(mode, DirectWaveVelocityMode::AllEstimates) << name;
  }
  // The mode is AllEstimates at this point, so the lookup has to change it for the next check to
  // pass.
  EXPECT_TRUE(DirectWaveVelocityFromName("last estimate", mode));
  EXPECT_EQ(mode, DirectWaveVelocityMode::LastEstimate);
  EXPECT_FALSE(DirectWaveVelocityFromName("median", mode));
  // Both spellings are read, but only the longer one is written back.
  EXPECT_STREQ(DirectWaveVelocityName(DirectWaveVelocityMode::AllEstimates), "all estimates");
  EXPECT_EQ(FindSetting("LayerEquations")->FindChoice("as in earlier versions"), nullptr);
}

// The picker's parameters (named Pick...) are edited in the Gathers page's
// picker dialog, which shows the Picking page: a parameter without a
// control there could be set only by --set.
TEST(SettingTable, EveryPickerParameterHasAControlInThePickerDialog) {
  for (const SettingDescription& setting : SettingTable()) {
    const bool picker = std::string_view(setting.Name).substr(0, 4) == "Pick";
    EXPECT_EQ(picker, setting.Editor.Page == SettingPage::Picking) << setting.Name;
  }
}

}  // namespace
}  // namespace stratovel
