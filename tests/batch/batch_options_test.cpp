/*
 * Checks how the batch program's command line and its known-velocity file are read.
 * ParseBatchOptions is given whole argument lists, and ApplySetting single Name=value texts, whose
 * results are compared with the rows of SettingTable, so that a setting added there is tested
 * without a new case. Refused input must throw UsageError for options and InputOutputError for
 * files, in several tests with the exact message. File tests write their input to a temporary
 * directory of their own.
 */
#include "batch/batch_options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/format_real.h"
#include "support/param_names.h"
#include "support/temp_dir.h"
#include "survey/known_velocity_file.h"
#include "survey/setting_table.h"

namespace stratovel {
namespace {

using testing::TempDir;

TEST(BatchOptions, SettingsNotGivenKeepTheirExactDefaults) {
  const BatchOptions options = ParseBatchOptions({"s.csv", "--set", "IterationCount=3"});
  EXPECT_EQ(options.SurveyPath, "s.csv");
  EXPECT_EQ(options.RunSettings.IterationCount, 3);
  // Compared exactly: 0.1 passed through a float would come back as about 0.1000000015 and fail.
  EXPECT_EQ(options.RunSettings.VelocityUncertainty, 0.1);  // no single-precision rounding
  EXPECT_EQ(options.RunSettings.NumericZero, 1e-9);
  EXPECT_FALSE(options.RunSettings.UseOctaveScript);
}

// The survey path stands between options here, so the parser has to tell it from the options'
// values wherever it comes.
TEST(BatchOptions, EveryOptionIsTaken) {
  const BatchOptions options =
      ParseBatchOptions({"--known", "k.txt", "s.csv", "--solver", "octave", "--out-dir", "out",
                         "--set", "SmoothVelocities=true", "--set", "GridSpacing=2.5", "--set",
                         "VelocityUncertainty=0.1", "--keep", "best", "--elevation", "dem.xyz"});
  // The default is off, which shows that the true below comes from the option.
  EXPECT_FALSE(ParseBatchOptions({"s.csv"}).KeepBest);
  EXPECT_TRUE(options.KeepBest);
  EXPECT_EQ(options.KnownPath, "k.txt");
  EXPECT_EQ(options.ElevationPath, "dem.xyz");
  EXPECT_EQ(options.OutputDirectory, "out");
  EXPECT_TRUE(options.RunSettings.UseOctaveScript);
  EXPECT_TRUE(options.RunSettings.SmoothVelocities);
  EXPECT_EQ(options.RunSettings.GridSpacing, 2.5);
  EXPECT_EQ(options.RunSettings.VelocityUncertainty, 0.1);
}

// The names are matched with their capitals: cholesky-P is taken here, and cholesky-p is among the
// refused cases below.
TEST(BatchOptions, SolverRouteTakesEveryRouteName) {
  EXPECT_EQ(ParseBatchOptions({"s.csv"}).RunSettings.SolverRoute, SolverRouteChoice::Auto);
  const std::pair<const char*, SolverRouteChoice> routes[] = {
      {"auto", SolverRouteChoice::Auto},
      {"cholesky-P", SolverRouteChoice::CholeskyP},
      {"woodbury-N", SolverRouteChoice::WoodburyN},
      {"sparse-P", SolverRouteChoice::SparseP},
      {"eigen", SolverRouteChoice::Eigen}};
  for (const auto& [name, route] : routes)
    EXPECT_EQ(ParseBatchOptions({"s.csv", "--set", std::string("SolverRoute=") + name})
                  .RunSettings.SolverRoute,
              route)
        << name;
}

TEST(BatchOptions, ExportFormatsAreTakenOnceEachInTheOrderGiven) {
  EXPECT_TRUE(ParseBatchOptions({"s.csv"}).ExportFormats.empty());
  // vtk is given twice, first and third. It keeps its first place and the repeat is dropped, so
  // five options less one repeat leave four formats.
  const BatchOptions options =
      ParseBatchOptions({"--export", "vtk", "s.csv", "--export", "asc", "--export", "vtk",
                         "--export", "tif", "--export", "xyz"});
  EXPECT_EQ(options.ExportFormats,
            (std::vector<ExportFormat>{ExportFormat::Vtk, ExportFormat::EsriAsciiGrid,
                                       ExportFormat::GeoTiff, ExportFormat::XyzTable}));
}

class BatchOptionsRefused : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BatchOptionsRefused, ThrowsUsageError) {
  EXPECT_THROW(ParseBatchOptions(GetParam()), UsageError);
}

// The cases cover a missing or second survey path, unknown options and settings, options at the
// end without their value, values out of range or of the wrong kind, and names in the wrong case.
// A decimal comma, as in 1,5, is refused rather than read as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchOptionsRefused,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"a.csv", "b.csv"},
                      std::vector<std::string>{"s.csv", "--frobnicate"},
                      std::vector<std::string>{"s.csv", "--set"},
                      std::vector<std::string>{"s.csv", "--set", "NoSuchSetting=1"},
                      std::vector<std::string>{"s.csv", "--set", "GridSpacing"},
                      std::vector<std::string>{"s.csv", "--set", "GridSpacing=1,5"},
                      std::vector<std::string>{"s.csv", "--set", "GridSpacing=0"},
                      std::vector<std::string>{"s.csv", "--set", "IterationCount=2.5"},
                      std::vector<std::string>{"s.csv", "--set", "SmoothVelocities=yes"},
                      std::vector<std::string>{"s.csv", "--set", "SvdTolerance=NaN"},
                      std::vector<std::string>{"s.csv", "--set", "SolverRoute=cholesky-p"},
                      std::vector<std::string>{"s.csv", "--solver", "matlab"},
                      std::vector<std::string>{"s.csv", "--export"},
                      std::vector<std::string>{"s.csv", "--export", "png"},
                      std::vector<std::string>{"s.csv", "--export", "VTK"},
                      std::vector<std::string>{"s.csv", "--keep"},
                      std::vector<std::string>{"s.csv", "--keep", "last"},
                      std::vector<std::string>{"s.csv", "--set", "DirectWaveVelocity=mean"},
                      std::vector<std::string>{"s.csv", "--set", "LayerEquations=new"},
                      std::vector<std::string>{"s.csv", "--crs"},
                      std::vector<std::string>{"s.csv", "--crs", "EPSG:999999"},
                      std::vector<std::string>{"s.csv", "--crs", "Mercator please"}),
    [](const auto& info) {
      // Each case is named after its own arguments joined by spaces, so a failure shows the
      // command line. The empty list has no text to make a name from and gets a fixed one.
      std::string line;
      for (const std::string& argument : info.param) line += (line.empty() ? "" : " ") + argument;
      return info.param.empty() ? std::string("NoArguments") : testing::NameFromText(line);
    });

