/*
 * Runs a complete inversion: the top layer's velocities are estimated from direct waves, then each
 * iteration builds a linear system from the current velocities, solves it and writes the solution
 * back into the grids for the next one. The solver is either an external script, which exchanges
 * data through files, or the built-in Bayesian step. All work happens on a copy of the model that
 * is handed to the caller after the iteration's result table is saved. Faults and cancel requests
 * travel as exceptions through Run to RunInversion, which removes a leftover exchange file on
 * either way out.
 */
#include "engine/inversion_run.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/format_real.h"
#include "engine/bayesian_solver.h"
#include "engine/direct_wave.h"
#include "engine/grid.h"
#include "engine/host.h"
#include "engine/linear_system.h"
#include "engine/script_exchange.h"
#include "engine/sparse_system.h"
#include "output/result_table.h"

namespace stratovel {
namespace {

// Floating-point faults of our own arithmetic end the run instead of letting
// NaN or Inf travel into the model.
class FloatingPointGuard {
 public:
  // Clears the flags so that Check reports only faults raised since construction. The flags belong
  // to the calling thread, so both must run on the thread that does the arithmetic.
  explicit FloatingPointGuard(const char* stage) : stage_(stage) {
    std::feclearexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  }
  // The flags stay set until cleared, so one check after a long stage finds a fault from anywhere
  // in it. For example, 1.0/0.0 is reported as a division by zero, 0.0/0.0 as an invalid
  // operation.
  void Check() const {
    if (std::fetestexcept(FE_DIVBYZERO))
      throw ArithmeticError(std::string("Division by zero in ") + stage_);
    if (std::fetestexcept(FE_INVALID))
      throw ArithmeticError(std::string("Invalid floating point operation in ") + stage_);
    if (std::fetestexcept(FE_OVERFLOW))
      throw ArithmeticError(std::string("Floating point overflow in ") + stage_);
  }

