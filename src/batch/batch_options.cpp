#include "batch/batch_options.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include "common/errors.h"
#include "common/number_reader.h"
#include "common/text_to_number.h"
#include "output/coordinate_system.h"
#include "survey/known_velocity_row.h"

namespace stratovel {

const char* const kBatchUsage =
    "Usage: stratovel-batch SURVEY [options]\n"
    "\n"
    "Runs the inversion of a travel-time file exactly as the window's Invert\n"
    "command does and writes one result table per iteration, named\n"
    "<survey base name>_it<N>.csv, next to the survey (or into --out-dir).\n"
    "Standard output carries one line \"Iteration N, RMS: X\" per iteration;\n"
    "other messages go to standard error.\n"
    "\n"
    "Options:\n"
    "  --known FILE          known velocities: one row per line, four\n"
    "                        whitespace-separated fields x y velocity layer\n"
    "                        (file units; layer 2..number of layers)\n"
    "  --elevation FILE      ground elevations: lines of x y z (blanks or commas\n"
    "                        between, # comments), interpolated to every source\n"
    "                        and receiver (linear on their Delaunay triangles,\n"
    "                        the nearest hull edge's value outside); replaces the\n"
    "                        elevations of a .sgt survey\n"
    "  --set NAME=VALUE      change a run setting (repeatable). Names and defaults:\n"
    "                          GridSpacing=1  IterationCount=6\n"
    "                          SmoothVelocities=false  SmoothPasses=1\n"
    "                          VelocityPrior=2  VelocityUncertainty=0.1\n"
    "                          MinVelocity=0.5  MaxVelocity=6\n"
    "                          DepthPrior=2  DepthUncertainty=1\n"
    "                          SvdTolerance=0.001  NumericZero=1e-9\n"
    "                          MinArrivalTime=0.001  RegularizationTerm=0\n"
    "                          DirectWaveVelocity=last  LayerEquations=earlier\n"
    "                          SolverRoute=auto  ReusePreviousSlowness=true\n"
    "                          ScriptTimeoutSeconds=0 (also --timeout)\n"
    "                        Booleans take true or false, counts whole numbers,\n"
    "                        GridSpacing lies in 0.01..10000. DirectWaveVelocity\n"
    "                        is the top layer's velocity of a cell from the direct\n"
    "                        waves whose midpoint falls into it: last (the last\n"
    "                        record's estimate) or all (total distance over total\n"
    "                        time of all of them, whatever their order).\n"
    "                        LayerEquations (surveys of three or more layers):\n"
    "                          earlier   the equations of earlier versions\n"
    "                          physical  head-wave delay times: each arrival's\n"
    "                                    path in its refractor's slowness only,\n"
    "                                    every delay with the refractor's\n"
    "                                    velocity, one source-on-receiver\n"
    "                                    equation per layer; deeper layers\n"
    "                                    start from their apparent velocities\n"
    "                        SolverRoute forces the built-in solver's\n"
    "                        factorisation: auto (the cheapest exact one that\n"
    "                        fits in the memory available), cholesky-P (P x P\n"
    "                        normal matrix), woodbury-N (N x N\n"
    "                        data-space matrix), sparse-P (sparse Cholesky of the\n"
    "                        normal matrix, for surveys recorded within a limited\n"
    "                        offset) or eigen (general truncated pseudoinverse,\n"
    "                        which also takes over where a forced route cannot\n"
    "                        be exact)\n"
    "                        ReusePreviousSlowness=false starts every iteration\n"
    "                        from the same a-priori slownesses instead of the\n"
    "                        previous well-determined ones (steadier on lines\n"
    "                        whose depths drift from iteration to iteration)\n"
    "  --solver builtin|octave\n"
    "                        builtin (default) or the script ./ComputeSVD.m in\n"
    "                        the current directory, run through GNU Octave\n"
    "  --timeout SECONDS     stop the solver script when one call takes longer\n"
    "                        (0, the default: no limit)\n"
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
    "                        delay_eq<k> per node, and constrained_v<k>,\n"
    "                        constrained_d<k> (1 = data, 0 = a-priori value).\n"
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
    "                        with the lowest RMS (the first of equal ones) as\n"
    "                        <survey base name>_best.csv beside the iteration tables\n"
    "  --crs CRS             coordinate reference system of the survey's x and y,\n"
    "                        an EPSG code (EPSG:32633 or 32633) or a WKT text;\n"
    "                        written into the GeoTIFFs and as <base>_<quantity>.prj\n"
    "                        beside the ESRI grids\n"
    "  --summary             only read the survey and print its summary\n"
    "  --time-unit s|ms      time unit of a .sgt survey (pyGIMLi's unified data\n"
    "                        format, read by its extension): s (default) or ms\n"
    "  --assign-layers N     number the layers of every pick anew: per shot and\n"
    "                        side (azimuth sector), times against offset are fitted\n"
    "                        by N straight segments (N = 2 or 3)\n"
    "  --write-picks OUT     write the picks (after --assign-layers) to OUT and stop:\n"
    "                        a .sgt file by its extension, else a travel-time file\n"
    "  --help                show this text\n"
    "\n"
    "Exit status: 0 success, 1 the survey could not be read or the run failed,\n"
    "2 a bad command line or setting, 130 or 143 the run was stopped by SIGINT\n"
    "or SIGTERM (only complete result tables remain).\n";

namespace {

double ParseReal(const std::string& name, const std::string& text) {
  const std::optional<double> value = TryTextToDouble(text);
  if (!value || !std::isfinite(*value))
    throw UsageError("Invalid value \"" + text + "\" for setting " + name);
  return *value;
}

int ParseWhole(const std::string& name, const std::string& text) {
  const double value = ParseReal(name, text);
  if (value != std::trunc(value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    throw UsageError("Setting " + name + " needs a whole number, not \"" + text + "\"");
  return static_cast<int>(value);
}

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
    throw UsageError(std::string("--crs: ") + error.what());
  }
  return text;
}

// x and y finite numbers, the velocity above 0, the layer a whole number of
// at least 2 (layer 1 is the direct wave, which has no velocity unknowns;
// the whole part of the number is the layer).
void CheckKnownVelocityFields(const std::string& path, int lineNumber, const std::string& line,
                              const std::vector<std::string>& words) {
  static const char* const kColumns[] = {"x", "y", "velocity", "layer"};
  std::size_t searchFrom = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t at = line.find(words[k], searchFrom);
    searchFrom = at + words[k].size();
    const std::optional<double> value = TryTextToDouble(words[k]);
    std::string problem;
    if (!value || !std::isfinite(*value))
      problem = " is not a number";
    else if (k == 2 && !(*value > 0))
      problem = " is not a velocity above 0";
    else if (k == 3 && *value < 2)
      problem = " is not a layer number of 2 or more";
    if (!problem.empty())
      throw InputOutputError("Invalid input in \"" + path + "\", line " +
                             std::to_string(lineNumber) + ", column " + std::to_string(at + 1) +
                             " (" + kColumns[k] + "): " + QuoteToken(words[k]) + problem);
  }
}

}  // namespace