// An empty name would write beside the survey, or read no picks file and
// run a whole inversion instead of writing one.
TEST(BatchOptions, EmptyFileAndDirectoryNamesAreRefused) {
  for (const char* option : {"--out-dir", "--write-picks", "--known", "--elevation"}) {
    try {
      ParseBatchOptions({"s.csv", option, ""});
      // Reached when nothing was thrown. It records the failure and lets the loop go on to the
      // other options.
      ADD_FAILURE() << option << " \"\" accepted";
    } catch (const UsageError& error) {
      // A search backwards from position 0 can match at the start alone, so this demands that the
      // message begins with the option's name.
      EXPECT_EQ(std::string(error.what()).rfind(std::string(option) + " needs a ", 0), 0u)
          << error.what();
      EXPECT_NE(std::string(error.what()).find("not an empty text"), std::string::npos)
          << error.what();
      EXPECT_FALSE(error.ShowUsage()) << "the message alone says what to change";
    }
  }
}

TEST(BatchOptions, DirectWaveVelocityAndCoordinateSystem) {
  // With no option given the mode is the last estimate. The name "last" is tried as well, since a
  // default that fits does not show that the name is accepted.
  EXPECT_EQ(ParseBatchOptions({"s.csv"}).RunSettings.DirectWaveVelocity,
            DirectWaveVelocityMode::LastEstimate);
  const BatchOptions options =
      ParseBatchOptions({"s.csv", "--set", "DirectWaveVelocity=all", "--crs", "EPSG:4326"});
  EXPECT_EQ(options.RunSettings.DirectWaveVelocity, DirectWaveVelocityMode::AllEstimates);
  EXPECT_EQ(options.RunSettings.CoordinateSystem, "EPSG:4326");
  EXPECT_EQ(ParseBatchOptions({"s.csv", "--set", "DirectWaveVelocity=last"})
                .RunSettings.DirectWaveVelocity,
            DirectWaveVelocityMode::LastEstimate);
}

