#pragma once
// Run settings with their start-up defaults. Only the configuration dialog
// (or the batch tool's --set and --timeout) changes them. Names, ranges,
// units, the dialog's controls and help texts: setting_table.h.

#include <stdexcept>
#include <string>
#include <vector>

namespace stratovel {

// Which equations tie the refracted arrivals of three or more layers to the
// unknowns (two-layer surveys get the same system from both).
enum class LayerEquationKind {
  // An arrival along layer L has path terms in the slowness of every layer
  // 2..L and the delay of layer j uses the velocity of layer j + 1.
  AsInEarlierVersions,
  // Head-wave delay-time equations: the path only in the refractor's
  // slowness, every delay with the refractor's velocity, and the deeper
  // layers start from their apparent velocities.
  Physical,
};

// How the top layer's velocity of a cell is taken from the direct waves
// whose source-receiver midpoint falls into it:
//  - LastEstimate: distance / time of the last such record in file order;
//  - AllEstimates: total distance / total time of all of them, which does not
//    depend on the order of the records.
enum class DirectWaveVelocityMode { LastEstimate, AllEstimates };

// Which factorisation the built-in solver uses: Auto takes the cheapest exact
// route that applies; the others force one (for tests and benchmarks), with
// the general eigen route still taking over where the forced one cannot give
// the exact result.
enum class SolverRouteChoice { Auto, CholeskyP, WoodburyN, SparseP, Eigen };

// Which misfit decides the best iteration of a run (--keep best, File >
// "Save best iteration..."), engine/physics/model_misfit.h:
//  - TabulatedModel: the times forward-modelled from the model as its table
//    holds it, over all picks;
//  - RefractedPicks: the solved system over the refracted picks;
//  - PrintedRms: the "Iteration N, RMS: X" figure.
enum class BestIterationMeasure { TabulatedModel, RefractedPicks, PrintedRms };

struct Settings {
  bool SmoothVelocities = false;
  int SmoothPasses = 1;
  double GridSpacing = 1.0;  // file units per grid cell
  int IterationCount = 6;
  bool UseOctaveScript = false;
  double RegularizationTerm = 0.0;
  double VelocityPrior = 2.0;
  double VelocityUncertainty = 0.1;
  double MinVelocity = 0.5;
  double MaxVelocity = 6.0;
  double DepthPrior = 2.0;
  double DepthUncertainty = 1.0;
  double SvdTolerance = 0.001;
  double NumericZero = 1e-9;
  double MinArrivalTime = 0.001;
  LayerEquationKind LayerEquations = LayerEquationKind::AsInEarlierVersions;
  // From the second iteration on, a cell's previous slowness with a small
  // relative deviation is its a-priori value. Off, every iteration starts
  // from the same priors: slower to converge, but the velocities cannot
  // drift from iteration to iteration on lines the data leave ambiguous.
  bool ReusePreviousSlowness = true;
  DirectWaveVelocityMode DirectWaveVelocity = DirectWaveVelocityMode::LastEstimate;
  // From the second iteration on, halve a step (the change of the solved
  // unknowns from the previous iteration's) while it makes the tabulated
  // model's forward-modelled misfit grow, at most MaxStepHalvings times.
  // Off: every step is taken whole.
  bool DampedStep = false;
  // End the run after an iteration in which both the thicknesses and the
  // slownesses changed by less than this share of their size (root mean
  // square change over root mean square value); 0: run every iteration.
  double ModelChangeTolerance = 0.0;
  BestIterationMeasure BestIterationBy = BestIterationMeasure::TabulatedModel;
  // Coordinate reference system of the survey's x and y, as the user gave
  // it (an EPSG code such as "EPSG:32633" or a WKT text); empty: none.
  // Written into exported GIS files.
  std::string CoordinateSystem;
  // A value whose posterior deviation is above this share of its a-priori
  // deviation is flagged as repeating the prior (value_flags.h).
  double PriorOnlyDeviationRatio = 0.9;
  // The result tables get a flag column per value after their usual columns.
  bool TableFlagColumns = false;
  SolverRouteChoice SolverRoute = SolverRouteChoice::Auto;
  double ScriptTimeoutSeconds = 0.0;  // limit of each solver script call; 0 = none
  // A source whose nearest receiver lies within this distance (file units)
  // shares that receiver's thickness unknowns; 0: every source has its own.
  double StationTieDistance = 0.0;
  // The deviation of a known depth whose row gives none (file units).
  double KnownDepthUncertainty = 0.5;
  // Each pick's own uncertainty (Survey::TimeDeviation, where the file
  // gives one) is its equation's data deviation in place of
  // TimeUncertainty.
  bool UsePickUncertainties = false;

  // Automatic first-break picking of shot records (records/first_break_picker.h).
  double PickHighPassHz = 10.0;       // corner of the high-pass filter; 0 = none
  double PickWindowMs = 5.0;          // energy window after a sample
  double PickTrendToleranceMs = 5.0;  // picks farther off their neighbours' trend are re-picked
  double PickRepickWindowMs = 4.0;    // a re-pick looks this far either side of the trend
  double PickMinSignalToNoise = 1.5;  // rms after the pick over rms before it, at least
  double PickSearchEndMs = 0.0;       // picks are sought up to this time; 0 = whole trace
  double PickAlignMaxShiftMs =
      4.0;  // onsets lined up with their neighbours' by up to this; 0 = off

  // Fixed: no control edits them.
  static constexpr double TimeUncertainty = 0.1;
  static constexpr double RejectedVelocityStd = 100.0;
  static constexpr double MaxRelativeStd = 0.3;
  static constexpr int MaxStepHalvings = 5;
};

// A setting whose value a run cannot use. Names() lists the settings at
// fault (two for an inconsistent pair such as MinVelocity > MaxVelocity);
// what() names them and the allowed values.
class SettingError : public std::runtime_error {
 public:
  SettingError(std::vector<std::string> names, const std::string& message)
      : std::runtime_error(message), names_(std::move(names)) {}
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

// Throws SettingError for the first number outside its setting's range
// (setting_table.h; a real must also be finite), in the table's order, with
// the message "<Name> must be at least 1, not 0" or "<Name> must lie in
// 0.01..10000, not 0.001"; then for MinVelocity > MaxVelocity.
void ValidateSettings(const Settings& settings);

// Sets the named setting (a name of the setting table, as in
// ValidateSettings' messages) of `to` to its value in `from`; false for an
// unknown name.
bool CopySetting(const Settings& from, Settings& to, const std::string& name);

// The value a single-precision decimal spin box holds for v:
// SinglePrecision(0.1) == 0.10000000149011612.
double SinglePrecision(double v);

// "last estimate" / "all estimates", the names the window shows; and the
// mode for such a name (also the short forms "last" and "all"), false when
// the text is none of them.
const char* DirectWaveVelocityName(DirectWaveVelocityMode mode);
bool DirectWaveVelocityFromName(const std::string& name, DirectWaveVelocityMode& mode);

}  // namespace stratovel
