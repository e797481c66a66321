#include "engine/run/run_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/errors.h"
#include "common/format_real.h"
#include "common/machine_resources.h"
#include "common/text_to_number.h"
#include "engine/physics/grid.h"
#include "engine/solver/route_choice.h"
#include "survey/known_velocity_row.h"

namespace stratovel {

namespace {

constexpr double kMaxGridSpacing = 10000.0;
constexpr double kDouble = 8.0;

// The run's memory besides the solver's work arrays, per item of the survey
// and of the sparse system (measured on the examples' runs, rounded up).
// Copies of the model grids: the run's, the caller's and a host's.
constexpr double kModelCopies = 3.0;
// The known-cell mark of every cell.
constexpr double kMarkBytesPerCell = 4.0;
// Survey copies of the run (scaled geometry, fit records).
constexpr double kSurveyBytesPerArrival = 160.0;
constexpr double kSurveyBytesPerStation = 48.0;
// Entries of G: three delay entries per refracted plane of a ray, one path
// segment per cell it crosses; each source-receiver pair's row two per plane.
constexpr double kDelayEntriesPerRayPlane = 3.0;
constexpr double kPairEntriesPerPlane = 2.0;
// Column and value per entry, its copy by column in the solver and vector
// growth; the layout per equation.
constexpr double kSystemBytesPerEntry = 48.0;
constexpr double kSystemBytesPerEquation = 16.0;
// Vectors of P + N doubles the run and the solver step hold at once.
constexpr double kVectorsHeld = 12.0;
// "0<TAB>" per coefficient of the solver script's "MatA.csv".
constexpr double kExchangeBytesPerCoefficient = 2.0;

// The search for the smallest fitting grid spacing: at most this many
// bisections, until the bounds are this close (as a ratio).
constexpr int kSpacingSearchSteps = 60;
constexpr double kSpacingSearchRatio = 1.0001;

// Figures of the survey that do not depend on the grid spacing.
struct SurveyFigures {
  double Layers = 0, Sources = 0, Receivers = 0, Arrivals = 0, Pairs = 0, Known = 0;
  double RayPlanes = 0;         // sum over refracted arrivals of (layer − 1)
  double RayPlaneDistance = 0;  // the same weighted by |dx| + |dy| (file units)
};

SurveyFigures FiguresOf(const Survey& survey, int knownRowCount) {
  SurveyFigures f;
  f.Layers = survey.LayerCount;
  f.Sources = survey.SourceCount;
  f.Receivers = survey.ReceiverCount;
  f.Arrivals = survey.ArrivalCount;
  f.Pairs = static_cast<double>(survey.SourceReceiverPairs.size());
  f.Known = knownRowCount;
  for (std::size_t i = 0; i < survey.TimeData.size(); ++i) {
    const double planes = survey.TimeData[i].Layer - 1.0;
    if (planes < 1) continue;
    const auto source = static_cast<std::size_t>(survey.TimeData[i].Source);
    if (source >= survey.SourceXY.size() || i >= survey.ReceiverXY.size()) continue;
    const TCoord& s = survey.SourceXY[source];
    const TCoord& r = survey.ReceiverXY[i];
    f.RayPlanes += planes;
    f.RayPlaneDistance += planes * (std::fabs(s.X - r.X) + std::fabs(s.Y - r.Y));
  }
  return f;
}

// The shape of G as far as the figures tell: the entries' count, and their
// spread over rows and columns taken as even (the least the sums of squares
// can be).
ProblemShape EstimateShape(double unknowns, double equations, double entries) {
  ProblemShape shape;
  shape.Unknowns = unknowns;
  shape.Equations = equations;
  shape.NonZeros = entries;
  shape.RowSquares = equations > 0 ? entries * entries / equations : 0.0;
  shape.ColumnSquares = unknowns > 0 ? entries * entries / unknowns : 0.0;
  return shape;
}

// The route the solver step tries first, planned by the same routes and
// rules as the step (route_choice.h), given the bytes the run holds besides
// the solver's work arrays; awaitingAnalysis: a route that applies but whose
// cost only its analysis tells (None for none).
RouteAssessment ChooseRoute(const Settings& settings, const ProblemShape& shape, double otherBytes,
                            double available, SolverRouteKind& awaitingAnalysis) {
  awaitingAnalysis = SolverRouteKind::None;
  const double tol = settings.SvdTolerance;
  if (TruncatedWeight(Settings::TimeUncertainty * Settings::TimeUncertainty, tol) == 0.0) {
    RouteAssessment priorOnly;
    priorOnly.Route = SolverRouteKind::PriorOnly;
    return priorOnly;
  }
  const double depthWeight =
      TruncatedWeight(settings.DepthUncertainty * settings.DepthUncertainty, tol);
  const double slownessWeight =
      TruncatedWeight(settings.VelocityUncertainty * settings.VelocityUncertainty, tol);
  RouteOptions options;
  options.Shape = shape;
  options.Exactness = ExactnessOf(
      settings, UsablePriorWeight(depthWeight, tol) && UsablePriorWeight(slownessWeight, tol));
  options.Forced = ForcedRoute(settings.SolverRoute);
  for (const RouteAssessment& a : AssessRoutes(options))
    if (a.Applies && a.AwaitsAnalysis) awaitingAnalysis = a.Route;
  return FirstRoute(options, available - otherBytes);
}

RunSize SizeFor(const SurveyFigures& f, const RunGeometry& grid, const Settings& settings,
                double available) {
  RunSize size;
  size.GridNX = grid.GridNX;
  size.GridNY = grid.GridNY;
  const double cells = static_cast<double>(grid.GridNX) * grid.GridNY;
  size.Cells = static_cast<long long>(cells);
  const double planes = f.Layers > 1 ? f.Layers - 1 : 0;
  const double unknowns = planes * (f.Sources + f.Receivers + cells);
  const double equations = f.Arrivals + f.Pairs + f.Known;
  size.Unknowns = static_cast<long long>(unknowns);
  size.Equations = static_cast<long long>(equations);

  // Model grids: v and std_v of every layer, d and std_d of every boundary,
  // the known-cell marks; held by the run, the caller and a host's copy.
  const double layers = f.Layers > 0 ? f.Layers : 0;
  const double modelBytes = ((2 * layers + 2 * planes) * kDouble + kMarkBytesPerCell) * cells;
  const double surveyBytes =
      kSurveyBytesPerArrival * f.Arrivals + kSurveyBytesPerStation * (f.Sources + f.Receivers);
  // Sparse system: delay entries, path segments (at most the cells a ray
  // crosses, plus one per plane), pairs and known rows.
  const double entries = kDelayEntriesPerRayPlane * f.RayPlanes +
                         f.RayPlaneDistance / settings.GridSpacing +
                         kPairEntriesPerPlane * planes * f.Pairs + f.Known;
  const double systemBytes = kSystemBytesPerEntry * entries + kSystemBytesPerEquation * equations;
  const double vectorBytes = kVectorsHeld * kDouble * (unknowns + equations);
  size.MemoryBytes = kModelCopies * modelBytes + surveyBytes + systemBytes + vectorBytes;
  if (unknowns <= 0) {
    size.SolverRoute = SolverRouteKind::None;
  } else if (settings.UseOctaveScript) {
    size.Script = true;
    size.ExchangeFileBytes = kExchangeBytesPerCoefficient * unknowns * equations;
  } else {
    const RouteAssessment route = ChooseRoute(settings, EstimateShape(unknowns, equations, entries),
                                              size.MemoryBytes, available, size.AwaitingAnalysis);
    size.SolverRoute = route.Route;
    size.SolverBytes = route.Predicted.Bytes;
    size.SolverMatrixOrder = static_cast<long long>(route.DenseOrder);
    size.MemoryBytes += size.SolverBytes;
  }
  return size;
}

// A survey holding only the extents: enough for BuildRunGeometry to lay the
// grid, without copying the records.
Survey ExtentsOf(const Survey& survey) {
  Survey extents;
  extents.XMin = survey.XMin;
  extents.XMax = survey.XMax;
  extents.YMin = survey.YMin;
  extents.YMax = survey.YMax;
  extents.LayerCount = survey.LayerCount;
  return extents;
}

bool Fits(const RunSize& size, std::uint64_t memory, std::uint64_t disk) {
  return size.MemoryBytes <= static_cast<double>(memory) &&
         size.ExchangeFileBytes <= static_cast<double>(disk);
}

// The smallest grid spacing (two significant digits, rounded up) at which
// the run fits, if any up to the largest spacing allowed.
std::optional<double> SmallestFittingSpacing(const Survey& survey, const SurveyFigures& f,
                                             const Settings& settings, std::uint64_t memory,
                                             std::uint64_t disk) {
  const Survey extents = ExtentsOf(survey);
  auto fitsAt = [&](double spacing) {
    Settings trial = settings;
    trial.GridSpacing = spacing;
    try {
      return Fits(
          SizeFor(f, BuildRunGeometry(extents, spacing), trial, static_cast<double>(memory)),
          memory, disk);
    } catch (const ArithmeticError&) {
      return false;
    }
  };
  if (!fitsAt(kMaxGridSpacing)) return std::nullopt;
  double low = settings.GridSpacing, high = kMaxGridSpacing;
  for (int step = 0; step < kSpacingSearchSteps && high / low > kSpacingSearchRatio; ++step) {
    const double middle = std::sqrt(low * high);
    (fitsAt(middle) ? high : low) = middle;
  }
  const double magnitude = std::pow(10.0, std::floor(std::log10(high)) - 1);
  double rounded = std::ceil(high / magnitude) * magnitude;
  if (rounded > kMaxGridSpacing) rounded = kMaxGridSpacing;
  return fitsAt(rounded) ? rounded : high;
}

std::string Describe(const RunSize& size, const SurveyFigures& f) {
  std::string text = "grid " + std::to_string(size.GridNX) + " x " + std::to_string(size.GridNY) +
                     " = " + std::to_string(size.Cells) + " cells, " + FormatReal(f.Layers) +
                     " layers, " + std::to_string(size.Unknowns) + " unknowns, " +
                     std::to_string(size.Equations) + " equations, ";
  if (size.Script) return text + "solver script";
  text += std::string("built-in solver route ") + RouteName(size.SolverRoute);
  if (size.SolverMatrixOrder > 0)
    text += " (" + std::to_string(size.SolverMatrixOrder) + " x " +
            std::to_string(size.SolverMatrixOrder) + " matrix)";
  return text;
}

}  // namespace

RunSize EstimateRunSize(const Survey& survey, const Settings& settings, int knownRowCount) {
  return SizeFor(FiguresOf(survey, knownRowCount),
                 BuildRunGeometry(ExtentsOf(survey), settings.GridSpacing), settings, HUGE_VAL);
}

void CheckRunFits(const Survey& survey, const Settings& settings, int knownRowCount,
                  std::uint64_t availableMemory, std::uint64_t availableExchangeDisk) {
  const SurveyFigures figures = FiguresOf(survey, knownRowCount);
  RunSize size;
  try {
    size = SizeFor(figures, BuildRunGeometry(ExtentsOf(survey), settings.GridSpacing), settings,
                   static_cast<double>(availableMemory));
  } catch (const ArithmeticError&) {
    size.MemoryBytes = HUGE_VAL;
  }
  if (Fits(size, availableMemory, availableExchangeDisk)) return;

  std::string message;
  if (size.MemoryBytes == HUGE_VAL)
    message = "The grid of GridSpacing " + FormatReal(settings.GridSpacing) + " would have about " +
              FormatReal(std::floor((survey.XMax - survey.XMin) / settings.GridSpacing) + 1) +
              " x " +
              FormatReal(std::floor((survey.YMax - survey.YMin) / settings.GridSpacing) + 1) +
              " cells (x " + FormatReal(survey.XMin) + " .. " + FormatReal(survey.XMax) + ", y " +
              FormatReal(survey.YMin) + " .. " + FormatReal(survey.YMax) +
              "), more than can be numbered.";
  else if (size.MemoryBytes > static_cast<double>(availableMemory))
    message = "The run needs about " + FormatBytes(size.MemoryBytes) + " of memory, " +
              FormatBytes(static_cast<double>(availableMemory)) +
              " are available: " + Describe(size, figures) + ".";
  else
    message = "The solver script's exchange file \"MatA.csv\" would take about " +
              FormatBytes(size.ExchangeFileBytes) + ", the working directory has " +
              FormatBytes(static_cast<double>(availableExchangeDisk)) +
              " free: " + Describe(size, figures) + ".";
  const std::optional<double> spacing =
      SmallestFittingSpacing(survey, figures, settings, availableMemory, availableExchangeDisk);
  if (spacing)
    message += " Set GridSpacing to " + FormatReal(*spacing) + " or more to make it fit.";
  else
    message += " No grid spacing up to " + FormatReal(kMaxGridSpacing) +
               " makes it fit: the survey has too many sources, receivers, layers or arrivals.";
  throw RunSizeError(message);
}

void CheckKnownVelocityRows(const std::vector<KnownVelocityRow>& rows, const Survey& survey,
                            const Settings& /*settings*/) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const KnownVelocityRow& row = rows[k];
    const std::string where = "Known velocity row " + std::to_string(k + 1) + ", column ";
    auto number = [&](const std::string& text, const char* column) {
      const std::optional<double> value = TryTextToDouble(text);
      if (!value || !std::isfinite(*value))
        throw ConversionError(where + "\"" + column + "\": \"" + text + "\" is not a number");
      return *value;
    };
    number(row.X, "x");
    number(row.Y, "y");
    const double velocity = number(row.Velocity, "velocity");
    const double layer = std::trunc(number(row.Layer, "layer"));
    if (!(velocity > 0))
      throw ConversionError(where + "\"velocity\": \"" + row.Velocity +
                            "\" is not a velocity above 0");
    if (layer < 2 || layer > survey.LayerCount)
      throw ConversionError(where + "\"layer\": \"" + row.Layer + "\" is not a layer of 2.." +
                            std::to_string(survey.LayerCount) +
                            " (layer 1, the direct wave, has no velocity unknowns)");
  }
}

}  // namespace stratovel