 private:
  // Only the pointer is kept, so the text must outlive the guard; string literals do.
  const char* stage_;
};

// The exception unwinds the whole run, so call this only where the work model may be dropped.
void CheckCancel(Host& host) {
  if (host.CancelRequested()) throw RunCancelled();
}

// Values read from the script's files come from no arithmetic here, so the floating-point flags
// would not reveal a NaN or Inf among them.
void CheckFinite(const std::vector<double>& values, const char* what) {
  for (double value : values)
    if (!std::isfinite(value))
      throw ArithmeticError(std::string("The solver returned a value that is not a number (") +
                            what + ")");
}

// Base name "line1" and iteration 2 give "line1_it2.csv". InputDirectory is joined as plain text
// and so must bring its own trailing separator, whereas OutputDirectory gets one from the path
// operator.
std::string IterationFileName(const Survey& survey, const RunOptions& options, int iteration) {
  const std::string name = survey.InputBaseName + "_it" + std::to_string(iteration) + ".csv";
  if (options.OutputDirectory.empty()) return survey.InputDirectory + name;
  return (std::filesystem::path(options.OutputDirectory) / name).string();
}

// Shapes the model to the run's grid. Velocity and Depth start at -1
// everywhere; the deviation grids keep their old values where the shapes
// overlap.
void PrepareModel(Model& model, const RunGeometry& geometry, const Settings& settings,
                  int knownRowCount) {
  const int layers = geometry.LayerCount;
  const int nx = geometry.GridNX, ny = geometry.GridNY;
  model.LayerCount = layers;
  model.XMin = geometry.XMin;
  model.YMin = geometry.YMin;
  model.GridSpacing = settings.GridSpacing;
  model.GridXMin = geometry.GridXMin;
  model.GridYMin = geometry.GridYMin;
  model.GridXMax = geometry.GridXMax;
  model.GridYMax = geometry.GridYMax;
  model.GridNX = nx;
  model.GridNY = ny;
  model.Velocity.Resize(layers, nx, ny);
  model.VelocityStd.Resize(layers, nx, ny);
  // One plane fewer than Velocity, as UpdateModel fills a thickness plane j together with velocity
  // plane j + 1.
  model.Depth.Resize(layers - 1, nx, ny);
  model.DepthStd.Resize(layers - 1, nx, ny);
  model.KnownVelocityCount = knownRowCount;
  model.Velocity.Fill(-1.0);
  model.Depth.Fill(-1.0);
  // The model starts as a copy of the caller's, so marks from an earlier run have to be cleared.
  model.KnownCell.assign(static_cast<std::size_t>(nx) * ny, 0);
  model.CurrentRegularization = settings.RegularizationTerm;
  model.IterationNo = 0;
  model.RmsHistory.clear();
}

void EstimateTopLayer(Model& model, const RunGeometry& geometry, const Settings& settings,
                      Host& host) {
  FloatingPointGuard guard("the direct-wave velocity estimate");
  // Works on layer 0 only. The direct-wave values and KnownCell must be in place first, as the
  // interpolation takes both.
  AssignDirectWaveVelocities(model.Velocity, model.KnownCell, geometry, settings.MinArrivalTime);
  InterpolateLayerVelocities(model.Velocity, 0, InterpolationTolerance, model.KnownCell, host);
  guard.Check();
  host.ProcessEvents();
  CheckCancel(host);
  if (settings.SmoothVelocities) {
    host.SetStatusText("Smooothing direct wave...");
    host.ProcessEvents();
    SmoothLayerVelocities(model.Velocity, 0, settings.SmoothPasses);
    guard.Check();
  }
}

// Solves the system by the external script; rms is read later from
// "rms.csv", after the model update.
void SolveWithScript(const SparseSystem& system, Model& model, Host& host) {
  // Both input files must be written before the script starts, and the results can be read only
  // after it has ended. The lambda passes cancel requests on while it runs.
  WriteSystemMatrix(system);
  WriteDataVector(system);
  RunSolverScript(model.CurrentRegularization, [&host] { return host.CancelRequested(); });
  model.Solution = ReadSolution(system.UnknownCount);
  model.SolutionStd = ReadSolutionDeviations(system.UnknownCount);
}

// Gives negative thicknesses the same -1 that PrepareModel puts into Depth; -0.3 becomes -1, while
// 0 stays 0.
double ThicknessOrNone(double value) {
  return value < 0 ? -1.0 : value;
}

// Writes the solved thicknesses and slownesses into the model grids: the
// thicknesses under sources, then under receivers (so a receiver's value
// wins over a source's in a shared cell), then the cell velocities, where a
// non-positive slowness or a velocity outside [MinVelocity, MaxVelocity] is
// replaced by the prior with deviation RejectedVelocityStd.
void UpdateModel(Model& model, const RunGeometry& geometry, const Settings& settings,
                 const std::vector<int>& firstRecordOfReceiver) {
  // The solution holds source thicknesses, then receiver thicknesses, then cell slownesses, each
  // plane by plane. With 3 layers, 4 sources, 10 receivers and 6 cells, there are 2 planes:
  // indices 0 to 7 are sources, 8 to 27 receivers and 28 to 39 slownesses. This order must match
  // the columns that SystemBuilder writes.
  const int planes = geometry.LayerCount - 1;
  const int sources = geometry.SourceCount, receivers = geometry.ReceiverCount;
  const int cells = geometry.CellCount();
  const int thicknesses = planes * (sources + receivers);
  const auto& solution = model.Solution;
  const auto& deviation = model.SolutionStd;

  for (int j = 0; j < planes; ++j) {
    for (int s = 0; s < sources; ++s) {
      const int k = sources * j + s;
      const CellIndex cell = geometry.CellOf(geometry.SourceGrid[s]);
      model.Depth.At(j, cell.IX, cell.IY) = ThicknessOrNone(solution[k]);
      model.DepthStd.At(j, cell.IX, cell.IY) = deviation[k];
    }
  }
  for (int j = 0; j < planes; ++j) {
    for (int r = 0; r < receivers; ++r) {
      // In the example above, receiver 3 of plane 1 is 4 * 2 + 10 * 1 + 3 = 21.
      const int k = sources * planes + receivers * j + r;
      // ReceiverGrid has one entry per arrival, so the receiver number is first turned into a
      // record index.
      const CellIndex cell = geometry.CellOf(geometry.ReceiverGrid[firstRecordOfReceiver[r]]);
      model.Depth.At(j, cell.IX, cell.IY) = ThicknessOrNone(solution[k]);
      model.DepthStd.At(j, cell.IX, cell.IY) = deviation[k];
    }
  }
  for (int j = 0; j < planes; ++j) {
    for (int iy = 0; iy < geometry.GridNY; ++iy) {
      for (int ix = 0; ix < geometry.GridNX; ++ix) {
        // Again with 6 cells, now 3 wide: plane 1, iy 1, ix 2 is 28 + 6 + 3 + 2 = 39, the last
        // unknown.
        const int k = thicknesses + cells * j + geometry.GridNX * iy + ix;
        const double slowness = solution[k];
        // Testing the sign first avoids dividing by zero, which would set the flag that the guard
        // in Run turns into the end of the run.
        const double velocity = slowness > 0 ? 1.0 / slowness : 0.0;
        if (slowness > 0 && velocity >= settings.MinVelocity && velocity <= settings.MaxVelocity) {
          model.Velocity.At(j + 1, ix, iy) = velocity;
          model.VelocityStd.At(j + 1, ix, iy) = deviation[k];
        } else {
          model.Velocity.At(j + 1, ix, iy) = settings.VelocityPrior;
          model.VelocityStd.At(j + 1, ix, iy) = Settings::RejectedVelocityStd;
        }
      }
    }
  }
}

// Index of the first arrival record of every distinct receiver.
std::vector<int> FirstRecordOfReceivers(const RunGeometry& geometry) {
  // -1 means not seen yet. Callers index with the results unchecked, so every receiver number must
  // occur in some record.
  std::vector<int> first(geometry.ReceiverCount, -1);
  for (int i = 0; i < geometry.ArrivalCount; ++i) {
    const int r = static_cast<int>(geometry.TimeData[i].Receiver);
    if (first[r] < 0) first[r] = i;
  }
  return first;
}

void RecordGeometry(Model& model, const Survey& survey, const std::vector<int>& firstRecord) {
  model.Sources = survey.SourceXY;
  model.Receivers.clear();
  for (int record : firstRecord) model.Receivers.push_back(survey.ReceiverXY[record]);
  // One entry per arrival, in the order of TimeData. RecordFit relies on this, as it pairs entry i
  // with row i of the system.
  model.Fit.assign(survey.ArrivalCount, ArrivalFit{});
  for (int i = 0; i < survey.ArrivalCount; ++i) {
    const TTimeRecord& arrival = survey.TimeData[i];
    ArrivalFit& fit = model.Fit[i];
    fit.Source = static_cast<int>(arrival.Source);
    fit.Receiver = static_cast<int>(arrival.Receiver);
    fit.Layer = static_cast<int>(arrival.Layer);
    const TCoord& s = survey.SourceXY[fit.Source];
    const TCoord& r = survey.ReceiverXY[i];
    fit.Distance = PointDistance(s.X, s.Y, r.X, r.Y);
    fit.Observed = survey.RawTime[i];
  }
}

// Predicted times of the arrivals: the system's rows times the solution,
// back in file time units.
void RecordFit(Model& model, const SparseSystem& system, double gridSpacing) {
  // The system must still be the one this Solution was solved from; the next Build overwrites it.
  const std::vector<double> predicted = system.Multiply(model.Solution);
  for (int i = 0; i < system.ArrivalCount && i < static_cast<int>(model.Fit.size()); ++i) {
    const bool modelled = system.HasCoefficient(i);
    // A row without coefficients has a product of zero that is no prediction, so the flag tells it
    // from a real time.
    model.Fit[i].Modelled = modelled;
    model.Fit[i].Predicted = modelled ? gridSpacing * predicted[i] : 0.0;
  }
}

// The error_code overload reports failure without throwing, so a missing file is no error and the
// exception being handled in RunInversion is not replaced by another. The name is relative to the
// working directory.
void DeleteLeftoverExchangeFile() {
  std::error_code ignored;
  std::filesystem::remove("VectXX.csv", ignored);
}

void Run(const Survey& survey, const Settings& settings, Host& host, Model& model,
         std::ostream& out, const RunOptions& options) {
  if (survey.Empty()) throw InputOutputError("No survey is loaded");
  if (survey.LayerCount < 1)
    throw InputOutputError("The survey has no layer: every layer number is below 1");

  // Read once for the whole run, so edits to the table made while events are processed do not
  // reach later iterations.
  const std::vector<KnownVelocityRow> knownRows = host.KnownVelocityRows();
  const RunGeometry geometry = BuildRunGeometry(survey, settings.GridSpacing);

  // The run builds its model aside; the caller's model changes only when an
  // iteration is complete, so an error or a cancel leaves the last complete
  // model in place.
  Model work = model;
  // From here on only work changes; a throw before the first assignment to model leaves the
  // caller's model as it was.
  PrepareModel(work, geometry, settings, static_cast<int>(knownRows.size()));
  const int iterations = IterationsOfRun(survey, settings);
  // Must precede the loop, because the first Build already takes work.Velocity.
  EstimateTopLayer(work, geometry, settings, host);
  // The direct-wave stage counts as one step, so 5 iterations make a total of 6.
  host.Progress(1, iterations + 1);

  const std::vector<int> firstRecord = FirstRecordOfReceivers(geometry);
  RecordGeometry(work, survey, firstRecord);
  const SystemBuilder builder(geometry, settings, knownRows, host);
  const int unknowns = builder.UnknownCount();
  work.Solution.resize(unknowns);
  work.SolutionStd.resize(unknowns);

  SparseSystem system;
  while (work.IterationNo < iterations) {
    CheckCancel(host);
    {
      FloatingPointGuard guard("the linear system");
      builder.Build(work.Velocity, system);
      guard.Check();
    }
    // With nothing to solve (direct waves only) the built-in step just gives
    // the misfit of d; the script is not called.
    const bool script = settings.UseOctaveScript && unknowns > 0;
    double rms = 0.0;
    if (script) {
      SolveWithScript(system, work, host);
      CheckFinite(work.Solution, "VectX.csv");
      CheckFinite(work.SolutionStd, "VectX_std.csv");
    } else {
      const SolverStepResult step =
          SolveBayesianStep(system, settings, work.IterationNo, work.Solution, work.SolutionStd);
      rms = step.Rms;
      work.SolverRoute = step.Route;
    }
    {
      FloatingPointGuard guard("the model update");
      // With a single layer there are no unknowns, and the fit entries keep the defaults set by
      // RecordGeometry.
      if (unknowns > 0) RecordFit(work, system, settings.GridSpacing);
      UpdateModel(work, geometry, settings, firstRecord);
      guard.Check();
    }
    // The built-in solver above was given the number counted from 0; the report, the file name and
    // the regularization below use it counted from 1.
    ++work.IterationNo;
    if (script) rms = ReadSingleValue(kMisfitFile);
    // The system is scaled by the grid spacing, so the misfit is multiplied back just like the
    // predicted times.
    const double misfit = settings.GridSpacing * rms;
    if (!std::isfinite(misfit)) throw ArithmeticError("The misfit is not a finite number");

    const std::string report =
        "Iteration " + std::to_string(work.IterationNo) + ", RMS: " + FormatReal(misfit);
    host.Progress(1 + work.IterationNo, iterations + 1);
    host.SetStatusText(report);
    out << report << '\n' << std::flush;
    work.RmsHistory.push_back(misfit);
    // The divisor grows with each iteration: a starting value of 12 becomes 6, then 2, then 0.5.
    // The script receives this value, whereas SolveBayesianStep is passed the settings and the
    // iteration number instead.
    work.CurrentRegularization /= (work.IterationNo + 1);
    host.ProcessEvents();
    // Saving comes before the assignment to model, so if the table cannot be written the caller
    // keeps the previous iteration's model. The callback comes last and sees both the file and the
    // new model.
    SaveResults(IterationFileName(survey, options, work.IterationNo), work);
    model = work;
    host.IterationCompleted(model);
  }
}

}  // namespace

// A survey with fewer than two layers has no unknowns below the top layer, so repeating would
// change nothing and one pass is enough. An IterationCount of 0 or less also gives one pass.
int IterationsOfRun(const Survey& survey, const Settings& settings) {
  return survey.LayerCount < 2 ? 1 : std::max(settings.IterationCount, 1);
}

void RunInversion(const Survey& survey, const Settings& settings, Host& host, Model& model,
                  std::ostream& out, const RunOptions& options) {
  // The exchange file is removed on failure as well as on success, and the bare throw passes the
  // original exception on with its type intact.
  try {
    Run(survey, settings, host, model, out, options);
  } catch (...) {
    DeleteLeftoverExchangeFile();
    throw;
  }
  DeleteLeftoverExchangeFile();
}

}  // namespace stratovel