TEST(BatchOptions, ReusePreviousSlowness) {
  // On by default, so the test has to switch it off to see the option act.
  EXPECT_TRUE(ParseBatchOptions({"s.csv"}).RunSettings.ReusePreviousSlowness);
  EXPECT_FALSE(ParseBatchOptions({"s.csv", "--set", "ReusePreviousSlowness=false"})
                   .RunSettings.ReusePreviousSlowness);
}

// Checks the default and both names. "earlier" gives the same value as the default, so it shows
// that the name is accepted, while "physical" shows that the value changes.
TEST(BatchOptions, LayerEquations) {
  EXPECT_EQ(ParseBatchOptions({"s.csv"}).RunSettings.LayerEquations,
            LayerEquationKind::AsInEarlierVersions);
  EXPECT_EQ(
      ParseBatchOptions({"s.csv", "--set", "LayerEquations=physical"}).RunSettings.LayerEquations,
      LayerEquationKind::Physical);
  EXPECT_EQ(
      ParseBatchOptions({"s.csv", "--set", "LayerEquations=earlier"}).RunSettings.LayerEquations,
      LayerEquationKind::AsInEarlierVersions);
}

// Every named setting of the table takes the values of its kind through
// --set: the text written for a value reads back as exactly that value
// (ranges are ValidateSettings' part).
TEST(BatchOptions, EverySettingRoundTripsThroughSet) {
  for (const SettingDescription& setting : SettingTable()) {
    SCOPED_TRACE(setting.Name);
    std::vector<std::pair<std::string, double>> cases;
    switch (setting.Kind) {
      case SettingKind::Flag:
        cases = {{"true", 1}, {"false", 0}};
        break;
      case SettingKind::Choice:
        for (const SettingChoice& choice : setting.Choices) {
          cases.emplace_back(choice.Name, choice.Value);
          // An alias must give the same value as the name it stands for.
          if (choice.Alias) cases.emplace_back(choice.Alias, choice.Value);
        }
        break;
      case SettingKind::Whole:
        // The lowest allowed value and one that differs from the default, so that a text silently
        // ignored would be noticed.
        for (const double value : {setting.Range.Minimum, setting.Default() + 7})
          cases.emplace_back(std::to_string(static_cast<int>(value)), value);
        break;
      case SettingKind::Real:
        // The added 0.1 keeps the first value away from zero for a default of 0. One third has no
        // finite decimal form, so it reads back equal just when enough digits are written. Values
        // the setting does not accept are left out.
        for (const double value : {setting.Default() * 1.5 + 0.1, 1.0 / 3, 2.5e-7})
          if (setting.Accepts(value)) cases.emplace_back(ShortestReal(value), value);
        // The lower bound is tried where it belongs to the range; an excluded one, such as a 0
        // that must be exceeded, would not be a valid value.
        if (setting.Range.MinimumIncluded)
          cases.emplace_back(setting.ValueText(setting.Range.Minimum), setting.Range.Minimum);
        break;
    }
    // Without cases the loop below would pass without testing anything, for instance for a choice
    // setting with no choices.
    ASSERT_FALSE(cases.empty());
    for (const auto& [text, value] : cases) {
      // Fresh settings for each case, so that the comparison with the defaults below is not
      // disturbed by the case before.
      Settings settings;
      ApplySetting(settings, std::string(setting.Name) + "=" + text);
      EXPECT_EQ(setting.Get(settings), value) << text;
      // No other setting moves.
      for (const SettingDescription& other : SettingTable()) {
        // Rows are told apart by address, which relies on both loops walking the same table
        // object.
        if (&other != &setting) {
          EXPECT_EQ(other.Get(settings), other.Default()) << other.Name;
        }
      }
    }
  }
}

TEST(BatchOptions, HelpListsEverySettingWithItsDefault) {
  const std::string usage = kBatchUsage;
  for (const SettingDescription& setting : SettingTable()) {
    // The leading line break and indent tie the match to the start of a help line, so the name
    // cannot be found inside a longer one or in running text.
    const std::string entry =
        "\n  " + std::string(setting.Name) + "=" + setting.ValueText(setting.Default());
    EXPECT_NE(usage.find(entry), std::string::npos) << entry;
    EXPECT_NE(usage.find(setting.RangeText()), std::string::npos) << setting.Name;
    // The space after the name keeps a choice from being matched by a longer name that begins with
    // it.
    for (const SettingChoice& choice : setting.Choices)
      EXPECT_NE(usage.find(std::string("\n        ") + choice.Name + " "), std::string::npos)
          << choice.Name;
  }
  // One entry spelled out in full, because the loop above builds its expected texts with the
  // table's own functions and would follow a mistake in them.
  EXPECT_NE(usage.find("GridSpacing=1 [distance unit] (0.01..10000)"), std::string::npos);
  for (const std::string line : {"Usage: stratovel-batch", "  --export FORMAT", "Exit status:"})
    EXPECT_NE(usage.find(line), std::string::npos) << line;
}

