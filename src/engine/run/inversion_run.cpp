#include "engine/run/inversion_run.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/format_real.h"
#include "engine/physics/apparent_velocity.h"
#include "engine/physics/delay_time_problem.h"
#include "engine/physics/direct_wave.h"
#include "engine/physics/forward_model.h"
#include "engine/physics/model_misfit.h"
#include "engine/solver/bayesian_solver.h"
#include "engine/solver/equation_weights.h"
#include "engine/solver/script_exchange.h"
#include "engine/solver/sparse_system.h"
#include "survey/known_velocity_row.h"
#include "survey/value_flags.h"

namespace stratovel {
namespace {

// A tabulated misfit grows when it exceeds the previous one by more than
// this share; below it the difference is rounding.
constexpr double kMisfitGrowth = 1e-9;

// Floating-point faults of our own arithmetic end the run instead of letting
// NaN or Inf travel into the model.
class FloatingPointGuard {
 public:
  explicit FloatingPointGuard(const char* stage) : stage_(stage) {
    std::feclearexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  }
  void Check() const {
    if (std::fetestexcept(FE_DIVBYZERO))
      throw ArithmeticError(std::string("Division by zero in ") + stage_);
    if (std::fetestexcept(FE_INVALID))
      throw ArithmeticError(std::string("Invalid floating point operation in ") + stage_);
    if (std::fetestexcept(FE_OVERFLOW))
      throw ArithmeticError(std::string("Floating point overflow in ") + stage_);
  }