void ApplySetting(Settings& settings, const std::string& assignment) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos)
    throw UsageError("--set needs NAME=VALUE, not \"" + assignment + "\"");
  const std::string name = assignment.substr(0, equals);
  const std::string text = assignment.substr(equals + 1);

  for (const RealSettingField& real : RealSettingFields()) {
    if (name == real.Name) {
      settings.*real.Member = ParseReal(name, text);  // ranges: ValidateSettings
      return;
    }
  }
  for (const FlagSettingField& flag : FlagSettingFields()) {
    if (name == flag.Name) {
      settings.*flag.Member = ParseBool(name, text);
      return;
    }
  }
  if (name == "IterationCount") {
    settings.IterationCount = ParseWhole(name, text);
  } else if (name == "SmoothPasses") {
    settings.SmoothPasses = ParseWhole(name, text);
  } else if (name == "SolverRoute") {
    static const std::pair<const char*, SolverRouteChoice> kRoutes[] = {
        {"auto", SolverRouteChoice::Auto},
        {"cholesky-P", SolverRouteChoice::CholeskyP},
        {"woodbury-N", SolverRouteChoice::WoodburyN},
        {"sparse-P", SolverRouteChoice::SparseP},
        {"eigen", SolverRouteChoice::Eigen},
    };
    const auto* route = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                     [&](const auto& entry) { return text == entry.first; });
    if (route == std::end(kRoutes))
      throw UsageError("SolverRoute takes auto, cholesky-P, woodbury-N, sparse-P or eigen, not \"" +
                       text + "\"");
    settings.SolverRoute = route->second;
  } else if (name == "LayerEquations") {
    if (text == "earlier")
      settings.LayerEquations = LayerEquationKind::AsInEarlierVersions;
    else if (text == "physical")
      settings.LayerEquations = LayerEquationKind::Physical;
    else
      throw UsageError("Setting LayerEquations takes earlier or physical, not \"" + text + "\"");
  } else if (name == "DirectWaveVelocity") {
    if (!DirectWaveVelocityFromName(text, settings.DirectWaveVelocity))
      throw UsageError("Setting DirectWaveVelocity takes last or all, not \"" + text + "\"");
  } else {
    throw UsageError("Unknown setting \"" + name + "\"");
  }
}

BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments) {
  BatchOptions options;
  auto valueOf = [&](std::size_t& i) -> const std::string& {
    if (i + 1 >= arguments.size()) throw UsageError(arguments[i] + " needs a value");
    return arguments[++i];
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.Help = true;
    } else if (argument == "--known") {
      options.KnownPath = valueOf(i);
    } else if (argument == "--elevation") {
      options.ElevationPath = valueOf(i);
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
      options.RunSettings.ScriptTimeoutSeconds = ParseReal("--timeout", valueOf(i));
    } else if (argument == "--out-dir") {
      options.OutputDirectory = valueOf(i);
    } else if (argument == "--export") {
      const std::string& name = valueOf(i);
      const std::optional<ExportFormat> format = ExportFormatFromName(name);
      if (!format) throw UsageError("--export takes asc, tif, xyz or vtk, not \"" + name + "\"");
      auto& formats = options.ExportFormats;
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
      options.AssignLayerCount = count[0] - '0';
    } else if (argument == "--write-picks") {
      options.WritePicksPath = valueOf(i);
    } else if (argument == "--summary") {
      options.SummaryOnly = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      throw UsageError("Unknown option \"" + argument + "\"");
    } else if (options.SurveyPath.empty()) {
      options.SurveyPath = argument;
    } else {
      throw UsageError("Only one survey file can be given");
    }
  }
  if (!options.Help && options.SurveyPath.empty()) throw UsageError("No survey file given");
  try {
    ValidateSettings(options.RunSettings);
  } catch (const SettingError& error) {
    throw UsageError(error.what(), false);
  }
  return options;
}

std::vector<KnownVelocityRow> ReadKnownVelocityFile(const std::string& path) {
  const std::string text = ReadTextFile(path);
  std::istringstream lines(text);
  std::vector<KnownVelocityRow> rows;
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.empty()) continue;
    if (words.size() != 4)
      throw InputOutputError("Line " + std::to_string(lineNumber) + " of \"" + path +
                             "\" must hold four fields: x y velocity layer");
    if (rows.size() == 999)
      throw InputOutputError("\"" + path + "\" holds more than 999 known velocities");
    CheckKnownVelocityFields(path, lineNumber, line, words);
    rows.push_back({words[0], words[1], words[2], words[3]});
  }
  return rows;
}

}  // namespace stratovel