// The whole message is compared, so a change of wording, or of a setting's list of choices, has to
// be made here too.
TEST(BatchOptions, SetMessagesNameTheSettingAndWhatItTakes) {
  const std::pair<const char*, const char*> cases[] = {
      {"SolverRoute=cholesky-p",
       "Setting SolverRoute takes auto, cholesky-P, woodbury-N, sparse-P or eigen, not "
       "\"cholesky-p\""},
      {"LayerEquations=new", "Setting LayerEquations takes earlier or physical, not \"new\""},
      {"SmoothVelocities=yes", "Setting SmoothVelocities takes true or false, not \"yes\""},
      {"IterationCount=2.5", "Setting IterationCount needs a whole number, not \"2.5\""},
      {"GridSpacing=1,5", "Invalid value \"1,5\" for setting GridSpacing"},
      {"NoSuchSetting=1", "Unknown setting \"NoSuchSetting\""},
  };
  for (const auto& [assignment, message] : cases) {
    Settings settings;
    try {
      ApplySetting(settings, assignment);
      ADD_FAILURE() << "accepted " << assignment;
    } catch (const UsageError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

TEST(KnownVelocityFile, RowsAreTakenAsTextsAndBlankLinesSkipped) {
  TempDir dir;
  const auto rows =
      ReadKnownVelocityFile(dir.Write("k.txt", "10 20 2.5 2\n\n  30\t40 2.50 3 \r\n"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].X, "10");
  EXPECT_EQ(rows[0].Layer, "2");
  EXPECT_EQ(rows[1].Velocity, "2.50");  // the text as written
  EXPECT_EQ(rows[1].Layer, "3");
}

TEST(KnownVelocityFile, FieldThatTheRunCannotUseIsRefusedWithLineAndColumn) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"10 20 2.5 2\n\n  30\t40 abc 3\n",
       "Invalid input in \"k.txt\", line 3, column 9 (velocity): \"abc\" is not a number"},
      {"10 20 0 2\n",
       "Invalid input in \"k.txt\", line 1, column 7 (velocity): \"0\" is not a "
       "velocity above 0"},
      {"10 20 2 1\n",
       "Invalid input in \"k.txt\", line 1, column 9 (layer): \"1\" is not a "
       "layer number of 2 or more"},
      {"1e999 20 2 2\n",
       "Invalid input in \"k.txt\", line 1, column 1 (x): \"1e999\" is not a "
       "number"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("k.txt", c.text);
    try {
      ReadKnownVelocityFile(path);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const InputOutputError& error) {
      std::string expected = c.message;
      // The message names the file by the path it was opened with, which differs from run to run,
      // so the short name in the expected text is replaced by it.
      expected.replace(expected.find("k.txt"), 5, path);
      EXPECT_EQ(error.what(), expected);
    }
  }
}

// A file saved by an editor that writes a byte-order mark, or with old Mac
// line ends, is read as the survey reader reads such files.
TEST(KnownVelocityFile, ByteOrderMarkAndCarriageReturnLineEndsAreRead) {
  TempDir dir;
  // The literal is split after the mark because a hexadecimal escape takes all hex digits that
  // follow: joined, \xBF would swallow the 10 of the first field. Each line ends in a carriage
  // return alone.
  const auto rows = ReadKnownVelocityFile(dir.Write("k.txt",
                                                    "\xEF\xBB\xBF"
                                                    "10 20 2.5 2\r30 40 3 3\r"));
  ASSERT_EQ(rows.size(), 2u);
  // Fails if the mark is left in front of the first field.
  EXPECT_EQ(rows[0].X, "10");
  EXPECT_EQ(rows[1].Layer, "3");
}

// Three fields leave out the layer. The line is refused as a whole, neither skipped nor given a
// default layer.
TEST(KnownVelocityFile, LineWithoutFourFieldsIsRefused) {
  TempDir dir;
  EXPECT_THROW(ReadKnownVelocityFile(dir.Write("k.txt", "10 20 2.5\n")), InputOutputError);
}

}  // namespace
}  // namespace stratovel