 private:
  const char* stage_;
};

void CheckCancel(Host& host) {
  if (host.CancelRequested()) throw RunCancelled();
}

void CheckFinite(const std::vector<double>& values, const char* what) {
  for (double value : values)
    if (!std::isfinite(value))
      throw ArithmeticError(std::string("The solver returned a value that is not a number (") +
                            what + ")");
}

void EstimateTopLayer(Model& model, const RunGeometry& geometry, const Settings& settings,
                      Host& host) {
  FloatingPointGuard guard("the direct-wave velocity estimate");
  AssignDirectWaveVelocities(model.Velocity, model.KnownCell, geometry, settings);
  InterpolateLayerVelocities(model.Velocity, 0, InterpolationTolerance, model.KnownCell, host);
  guard.Check();
  CheckCancel(host);
  if (settings.SmoothVelocities) {
    host.SetStatusText("Smooothing direct wave...");
    SmoothLayerVelocities(model.Velocity, 0, settings.SmoothPasses, host);
    guard.Check();
  }
}

// The physical layer equations need a velocity in every deeper plane from the
// start: without one every delay coefficient of the deeper layers is 0 and
// their thicknesses stay at the prior. Each deeper layer starts from its
// apparent velocity, which is also its a-priori slowness (one slowness for
// layers as different as 1.5 and 3.5 km/s would pull both towards it).
// Returns the a-priori slowness of every slowness block.
std::vector<double> StartDeeperLayers(const Survey& survey, const Settings& settings,
                                      Model& model) {
  const std::vector<double> apparent = ApparentLayerVelocities(survey, settings);
  std::vector<double> slownessPrior;
  for (int p = 1; p < model.Velocity.Layers(); ++p) {
    const double v = apparent[static_cast<std::size_t>(p)];
    slownessPrior.push_back(1.0 / v);
    for (int ix = 0; ix < model.Velocity.NX(); ++ix)
      for (int iy = 0; iy < model.Velocity.NY(); ++iy) model.Velocity.At(p, ix, iy) = v;
  }
  return slownessPrior;
}

// One iteration's solution into model.Solution and model.SolutionStd; returns
// the misfit in grid time units.
// Equations with deviations of their own go to the script as scaled rows
// (equation_weights.h), so that its least squares weigh them.
double SolveWithScript(const SparseSystem& given, const Settings& settings, Model& model,
                       Host& host) {
  const std::optional<std::vector<double>> scales = EquationScales(given, settings);
  const SparseSystem scaled = scales ? ScaledSystem(given, *scales) : SparseSystem{};
  const SparseSystem& system = scales ? scaled : given;
  WriteSystemMatrix(system);
  WriteDataVector(system);
  RunSolverScript(
      model.CurrentRegularization, [&host] { return host.CancelRequested(); },
      settings.ScriptTimeoutSeconds);
  model.Solution = ReadSolution(system.UnknownCount);
  model.SolutionStd = ReadSolutionDeviations(system.UnknownCount);
  CheckFinite(model.Solution, "VectX.csv");
  CheckFinite(model.SolutionStd, "VectX_std.csv");
  return ReadMisfit();
}

double SolveBuiltIn(const SparseSystem& system, const Settings& settings,
                    const std::vector<double>& slownessPrior, SolverWorkspace& workspace,
                    Model& model, std::string& phases) {
  const SolverStepResult step =
      SolveBayesianStep(system, settings, model.IterationNo, model.Solution, model.SolutionStd,
                        slownessPrior, &workspace);
  model.SolverRoute = step.Route;
  model.SolverHistory.push_back("Solver: " + step.Outcome.Message);
  phases = DescribePhases(step.Outcome.Phases);
  return step.Rms;
}

// sqrt(sum of (a - b)²) / sqrt(sum of b²) over unknowns [from, to); 0 when
// both are 0 there, 1 when only b is.
double RelativeChange(const std::vector<double>& a, const std::vector<double>& b, int from,
                      int to) {
  double change = 0.0, size = 0.0;
  for (auto p = static_cast<std::size_t>(from); p < static_cast<std::size_t>(to); ++p) {
    change += (a[p] - b[p]) * (a[p] - b[p]);
    size += b[p] * b[p];
  }
  if (size == 0.0) return change == 0.0 ? 0.0 : 1.0;
  return std::sqrt(change / size);
}

// sqrt(sum((G·m − d)²) / N) of the model's solution, grid time units: the
// solver's misfit of a step that was then shortened.
double SystemRmsOf(const SparseSystem& system, const std::vector<double>& solution) {
  if (system.EquationCount == 0) return 0.0;
  const std::vector<double> predicted = system.Multiply(solution);
  double sum = 0.0;
  for (std::size_t i = 0; i < predicted.size(); ++i)
    sum += (predicted[i] - system.Data[i]) * (predicted[i] - system.Data[i]);
  return std::sqrt(sum / system.EquationCount);
}

// From the solution in work.Solution: the grids, the predicted and the
// forward-modelled times, and a new misfit entry (without SystemRms).
void TakeSolution(const DelayTimeProblem& problem, const SparseSystem& system,
                  const Settings& settings, Model& work) {
  FloatingPointGuard guard("the model update");
  problem.RecordFit(system, work);
  problem.RecordSolvedThicknesses(work);
  problem.UpdateModel(settings, work);
  ForwardModelPicks(work, settings.LayerEquations);
  guard.Check();
}

void DeleteLeftoverExchangeFile() {
  std::error_code ignored;
  std::filesystem::remove("VectXX.csv", ignored);
}

void Run(const Survey& survey, const Settings& settings,
         const std::vector<KnownVelocityRow>& knownRows, Host& host, Model& model,
         const IterationCallback& onIteration, const SolversElsewhere& elsewhere) {
  if (survey.Empty()) throw InputOutputError("No survey is loaded");
  if (survey.LayerCount < 1)
    throw InputOutputError("The survey has no layer: every layer number is below 1");

  DelayTimeProblem problem(survey, settings);

  // The run builds its model aside; the caller's model changes only when an
  // iteration is complete.
  Model work = model;
  problem.PrepareModel(survey, settings, static_cast<int>(knownRows.size()), work);
  const int iterations = IterationsOfRun(survey, settings);
  EstimateTopLayer(work, problem.Geometry(), settings, host);
  std::vector<double> slownessPrior;  // empty: 1 / VelocityPrior for every layer
  if (settings.LayerEquations == LayerEquationKind::Physical)
    slownessPrior = StartDeeperLayers(survey, settings, work);
  host.Progress(1, iterations + 1);

  if (problem.Layout().HasTies()) {
    int tied = 0;
    for (int s = 0; s < problem.Layout().Sources(); ++s)
      if (problem.Layout().TiedReceiver(s) >= 0) ++tied;
    host.SetStatusText("Station ties: " + std::to_string(tied) + " of " +
                       std::to_string(problem.Layout().Sources()) +
                       " sources share the thicknesses of a receiver within " +
                       FormatReal(settings.StationTieDistance));
  }
  problem.TraceRays(settings, knownRows, host);
  // With nothing to solve (direct waves only) the built-in step just gives
  // the misfit of d; the script is not called.
  const bool script = settings.UseOctaveScript && problem.Layout().UnknownCount() > 0;
  // Another run in this directory would overwrite the exchange files.
  std::optional<ScriptExchangeLock> exchangeLock;
  if (script) exchangeLock.emplace();

  SparseSystem system;
  SolverWorkspace workspace;  // the solver's matrix buffer, kept across iterations
  workspace.SetSolversElsewhere(elsewhere);
  while (work.IterationNo < iterations) {
    CheckCancel(host);
    {
      FloatingPointGuard guard("the linear system");
      problem.BuildSystem(work, system);
      guard.Check();
    }
    problem.RecordCoverage(system, work);
    const std::vector<double> previous = work.Solution;
    std::string phases;  // the solver's timed phases, for the log
    double rms = script ? SolveWithScript(system, settings, work, host)
                        : SolveBuiltIn(system, settings, slownessPrior, workspace, work, phases);
    if (script) work.SolverHistory.push_back("Solver: the script ./ComputeSVD.m");
    TakeSolution(problem, system, settings, work);
    IterationMisfit misfit = MisfitOfPicks(work);

    // A step that makes the tabulated model fit worse than the previous
    // iteration's is halved, towards the previous solution, while it does.
    if (settings.DampedStep && !work.MisfitHistory.empty() &&
        previous.size() == work.Solution.size()) {
      const double before = work.MisfitHistory.back().Forward.Rms;
      const std::vector<double> full = work.Solution;
      double share = 1.0;
      while (misfit.Forward.Rms > before * (1 + kMisfitGrowth) &&
             misfit.StepHalvings < Settings::MaxStepHalvings) {
        share /= 2;
        for (std::size_t p = 0; p < full.size(); ++p)
          work.Solution[p] = previous[p] + share * (full[p] - previous[p]);
        TakeSolution(problem, system, settings, work);
        const int halvings = misfit.StepHalvings + 1;
        misfit = MisfitOfPicks(work);
        misfit.StepHalvings = halvings;
      }
      if (misfit.StepHalvings > 0) rms = SystemRmsOf(system, work.Solution);
    }
    if (!work.MisfitHistory.empty() && previous.size() == work.Solution.size()) {
      const int thicknesses = problem.Layout().ThicknessCount();
      misfit.ThicknessChange = RelativeChange(work.Solution, previous, 0, thicknesses);
      misfit.SlownessChange =
          RelativeChange(work.Solution, previous, thicknesses, static_cast<int>(previous.size()));
    }
    const double misfitValue = settings.GridSpacing * rms;
    if (!std::isfinite(misfitValue)) throw ArithmeticError("The misfit is not a finite number");
    misfit.SystemRms = misfitValue;
    const bool settled = settings.ModelChangeTolerance > 0 && !work.MisfitHistory.empty() &&
                         misfit.ThicknessChange < settings.ModelChangeTolerance &&
                         misfit.SlownessChange < settings.ModelChangeTolerance;
    work.MisfitHistory.push_back(misfit);

    ++work.IterationNo;
    work.RmsHistory.push_back(misfitValue);
    host.SetStatusText(work.SolverHistory.back());
    if (!phases.empty()) host.Note(phases);
    host.Progress(1 + work.IterationNo, iterations + 1);
    host.SetStatusText(IterationReport(work));
    work.CurrentRegularization /= (work.IterationNo + 1);
    model = work;
    if (!onIteration(model)) break;
    if (settled) {
      host.SetStatusText(SettledReport(model));
      break;
    }
  }
}

}  // namespace

int IterationsOfRun(const Survey& survey, const Settings& settings) {
  return survey.LayerCount < 2 ? 1 : std::max(settings.IterationCount, 1);
}

std::string IterationReport(const Model& model) {
  const double misfit = model.RmsHistory.empty() ? 0.0 : model.RmsHistory.back();
  return "Iteration " + std::to_string(model.IterationNo) + ", RMS: " + FormatReal(misfit);
}

std::string SettledReport(const Model& model) {
  return "Iteration " + std::to_string(model.IterationNo) +
         ": the model changed by less than ModelChangeTolerance; the run ends here";
}

std::string CoverageReport(const Model& model) {
  if (model.CoverageHistory.empty()) return "Constrained: nothing to solve";
  const IterationCoverage& c = model.CoverageHistory.back();
  std::string text = "Thicknesses: " + std::to_string(c.ThicknessesConstrained) + " of " +
                     std::to_string(c.Thicknesses) + " constrained, " +
                     std::to_string(c.ThicknessesNotNegative) +
                     " not negative; cells: " + std::to_string(c.SlownessesConstrained) + " of " +
                     std::to_string(c.Slownesses) + " crossed by rays";
  if (c.HiddenLayerThicknesses() > 0)
    text += "; " + std::to_string(c.HiddenLayerThicknesses()) +
            " thicknesses without delay (a layer not slower than its refractor)";
  if (c.ThicknessesUnseparated > 0)
    text += "; " + std::to_string(c.ThicknessesUnseparated) +
            " thicknesses only in sums with another layer's (a layer without first arrivals "
            "there)";
  for (const FlagCounts& counts : CountFlags(model)) {
    text += "; " + counts.Name + " flags:";
    const char* separator = " ";
    for (int code = 0; code < kValueFlagCount; ++code) {
      const auto flag = static_cast<ValueFlag>(code);
      // A thickness is never replaced for leaving the velocity bounds.
      if (flag == ValueFlag::OutsideBounds && counts.Name[0] == 'd') continue;
      text += separator + std::to_string(counts.Count[static_cast<std::size_t>(code)]) + " " +
              FlagName(flag);
      separator = ", ";
    }
  }
  return text;
}

void RunInversion(const Survey& survey, const Settings& settings,
                  const std::vector<KnownVelocityRow>& knownRows, Host& host, Model& model,
                  const IterationCallback& onIteration, const SolversElsewhere& elsewhere) {
  try {
    Run(survey, settings, knownRows, host, model, onIteration, elsewhere);
  } catch (...) {
    DeleteLeftoverExchangeFile();
    throw;
  }
  DeleteLeftoverExchangeFile();
}

}  // namespace stratovel
