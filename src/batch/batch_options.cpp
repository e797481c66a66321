/*
 * Turns the command line into a BatchOptions and builds the usage text. ParseBatchOptions walks
 * the arguments once, hands each NAME=VALUE of --set to ApplySetting, and checks combinations and
 * setting ranges only after the walk, so options may come in any order. A setting's name, kind,
 * choices and help come from the setting table, which feeds both the parser and the usage text and
 * so keeps the two in step. Bad input ends in a UsageError; errors from the coordinate system,
 * assignment and settings checks are converted to it.
 */
#include "batch/batch_options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include "common/errors.h"
#include "common/text_to_number.h"
#include "output/coordinate_system.h"
#include "survey/assignment_options.h"
#include "survey/setting_table.h"

namespace stratovel {

namespace {

// Written by hand, unlike the lists of settings and assignment options that Usage() appends after
// it. An option added to ParseBatchOptions has to be described here as well. The line breaks must
// be set by hand too, since Wrapped is not applied to this text.
constexpr const char* kUsageHead =
    "Usage: stratovel-batch SURVEY [options]\n"
    "       stratovel-batch --pick RECORD... [--geometry FILE] [--positions-from SURVEY]\n"
    "                       [options]\n"
    "\n"
    "Runs the inversion of a travel-time file exactly as the window's Invert\n"
    "command does and writes one result table per iteration, named\n"
    "<survey base name>_it<N>.csv, next to the survey (or into --out-dir).\n"
    "Standard output carries one line \"Iteration N, RMS: X\" per iteration;\n"
    "other messages go to standard error, among them per iteration the misfit\n"
    "of the refracted picks alone and that of the model as tabulated (its\n"
    "forward-modelled times over all picks, per layer and per shot).\n"
    "\n"
    "Options:\n"
    "  --known FILE          known velocities: one row per line, four\n"
    "                        whitespace-separated fields x y velocity layer\n"
    "                        (file units; layer 2..number of layers)\n"
    "  --known-depths FILE   depths known at points (boreholes): lines of\n"
    "                        x y depth layer [deviation] (blanks or commas between,\n"
    "                        # comments): the depth below the ground of the top of\n"
    "                        layer 2..number of layers, with its standard deviation\n"
    "                        (default: the setting KnownDepthUncertainty); each row\n"
    "                        pulls the thicknesses of the shots and receivers\n"
    "                        within 2 grid spacings toward it, the nearer the more\n"
    "  --elevation FILE      ground elevations: lines of x y z (blanks or commas\n"
    "                        between, # comments), interpolated to every shot\n"
    "                        and receiver (linear on their Delaunay triangles,\n"
    "                        the nearest hull edge's value outside); replaces the\n"
    "                        elevations of a .sgt survey\n"
    "  --set NAME=VALUE      change a run setting (repeatable; the settings are\n"
    "                        listed below)\n"
    "  --solver builtin|octave\n"
    "                        builtin (default) or the script ./ComputeSVD.m in\n"
    "                        the current directory, run through GNU Octave\n"
    "  --timeout SECONDS     the same as --set ScriptTimeoutSeconds=SECONDS\n"
    "  --out-dir DIR         write the result tables and exports into DIR\n"
    "                        (created when missing)\n"
    "  --export FORMAT       after the run, also write the final model in FORMAT\n"
    "                        (repeatable; files named after the survey):\n"
    "                          asc  ESRI ASCII grids, one per quantity: <base>_v1.asc\n"
    "                          tif  GeoTIFFs, one band per quantity: velocities in\n"
    "                               <base>_cells.tif, thicknesses in <base>_nodes.tif\n"
    "                          xyz  the same split: <base>_cells.xyz, <base>_nodes.xyz\n"
    "                          vtk  legacy VTK structured points: <base>.vtk\n"
    "                        Quantities as in the result tables (v0, v1, std_v1, ...,\n"
    "                        d0, std_d0, ...), then the coverage of the last\n"
    "                        iteration: rays<k> and ray_length<k> per cell,\n"
    "                        delay_eq<k> per node, constrained_v<k> and\n"
    "                        constrained_d<k> (1 = the data determine the value,\n"
    "                        else 0), and flag_v<k>, flag_d<k>, why: 0 data,\n"
    "                        1 prior only, 2 outside the velocity bounds, 3 not\n"
    "                        faster than the layer above, 4 no coverage.\n"
    "                        With elevations (--elevation or a .sgt survey's)\n"
    "                        also, per node: elevation (the ground), z<k> (the\n"
    "                        refractor below d<k>: ground minus d0..d<k>) and\n"
    "                        std_z<k> (square root of the sum of std_d0..std_d<k>\n"
    "                        squared).\n"
    "                        A velocity fills the cell from its row's x, y to the\n"
    "                        next node; a thickness lies at the node x, y. No data:\n"
    "                        -9999 in asc and tif, 1.70141E38 (Surfer's blanking\n"
    "                        value) in xyz, NaN in vtk.\n"
    "  --keep best           after the run, also write the table of the iteration\n"
    "                        with the lowest misfit (the first of equal ones) as\n"
    "                        <survey base name>_best.csv beside the iteration tables;\n"
    "                        BestIterationBy chooses the misfit (by default that of\n"
    "                        the model as tabulated)\n"
    "  --crs CRS             coordinate reference system of the survey's x and y,\n"
    "                        an EPSG code (EPSG:32633 or 32633) or a WKT text;\n"
    "                        written into the GeoTIFFs and as <base>_<quantity>.prj\n"
    "                        beside the ESRI grids\n"
    "  --summary             only read the survey and print its summary\n"
    "  --time-unit s|ms      time unit of a .sgt survey (pyGIMLi's unified data\n"
    "                        format, read by its extension): s (default) or ms\n"
    "  --assign-layers N     number the layers of every pick anew: per shot and\n"
    "                        side (azimuth sector), times against offset are cut\n"
    "                        into N straight segments (N = 2 or 3) at the first\n"
    "                        clear slope break; prints a table of the shot sides\n"
    "                        with --summary or --write-picks\n"
    "  --assign-option NAME=VALUE\n"
    "                        an option of --assign-layers (see below)\n"
    "  --write-picks OUT     write the picks (after --assign-layers) to OUT and stop:\n"
    "                        a .sgt file by its extension, else a travel-time file\n"
    "  --forward TABLE       forward-model the result table TABLE (a saved\n"
    "                        <base>_itN.csv, _best.csv or File > Save table) against\n"
    "                        SURVEY instead of running: every pick's time from the\n"
    "                        table's values as they stand (one thickness per node,\n"
    "                        the cells' velocities; LayerEquations as set), written\n"
    "                        with observed - forward per pick to\n"
    "                        <table base>_residuals.csv beside TABLE (or into\n"
    "                        --out-dir); the misfit over all picks, per layer and\n"
    "                        per shot goes to standard output\n"
    "  --pick RECORD...      pick the first breaks of shot records (SEG-2 or SEG-Y,\n"
    "                        by their content) automatically and use the picks as\n"
    "                        the survey; a .sgt OUT of --write-picks keeps each\n"
    "                        pick's uncertainty (err) and origin (0 automatic).\n"
    "                        The Pick... settings of --set steer the picker\n"
    "  --geometry FILE       with --pick: shot and receiver positions, time\n"
    "                        shifts and delay signs per record (see README)\n"
    "  --positions-from SURVEY\n"
    "                        with --pick: shot and receiver positions from a\n"
    "                        survey of the line (.sgt or travel-time file): the\n"
    "                        records in order of their shot numbers take its\n"
    "                        shots in order, the channels the receivers of each\n"
    "                        shot's picks; the counts must agree\n"
    "  --help                show this text\n";

constexpr const char* kUsageEnd =
    "Exit status: 0 success, 1 the survey could not be read or the run failed,\n"
    "2 a bad command line or setting, 130, 143 or 129 the run was stopped by\n"
    "SIGINT, SIGTERM or SIGHUP (only complete result tables remain).\n";

// Counts the indent and the lead but not the line break.
constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kNameIndent = 2;
constexpr std::size_t kHelpIndent = 6;
constexpr std::size_t kChoiceIndent = 8;

// lead and then text, broken into lines of at most kLineWidth characters at
// blanks: the first line after firstIndent blanks, the others after
// nextIndent.
std::string Wrapped(const std::string& lead, const std::string& text, std::size_t firstIndent,
                    std::size_t nextIndent) {
  // Reading word by word treats every run of blanks or line breaks in text as one place to break,
  // so the layout of the source text is not kept.
  std::istringstream words(text);
  std::string result, line = std::string(firstIndent, ' ') + lead;
  // True while line holds nothing but its indent; it prevents a line break before the first word
  // and a joining blank in front of it.
  bool lineEmpty = lead.empty();
  for (std::string word; words >> word;) {
    // The 1 is the joining blank: a line of 70 characters still takes a word of 9 (70 + 1 + 9 =
    // 80), while a word of 10 starts a new line. A word too long for a whole line runs over the
    // width uncut, because a line holding only its indent is not broken.
    if (!lineEmpty && line.size() + 1 + word.size() > kLineWidth) {
      result += line + '\n';
      line.assign(nextIndent, ' ');
      lineEmpty = true;
    }
    // A lead padded with blanks already ends in one, so no second blank is added and the help
    // column stays aligned. Testing lineEmpty first also keeps back() away from an empty string,
    // which an indent of 0 without a lead would give.
    line += (lineEmpty || line.back() == ' ' ? "" : " ") + word;
    lineEmpty = false;
  }
  // The last line has not been added to result yet; with an empty text it is the first indent and
  // the lead alone.
  return result + line + '\n';
}

// Serves both the usage text and the error message for an unknown choice, so the two name the same
// values.
std::string AllowedValues(const SettingDescription& setting) {
  switch (setting.Kind) {
    case SettingKind::Flag:
      return "true or false";
    case SettingKind::Choice: {
      std::string names;
      // Names are joined as a list in prose: three choices A, B and C give "A, B or C", two give
      // "A or B". A single choice gets no separator because i == 0 is tested first.
      for (std::size_t i = 0; i < setting.Choices.size(); ++i)
        names += (i == 0                            ? ""
                  : i + 1 == setting.Choices.size() ? " or "
                                                    : ", ") +
                 std::string(setting.Choices[i].Name);
      return names;
    }
    case SettingKind::Whole:
      return "a whole number " + setting.RangeText();
    case SettingKind::Real:
      break;
  }
  return setting.RangeText();
}

// The settings part of the usage text, from the setting table: per setting
// NAME=DEFAULT with its allowed values and unit, then what it does.
std::string SettingsUsage() {
  std::string text =
      "\n"
      "Settings (--set NAME=VALUE; those not given keep their defaults exactly).\n"
      "Lengths and times are in the survey file's units, velocities in its\n"
      "distance unit per time unit (km/s for metres and milliseconds).\n"
      "Each NAME=DEFAULT [unit] with its allowed values:\n";
  for (const SettingDescription& setting : SettingTable()) {
    // The default is printed through the table's own ValueText, so a changed default shows up here
    // without an edit.
    std::string line = std::string(setting.Name) + "=" + setting.ValueText(setting.Default());
    // UnitSymbol has to return a valid C string for each unit: its first character is read, and an
    // empty string means no brackets.
    if (*UnitSymbol(setting.Unit)) line += std::string(" [") + UnitSymbol(setting.Unit) + "]";
    text += Wrapped("", line + " (" + AllowedValues(setting) + ")", kNameIndent, kHelpIndent);
    text += Wrapped("", setting.Help, kHelpIndent, kHelpIndent);
    // Length of this setting's longest choice name, so that the help texts line up in one column.
    // With names of 4 and 7 characters both are padded to 9, and after the indent of 8 the help
    // starts behind 17 characters, the same as the 8 + 7 + 2 given for continuation lines. A
    // setting without choices skips both loops.
    std::size_t nameWidth = 0;
    for (const SettingChoice& choice : setting.Choices)
      nameWidth = std::max(nameWidth, std::string_view(choice.Name).size());
    for (const SettingChoice& choice : setting.Choices) {
      std::string name = choice.Name;
      name.resize(nameWidth + 2, ' ');
      text += Wrapped(name, choice.Help, kChoiceIndent, kChoiceIndent + nameWidth + 2);
    }
  }
  return text + "\n";
}

// The assignment options, one per line of AssignmentOptionHelp().
std::string AssignmentUsage() {
  std::string text = "Assignment options (--assign-option NAME=VALUE, with --assign-layers):\n";
  std::istringstream lines(AssignmentOptionHelp());
  for (std::string line; std::getline(lines, line);) {
    // The first ": " splits the line into heading and help, so the help may hold further colons.
    // The separator must be present in each line: without it colon is npos, and colon + 2 wraps
    // round to 1.
    const std::size_t colon = line.find(": ");
    text += Wrapped("", line.substr(0, colon), kNameIndent, kHelpIndent);
    text += Wrapped("", line.substr(colon + 2), kHelpIndent, kHelpIndent);
  }
  return text + "\n";
}

// Builds the text on the first call and keeps it in a static string that is not changed
// afterwards, which is what lets kBatchUsage hold a pointer into it.
const std::string& Usage() {
  static const std::string text =
      std::string(kUsageHead) + SettingsUsage() + AssignmentUsage() + kUsageEnd;
  return text;
}

// The name serves only the message, so an option such as --timeout can pass its own spelling.
// Ranges are not looked at here.
double ParseReal(const std::string& name, const std::string& text) {
  const std::optional<double> value = TryTextToDouble(text);
  // A text that reads as infinity or not-a-number is refused like one that is no number, so
  // callers get a finite value.
  if (!value || !std::isfinite(*value))
    throw UsageError("Invalid value \"" + text + "\" for setting " + name);
  return *value;
}

// Reads through double, so any spelling TryTextToDouble accepts will do as long as the value is
// whole: the test is on the value, not on the text.
int ParseWhole(const std::string& name, const std::string& text) {
  const double value = ParseReal(name, text);
  // 2.5 fails because trunc gives 2. The limits are tested before the cast, as converting a double
  // outside the range of int is undefined.
  if (value != std::trunc(value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    throw UsageError("Setting " + name + " needs a whole number, not \"" + text + "\"");
  return static_cast<int>(value);
}

// Only these two exact lowercase words count; "True", "1" or "yes" throw.
bool ParseBool(const std::string& name, const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  throw UsageError("Setting " + name + " takes true or false, not \"" + text + "\"");
}

// Checked at once, so that a long run does not end in an export that fails.
std::string ParseCoordinateSystem(const std::string& text) {
  try {
    CheckCoordinateSystem(text);
  } catch (const ConversionError& error) {
    // Converted so that the caller sees a command-line error, with the option named in front of
    // the original message.
    throw UsageError(std::string("--crs: ") + error.what());
  }
  return text;
}

// The value of text for setting; throws UsageError naming the setting when
// text is not a value of its kind (ranges: ValidateSettings).
double ParseSettingValue(const SettingDescription& setting, const std::string& text) {
  // Values of every kind are returned as double, the form handed on to the setting's Set: a flag
  // becomes 1 or 0, a choice its Value, and a whole number has already been checked to fit an int.
  switch (setting.Kind) {
    case SettingKind::Real:
      return ParseReal(setting.Name, text);
    case SettingKind::Whole:
      return ParseWhole(setting.Name, text);
    case SettingKind::Flag:
      return ParseBool(setting.Name, text) ? 1 : 0;
    case SettingKind::Choice:
      break;
  }
  // Reached by choices only, the other kinds having returned from the switch. A null result means
  // the text matches no choice, and the message then lists the names that would.
  const SettingChoice* choice = setting.FindChoice(text);
  if (!choice)
    throw UsageError("Setting " + std::string(setting.Name) + " takes " + AllowedValues(setting) +
                     ", not \"" + text + "\"");
  return choice->Value;
}

}  // namespace

// Set during start-up, which runs Usage() and with it SettingTable() and AssignmentOptionHelp(),
// so these must not depend on anything main sets up. Static initialisers in other source files
// cannot count on this pointer being set already.
const char* const kBatchUsage = Usage().c_str();

void ApplySetting(Settings& settings, const std::string& assignment) {
  // The first equals sign splits, so a value may contain more of them: "A=b=c" gives the name "A"
  // and the text "b=c". Blanks are not trimmed from either part.
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos)
    throw UsageError("--set needs NAME=VALUE, not \"" + assignment + "\"");
  const std::string name = assignment.substr(0, equals);
  const std::string text = assignment.substr(equals + 1);

  const SettingDescription* setting = FindSetting(name);
  if (!setting) throw UsageError("Unknown setting \"" + name + "\"");
  // The text is parsed before Set is called, so a value of the wrong kind leaves settings
  // untouched.
  setting->Set(settings, ParseSettingValue(*setting, text));
}

// For options that hold a single value, the last one given wins. --solver, --timeout and --crs
// write into the same RunSettings as --set, so with "--timeout 5 --set ScriptTimeoutSeconds=9" the
// 9 remains.
BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments) {
  BatchOptions options;
  bool picking = false;
  // Takes i by reference and moves it onto the value, so the loop's own ++i then goes on to the
  // next option. The value is taken whatever it looks like, which lets it begin with a minus sign;
  // "--known --summary" makes "--summary" the file name.
  auto valueOf = [&](std::size_t& i) -> const std::string& {
    if (i + 1 >= arguments.size()) throw UsageError(arguments[i] + " needs a value");
    return arguments[++i];
  };
  // An empty name would mean the working directory or the survey's own: a
  // quoting slip, not a choice.
  auto nameOf = [&](std::size_t& i, const char* what) -> const std::string& {
    const std::string& value = valueOf(i);
    // valueOf has already moved i to the value, so the option's own name is at i - 1.
    if (value.empty())
      throw UsageError(arguments[i - 1] + " needs " + what + ", not an empty text", false);
    return value;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      // Parsing goes on after --help, so a faulty argument elsewhere on the line still throws.
      options.Help = true;
    } else if (argument == "--known") {
      options.KnownPath = nameOf(i, "a file name");
    } else if (argument == "--known-depths") {
      options.KnownDepthsPath = nameOf(i, "a file name");
    } else if (argument == "--elevation") {
      options.ElevationPath = nameOf(i, "a file name");
    } else if (argument == "--set") {
      ApplySetting(options.RunSettings, valueOf(i));
    } else if (argument == "--solver") {
      const std::string& solver = valueOf(i);
      if (solver == "builtin")
        options.RunSettings.UseOctaveScript = false;
      else if (solver == "octave")
        options.RunSettings.UseOctaveScript = true;
      else
        throw UsageError("--solver takes builtin or octave, not \"" + solver + "\"");
    } else if (argument == "--timeout") {
      // Only finiteness is checked here; the range is left to ValidateSettings after the loop.
      options.RunSettings.ScriptTimeoutSeconds = ParseReal("--timeout", valueOf(i));
    } else if (argument == "--out-dir") {
      options.OutputDirectory = nameOf(i, "a directory name");
    } else if (argument == "--export") {
      const std::string& name = valueOf(i);
      const std::optional<ExportFormat> format = ExportFormatFromName(name);
      if (!format) throw UsageError("--export takes asc, tif, xyz or vtk, not \"" + name + "\"");
      auto& formats = options.ExportFormats;
      // A repeated format is dropped: tif, asc, tif leaves tif, asc.
      if (std::find(formats.begin(), formats.end(), *format) == formats.end())
        formats.push_back(*format);
    } else if (argument == "--keep") {
      const std::string& what = valueOf(i);
      if (what != "best") throw UsageError("--keep takes best, not \"" + what + "\"");
      options.KeepBest = true;
    } else if (argument == "--crs") {
      options.RunSettings.CoordinateSystem = ParseCoordinateSystem(valueOf(i));
    } else if (argument == "--time-unit") {
      const std::string& unit = valueOf(i);
      if (unit == "s")
        options.SgtTimeUnit = TimeUnit::Seconds;
      else if (unit == "ms")
        options.SgtTimeUnit = TimeUnit::Milliseconds;
      else
        throw UsageError("--time-unit takes s or ms, not \"" + unit + "\"");
    } else if (argument == "--assign-layers") {
      const std::string& count = valueOf(i);
      if (count != "2" && count != "3")
        throw UsageError("--assign-layers takes 2 or 3, not \"" + count + "\"");
      // The text is exactly one digit by now, so subtracting '0' gives the count: '3' - '0' is 3.
      options.AssignLayerCount = count[0] - '0';
    } else if (argument == "--assign-option") {
      const std::string& option = valueOf(i);
      const std::size_t equals = option.find('=');
      if (equals == std::string::npos)
        throw UsageError("--assign-option needs NAME=VALUE, not \"" + option + "\"");
      // SetAssignmentOption reports a refusal as SettingError; it is turned into a UsageError here
      // so that it counts as a bad command line.
      try {
        SetAssignmentOption(options.Assignment, option.substr(0, equals),
                            option.substr(equals + 1));
      } catch (const SettingError& error) {
        throw UsageError(error.what(), false);
      }
    } else if (argument == "--write-picks") {
      options.WritePicksPath = nameOf(i, "a file name");
    } else if (argument == "--forward") {
      options.ForwardTablePath = nameOf(i, "a file name");
    } else if (argument == "--summary") {
      options.SummaryOnly = true;
    } else if (argument == "--pick") {
      // Changes only where bare names from here on are stored; the one that may have come before
      // is moved over after the loop.
      picking = true;
    } else if (argument == "--geometry") {
      options.RecordSettingsPath = nameOf(i, "a file name");
    } else if (argument == "--positions-from") {
      options.PositionSurveyPath = nameOf(i, "a file name");
    } else if (argument.size() > 1 && argument[0] == '-') {
      // Reached once the known options have been compared, so a new option needs its branch above
      // this one. A lone "-" does not come here and counts as a file name, because the test asks
      // for more than one character.
      throw UsageError("Unknown option \"" + argument + "\"");
    } else if (picking) {
      options.RecordPaths.push_back(argument);
    } else if (options.SurveyPath.empty()) {
      // Before --pick at most one bare name is taken; a second one throws below, even if --pick
      // follows later.
      options.SurveyPath = argument;
    } else {
      throw UsageError("Only one survey file can be given");
    }
  }
  // Done after the loop because --geometry and --positions-from may come before --pick. As an
  // example, "a --pick b c" leaves a in SurveyPath and b, c in RecordPaths; the insertion at the
  // front makes the records a, b, c, in the order given.
  if (picking) {
    // Records given before --pick are records too.
    if (!options.SurveyPath.empty())
      options.RecordPaths.insert(options.RecordPaths.begin(), options.SurveyPath);
    // Tested after the insertion, so a single record given before --pick is enough.
    if (options.RecordPaths.empty()) throw UsageError("--pick needs at least one record file");
    // The picks are named after the first record (result tables beside it).
    options.SurveyPath = options.RecordPaths.front();
  } else if (!options.RecordSettingsPath.empty()) {
    throw UsageError("--geometry belongs to --pick");
  } else if (!options.PositionSurveyPath.empty()) {
    throw UsageError("--positions-from belongs to --pick");
  }
  // With --help the survey may be missing, but the other checks here still apply.
  if (!options.Help && options.SurveyPath.empty()) throw UsageError("No survey file given");
  try {
    // Runs once on the final values, so the order of the --set options does not matter to the
    // range checks, and a value out of range that a later --set replaces is not reported.
    ValidateSettings(options.RunSettings);
  } catch (const SettingError& error) {
    throw UsageError(error.what(), false);
  }
  return options;
}

}  // namespace stratovel
