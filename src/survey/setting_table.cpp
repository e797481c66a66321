/*
 * Describes settings in one constant table: how each is read and written as a double, which values
 * it takes, its unit, its control and its help text. Templates over a pointer to a member of
 * Settings generate the accessors and the kind, so a row follows its member's type. Callers get
 * rows from SettingTable or FindSetting, and the row's own methods derive checks and messages from
 * its kind, range and choices. Set stores without checking, so a value from outside has to pass
 * Accepts first.
 */
#include "survey/setting_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "common/format_real.h"

namespace stratovel {

namespace {

// Stands for a missing bound on either side. HasMinimum and HasMaximum recognise it, and a
// comparison with it lets every finite value through, so the checks need no separate case for open
// ranges.
constexpr double kNoBound = std::numeric_limits<double>::infinity();

// Every type of member is read as a double, so that the table can hold one kind of function
// pointer. An enum goes through int because a scoped enum does not convert to a floating type
// implicitly, and the result equals the Value of its choice in the lists below.
template <auto Member>
double GetMember(const Settings& settings) {
  // A copy by value, so decltype(value) is the member's type without a reference and the enum test
  // below works on it directly.
  const auto value = settings.*Member;
  if constexpr (std::is_enum_v<decltype(value)>)
    return static_cast<double>(static_cast<int>(value));
  else
    return static_cast<double>(value);
}

// The reverse of GetMember. The casts do not check anything: a fraction given to a whole-number
// member is cut off (2.9 is stored as 2), and a value outside the range of int has no defined
// result. Accepts refuses both beforehand.
template <auto Member>
void SetMember(Settings& settings, double value) {
  using T = std::remove_reference_t<decltype(settings.*Member)>;
  // The reference has to be stripped in T first: the member expression is an lvalue, so its
  // decltype is a reference, and neither the comparison with bool nor the enum test would match
  // one.
  if constexpr (std::is_same_v<T, bool>)
    settings.*Member = value != 0;
  else if constexpr (std::is_enum_v<T>)
    settings.*Member = static_cast<T>(static_cast<int>(value));
  else
    settings.*Member = static_cast<T>(value);
}

// Chosen at compile time from the member's type, so changing a member from double to int in
// Settings changes how Accepts, RangeText and ValueText treat it without an edit of its row. The
// rules are exact matches: a type other than bool, int or an enum, such as float or double, counts
// as Real.
template <auto Member>
constexpr SettingKind KindOf() {
  using T = std::remove_cvref_t<decltype(std::declval<Settings>().*Member)>;
  if constexpr (std::is_same_v<T, bool>)
    return SettingKind::Flag;
  else if constexpr (std::is_same_v<T, int>)
    return SettingKind::Whole;
  else if constexpr (std::is_enum_v<T>)
    return SettingKind::Choice;
  else
    return SettingKind::Real;
}

// The setting's name is its member's name.
#define STRATOVEL_SETTING(member)                                                             \
  .Name = #member, .Kind = KindOf<&Settings::member>(), .Get = &GetMember<&Settings::member>, \
  .Set = &SetMember<&Settings::member>

// For flags and choices. Accepts decides those by 0 or 1 and by the list of choices and returns
// before it looks at the range, so these bounds restrict nothing.
constexpr SettingRange kAnyValue{-kNoBound, true, kNoBound, true};

// The open upper end does not admit infinity: Accepts tests for a finite value on its own.
constexpr SettingRange AtLeast(double minimum) {
  return {minimum, true, kNoBound, true};
}

// The bound itself is refused, as for a velocity that must not be 0. An excluded bound is compared
// exactly, without the single-precision leeway that AboveMinimum gives an included one.
constexpr SettingRange GreaterThan(double minimum) {
  return {minimum, false, kNoBound, true};
}

// Both ends belong to the range, which is what IsInterval needs to write it as "minimum..maximum".
// ControlHolds also uses it to turn a spin box's limits into a range, so that they are compared by
// the same rules.
constexpr SettingRange Between(double minimum, double maximum) {
  return {minimum, true, maximum, true};
}

// The number of each choice is its enumerator cast to int, the same conversion GetMember makes, so
// ChoiceOf finds the current value by plain equality. These choices have an alias as well as a
// short name: FindChoice takes "last" and "last estimate" for the same one, while ValueText writes
// "last".
constexpr SettingChoice kDirectWaveChoices[] = {
    {static_cast<int>(DirectWaveVelocityMode::LastEstimate), "last", "last estimate",
     "last estimate", "distance / time of the last such record in the file"},
    {static_cast<int>(DirectWaveVelocityMode::AllEstimates), "all", "all estimates",
     "all estimates",
     "total distance / total time of all of them, which does not depend on the order of the "
     "records"},
};

// The null pointers mean that a choice has no alias, and FindChoice skips the second comparison
// for it. Only "earlier" and "physical" are therefore understood as names here, not the longer
// wording that follows them.
constexpr SettingChoice kLayerEquationChoices[] = {
    {static_cast<int>(LayerEquationKind::AsInEarlierVersions), "earlier", nullptr,
     "as in earlier versions", "the equations of earlier versions"},
    {static_cast<int>(LayerEquationKind::Physical), "physical", nullptr, "physical",
     "head-wave delay times: each arrival's path in its refractor's slowness only, every delay "
     "with the refractor's velocity, one shot-on-receiver equation per layer; deeper layers "
     "start from their apparent velocities"},
};

// Names are matched letter by letter, including case: "cholesky-P" is found and "cholesky-p" is
// not. The setting that uses this list has no control in a dialog, so the name is how a user
// refers to a route.
constexpr SettingChoice kSolverRouteChoices[] = {
    {static_cast<int>(SolverRouteChoice::Auto), "auto", nullptr, "auto",
     "the cheapest exact one that fits in the memory available"},
    {static_cast<int>(SolverRouteChoice::CholeskyP), "cholesky-P", nullptr, "cholesky-P",
     "P x P normal matrix"},
    {static_cast<int>(SolverRouteChoice::WoodburyN), "woodbury-N", nullptr, "woodbury-N",
     "N x N data-space matrix"},
    {static_cast<int>(SolverRouteChoice::SparseP), "sparse-P", nullptr, "sparse-P",
     "sparse Cholesky of the normal matrix, for surveys recorded within a limited offset"},
    {static_cast<int>(SolverRouteChoice::Eigen), "eigen", nullptr, "eigen",
     "general truncated pseudoinverse, which also takes over where a forced route cannot be "
     "exact"},
};

// A name has to stay distinct within its list, because FindChoice returns the first match.
// "printed" is the accepted word here; "printed RMS" is display text and is not found, as the
// alias is null.
constexpr SettingChoice kBestIterationChoices[] = {
    {static_cast<int>(BestIterationMeasure::TabulatedModel), "tabulated", nullptr,
     "tabulated model",
     "the RMS of the times forward-modelled from the model as its table holds it, over all "
     "picks"},
    {static_cast<int>(BestIterationMeasure::RefractedPicks), "refracted", nullptr,
     "refracted picks", "the RMS of the solved system over the refracted picks"},
    {static_cast<int>(BestIterationMeasure::PrintedRms), "printed", nullptr, "printed RMS",
     "the printed \"Iteration N, RMS: X\" (all equations; earlier versions' choice)"},
};

// Ends without a line break because ToolTip adds one before it appends the explanation of the
// unit.
constexpr const char* kVelocityEstimateTip =
    "The estimate of velocities (a guess). \n"
    "Units depends on the units of the input file you've enterd.\n"
    "If the input file's units are meters an miliseconds then this\n"
    "estimate is supposed to be in kilometers per second (km/s).";
constexpr const char* kDepthEstimateTip =
    "The estimate of depths (a guess). \n"
    "Units depends on the units of the input file you've enterd.\n"
    "If the input file's units are meters an miliseconds then this\n"
    "estimate is supposed to be in meters.";

// One row per setting. The initialisers are designated, so their order within a row must follow
// the members of SettingDescription, and a new row needs a name not used before, since FindSetting
// stops at the first match. Range is the rule for a value from any source, while the first two
// numbers of a spin box's Editor limit only what the control can show. The two may differ:
// VelocityPrior accepts any finite value above 0, but its spin box runs from 0 to 10.
constexpr SettingDescription kTable[] = {
    // Page "Configure Options".
    {STRATOVEL_SETTING(SmoothVelocities), .Range = kAnyValue, .Choices = {},
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::CheckBox, "cbSmoothVel",
                "Smooth Velocities",
                "Smoothes velocities of direct wave (velocities in the uppermost layer) by "
                "running average.\n"
                "Width of the averaging window is 3 samples."},
     .Help = "smooth the top layer's velocities (running average over 3 cells) before the "
             "iterations"},
    {STRATOVEL_SETTING(SmoothPasses), .Range = AtLeast(0), .Choices = {}, .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::SpinBox, "seNrOfPass",
                "Number of passes",
                "The number of passes which will be used\n"
                "to smooth velocities in the uppermost layer.",
                0, 10000, 1, 0},
     .Help = "number of smoothing passes"},
    {STRATOVEL_SETTING(GridSpacing), .Range = Between(0.01, 10000), .Choices = {},
     .Unit = SettingUnit::Distance,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::SpinBox, "seScale", "Grid Spacing:",
                "Width of the grid cells used to compute \n"
                "depths and velocities.",
                0.01, 10000, 1, 2},
     .Help = "width of the square grid cells"},
    {STRATOVEL_SETTING(IterationCount), .Range = Between(0, 100), .Choices = {},
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::SpinBox, "seNrOfIt",
                "Number of iterations:", nullptr, 0, 100, 1, 0},
     .Help = "linearised iterations per run (0 performs one, as 1 does)"},
    {STRATOVEL_SETTING(UseOctaveScript), .Range = kAnyValue, .Choices = {},
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::CheckBox, "cbUseOctaveScript",
                "Use Octave Script", nullptr, 0, 0, 0, 0, /*RuleAbove=*/true},
     .Help = "solve each iteration through the script ./ComputeSVD.m (GNU Octave) instead of "
             "the built-in solver (also --solver)"},
    {STRATOVEL_SETTING(DirectWaveVelocity), .Range = kAnyValue, .Choices = kDirectWaveChoices,
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::ComboBox, "cbDirectWaveVel",
                "Direct-wave velocity per cell:",
                "The velocity of the uppermost layer in a cell, from the direct waves\n"
                "whose shot-receiver midpoint falls into it:\n"
                "last estimate: distance / time of the last such record in the file;\n"
                "all estimates: total distance / total time of all of them,\n"
                "which does not depend on the order of the records."},
     .Help = "the top layer's velocity of a cell, from the direct waves whose shot-receiver "
             "midpoint falls into it:"},
    {STRATOVEL_SETTING(LayerEquations), .Range = kAnyValue, .Choices = kLayerEquationChoices,
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::ComboBox, "cbLayerEquations",
                "Layer equations:",
                "How arrivals of three or more layers enter the equations:\n"
                "as in earlier versions: the results of earlier versions;\n"
                "physical: head-wave delay times (each arrival's path in its\n"
                "refractor only, every delay with the refractor's velocity),\n"
                "deeper layers started from their apparent velocities."},
     .Help = "how arrivals of surveys of three or more layers enter the equations:"},
    {STRATOVEL_SETTING(ScriptTimeoutSeconds), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::Seconds,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::SpinBox, "seScriptTimeout",
                "Script time limit [s]:",
                "The longest time, in seconds, one call of the Octave script may take;\n"
                "a script still running then is stopped and the run ends.\n"
                "0: no limit.",
                0, 1e6, 10, 0},
     .Help = "stop the solver script when one call takes longer; 0: no limit (also --timeout)"},
    {STRATOVEL_SETTING(ReusePreviousSlowness), .Range = kAnyValue, .Choices = {},
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::CheckBox, "cbReusePrevious",
                "Reuse well-determined slownesses as priors",
                "From the second iteration on, a cell's previous slowness whose\n"
                "deviation is small is its a-priori value. Untick it when the\n"
                "depths drift from iteration to iteration: every iteration then\n"
                "starts from the same a-priori values."},
     .Help = "from the second iteration on, a cell's previous well-determined slowness is its "
             "a-priori value; false starts every iteration from the same a-priori slownesses "
             "(steadier on lines whose depths drift from iteration to iteration)"},
    {STRATOVEL_SETTING(DampedStep), .Range = kAnyValue, .Choices = {}, .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::CheckBox, "cbDampedStep",
                "Halve a step that worsens the tabulated model's misfit",
                "From the second iteration on, a step that makes the misfit of the\n"
                "tabulated model (its forward-modelled times) grow is halved,\n"
                "up to five times. Tick it when the iterations alternate."},
     .Help = "from the second iteration on, halve a step (up to 5 times) while it makes the "
             "tabulated model's forward-modelled misfit grow; steadies iterations that "
             "alternate"},
    {STRATOVEL_SETTING(ModelChangeTolerance), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::Share,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::SpinBox, "seChangeTol",
                "Stop at a model change below:",
                "The run ends after an iteration in which the thicknesses and the\n"
                "slownesses both changed by less than this share of their size\n"
                "(RMS change over RMS value; 0.01 = 1 %). 0: run every iteration.",
                0, 1, 0.001, 4},
     .Help = "end the run after an iteration in which the thicknesses and the slownesses both "
             "changed by less than this share of their size (RMS change over RMS value, 0.01 "
             "= 1 %); 0: run every iteration"},
    {STRATOVEL_SETTING(BestIterationBy), .Range = kAnyValue, .Choices = kBestIterationChoices,
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::ComboBox, "cbBestIterationBy",
                "Best iteration by:",
                "Which misfit chooses the best iteration (Save best iteration, --keep best):\n"
                "tabulated model: the times forward-modelled from the table's values;\n"
                "refracted picks: the solved system over the refracted picks;\n"
                "printed RMS: the Iteration N, RMS figure."},
     .Help = "which misfit chooses the iteration that --keep best writes:"},
    {STRATOVEL_SETTING(TableFlagColumns), .Range = kAnyValue, .Choices = {},
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::CheckBox, "cbTableFlagColumns",
                "Flag columns in the result tables",
                "Adds a column flag_v<k> and flag_d<k> after the usual columns of\n"
                "every result table and the station table: 0 data, 1 prior only,\n"
                "2 outside the velocity bounds, 3 not faster than the layer above,\n"
                "4 no coverage, -1 no value. Readers of the usual columns need it off."},
     .Help = "write a flag column per value after the usual columns of the result tables and "
             "the station table (0 data, 1 prior only, 2 outside the velocity bounds, 3 not "
             "faster than the layer above, 4 no coverage, -1 no value)"},
    {STRATOVEL_SETTING(RegularizationTerm), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::ConfigureOptions, SettingControl::HiddenTextField, "eRegClen",
                "Regularizacni clen:", nullptr},
     .Help = "regularisation value handed to the solver script"},

    // Page "Inversion Options".
    {STRATOVEL_SETTING(VelocityPrior), .Range = GreaterThan(0), .Choices = {},
     .Unit = SettingUnit::Velocity,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "seVelPrior",
                "Velocity estimate (a priori information):", kVelocityEstimateTip, 0, 10, 1, 2},
     .Help = "a-priori velocity; also the velocity of a cell whose solved velocity is rejected"},
    {STRATOVEL_SETTING(VelocityUncertainty), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::Slowness,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "seVelUncert",
                "Uncertainity of the velocity estimate:",
                "Use the same units as in the Velocity estimate field.", 0, 10, 0.1, 2},
     .Help = "standard deviation of the a-priori velocity"},
    {STRATOVEL_SETTING(MinVelocity), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::Velocity,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "seMinVel",
                "Minimal velocity allowed in model:",
                "Velocities smaller than this one will be ignored during the inversion.\n"
                "The units are the same as in the velocity estimate field.",
                0, 10, 0.1, 2},
     .Help = "smaller solved velocities are rejected; at most MaxVelocity"},
    {STRATOVEL_SETTING(MaxVelocity), .Range = GreaterThan(0), .Choices = {},
     .Unit = SettingUnit::Velocity,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "seMaxVel",
                "Maximum velocity allowed in model:",
                "Velocities larger than this one will be ignored during the inversion.\n"
                "The units are the same as in the velocity estimate field.",
                0, 10, 0.1, 2},
     .Help = "larger solved velocities are rejected"},
    {STRATOVEL_SETTING(DepthPrior), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::GridCells,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "seDepthPrior",
                "Depth estimate (a priori information):", kDepthEstimateTip, 0, 100000, 1, 2},
     .Help = "a-priori thickness of a layer"},
    {STRATOVEL_SETTING(DepthUncertainty), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::GridCells,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "seDepthUncert",
                "Uncertainity of the depth estimate:",
                "Use the same units as in the Depth estimate field.", 0, 1000000, 1, 2},
     .Help = "standard deviation of the a-priori thickness"},
    {STRATOVEL_SETTING(StationTieDistance), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::Distance,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "seStationTie",
                "Station tie distance:",
                "A shot whose nearest receiver lies within this distance\n"
                "has the same layer thicknesses as that receiver (one value\n"
                "for both). Set it a little above the distance at which shots\n"
                "stand from their receivers. 0: every shot has its own.",
                0, 100000, 0.1, 2},
     .Help = "a shot whose nearest receiver lies within this distance shares that "
             "receiver's thicknesses (equal distances: the lower receiver number); 0: none"},
    {STRATOVEL_SETTING(KnownDepthUncertainty), .Range = GreaterThan(0), .Choices = {},
     .Unit = SettingUnit::Distance,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "seKnownDepthUncert",
                "Uncertainity of a known depth:",
                "The standard deviation of a known depth (Known Depths page,\n"
                "--known-depths) whose row gives none.",
                0.001, 100000, 0.1, 3},
     .Help = "standard deviation of a known depth whose row gives none"},
    {STRATOVEL_SETTING(UsePickUncertainties), .Range = kAnyValue, .Choices = {},
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::InversionOptions, SettingControl::CheckBox, "cbPickUncertainties",
                "Weigh picks by their uncertainties",
                "Where the picks carry uncertainties (the err column of a .sgt\n"
                "file), each pick's own uncertainty is the standard deviation of\n"
                "its time in place of the common one: better picks weigh more."},
     .Help = "each pick's own uncertainty (a .sgt file's err column) is the deviation of its "
             "time in place of the common one"},
    {STRATOVEL_SETTING(PriorOnlyDeviationRatio), .Range = GreaterThan(0), .Choices = {},
     .Unit = SettingUnit::Share,
     .Editor = {SettingPage::InversionOptions, SettingControl::SpinBox, "sePriorOnlyRatio",
                "Prior-only deviation share:",
                "A velocity or thickness whose standard deviation after the run\n"
                "is above this share of the a-priori deviation is flagged as\n"
                "repeating the prior: the data hardly determine it.\n"
                "1 or more: never flagged for its deviation.",
                0.01, 10, 0.05, 2},
     .Help = "a value whose posterior deviation is above this share of its a-priori "
             "deviation is flagged as repeating the prior (maps, exports, flag columns); 1 or "
             "more flags none for its deviation"},
    {STRATOVEL_SETTING(SvdTolerance), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::SystemValue,
     .Editor = {SettingPage::InversionOptions, SettingControl::TextField, "eTol",
                "The smallest singular value allowed in SVD:", nullptr},
     .Help = "singular values below it are discarded"},
    {STRATOVEL_SETTING(NumericZero), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::SystemValue,
     .Editor = {SettingPage::InversionOptions, SettingControl::TextField, "eNumZero",
                "The smallest value allowed in SVD:", nullptr},
     .Help = "values below it count as zero"},
    {STRATOVEL_SETTING(MinArrivalTime), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::ScaledTime,
     .Editor = {SettingPage::InversionOptions, SettingControl::TextField, "eMinTime",
                "The smallest arrival time:",
                "The smallest arrival time which will be considered to be valid.\n"
                "The arrival times smaller than this one will be ignored."},
     .Help = "direct waves with a smaller time are left out of the top layer's estimate"},

    // No control: --set only.
    {STRATOVEL_SETTING(SolverRoute), .Range = kAnyValue, .Choices = kSolverRouteChoices,
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::None, SettingControl::None, nullptr, nullptr, nullptr},
     .Help = "forces the built-in solver's factorisation:"},

    // First-break picking of shot records: the Gathers page's picker dialog.
    {STRATOVEL_SETTING(PickHighPassHz), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::Hertz,
     .Editor = {SettingPage::Picking, SettingControl::SpinBox, "sePickHighPass",
                "High-pass corner (0 = none):",
                "Corner of the causal high-pass filter applied before picking:\n"
                "it removes drift and wind without moving an onset.",
                0, 1000, 1, 1},
     .Help = "picking: corner of the causal high-pass filter applied before picking; 0 = none"},
    {STRATOVEL_SETTING(PickWindowMs), .Range = GreaterThan(0), .Choices = {},
     .Unit = SettingUnit::Milliseconds,
     .Editor = {SettingPage::Picking, SettingControl::SpinBox, "sePickWindow", "Energy window:",
                "Signal energy in this window after a sample is set against\n"
                "that of four such windows before it: a period or two of the onset.",
                0.1, 1000, 0.5, 2},
     .Help = "picking: window of signal energy after a sample, set against four such windows "
             "before it"},
    {STRATOVEL_SETTING(PickTrendToleranceMs), .Range = GreaterThan(0), .Choices = {},
     .Unit = SettingUnit::Milliseconds,
     .Editor = {SettingPage::Picking, SettingControl::SpinBox, "sePickTrendTolerance",
                "Trend tolerance:",
                "A pick farther than this from the trend of its neighbours\n"
                "is picked again around the trend.",
                0.1, 1000, 0.5, 2},
     .Help = "picking: a pick farther from the trend of its neighbours is picked again"},
    {STRATOVEL_SETTING(PickRepickWindowMs), .Range = GreaterThan(0), .Choices = {},
     .Unit = SettingUnit::Milliseconds,
     .Editor = {SettingPage::Picking, SettingControl::SpinBox, "sePickRepickWindow",
                "Re-pick window:",
                "A trace is picked again within this time either side of its\n"
                "neighbours' trend.",
                0.1, 1000, 0.5, 2},
     .Help = "picking: a trace is picked again within this time of its neighbours' trend"},
    {STRATOVEL_SETTING(PickMinSignalToNoise), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::None,
     .Editor = {SettingPage::Picking, SettingControl::SpinBox, "sePickMinSignalToNoise",
                "Least signal to noise:",
                "No pick where the rms after the onset is not this many times\n"
                "the rms before it.",
                0, 100, 0.1, 2},
     .Help = "picking: no pick where the rms after the onset is not this many times that before"},
    {STRATOVEL_SETTING(PickSearchEndMs), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::Milliseconds,
     .Editor = {SettingPage::Picking, SettingControl::SpinBox, "sePickSearchEnd",
                "Search up to (0 = whole trace):",
                "First breaks are sought up to this time after the shot.", 0, 100000, 10, 1},
     .Help = "picking: first breaks are sought up to this time; 0 = the whole trace"},
    {STRATOVEL_SETTING(PickAlignMaxShiftMs), .Range = AtLeast(0), .Choices = {},
     .Unit = SettingUnit::Milliseconds,
     .Editor = {SettingPage::Picking, SettingControl::SpinBox, "sePickAlignMaxShift",
                "Alignment shift at most (0 = off):",
                "Each onset is lined up with its neighbours' by cross-correlation,\n"
                "moving by at most this.",
                0, 1000, 0.5, 2},
     .Help = "picking: each onset is lined up with its neighbours' (cross-correlation) by at "
             "most this; 0 = off"},
};

#undef STRATOVEL_SETTING

// Any bound above negative infinity counts as real, including 0 and negative ones, so a minimum of
// 0 still appears in the messages.
bool HasMinimum(const SettingRange& range) {
  return range.Minimum > -kNoBound;
}

// The mirror of HasMinimum. The two are asked separately because a range may be open at one end
// only, as those from AtLeast and GreaterThan are.
bool HasMaximum(const SettingRange& range) {
  return range.Maximum < kNoBound;
}

// Both bounds, both included: written "minimum..maximum".
bool IsInterval(const SettingRange& range) {
  // An excluded bound rules the short form out, since "0..5" would suggest that 0 is allowed. Such
  // a range is written in words by RangeText instead.
  return HasMinimum(range) && HasMaximum(range) && range.MinimumIncluded && range.MaximumIncluded;
}

// An included minimum gets some leeway so that a value that went through single precision still
// passes at the bound. The float nearest to 0.01 is about 0.0099999998, a little below the double
// 0.01; comparing with the double alone would refuse a grid spacing of 0.01 that had been held as
// a float. NaN fails either comparison and is therefore refused.
bool AboveMinimum(const SettingRange& range, double value) {
  if (!range.MinimumIncluded) return value > range.Minimum;
  // The smaller of the two forms is taken because rounding may go either way. Where the
  // single-precision form is the larger one, the exact bound must still be accepted.
  return value >= std::min(range.Minimum, SinglePrecision(range.Minimum));
}

// Works as AboveMinimum does, with the larger of the two forms as the limit. For bounds such as
// 100 or 10000, which a float holds exactly, both forms are equal and the leeway vanishes.
bool BelowMaximum(const SettingRange& range, double value) {
  if (!range.MaximumIncluded) return value < range.Maximum;
  return value <= std::max(range.Maximum, SinglePrecision(range.Maximum));
}

}  // namespace

// The result is a string literal and never null, so it can be printed or joined without a test,
// and nobody has to free it. None gives an empty text, whereas SystemValue says "no unit" in
// words. The switch has no default label, which lets a compiler warn when an enumerator is added
// without a case.
const char* UnitSymbol(SettingUnit unit) {
  switch (unit) {
    case SettingUnit::None:
      return "";
    case SettingUnit::Share:
      return "share";
    case SettingUnit::Seconds:
      return "s";
    case SettingUnit::Milliseconds:
      return "ms";
    case SettingUnit::Hertz:
      return "Hz";
    case SettingUnit::Distance:
      return "distance unit";
    case SettingUnit::GridCells:
      return "grid cells";
    case SettingUnit::Velocity:
      return "distance unit per time unit";
    case SettingUnit::Slowness:
      return "time unit per distance unit";
    // The divisor is part of the unit: a time is divided by the grid spacing before it is compared
    // with such a setting, so the same number means another time when the spacing changes.
    case SettingUnit::ScaledTime:
      return "time unit / GridSpacing";
    case SettingUnit::SystemValue:
      return "no unit";
  }
  // Reached only by a value that is none of the enumerators; it keeps the promise of a non-null
  // result.
  return "";
}

// Times are held in a travel-time file's own unit and in ms for a .sgt
// file (sgt_file.h); velocities in the survey's distance unit per that.
const char* UnitExplanation(SettingUnit unit) {
  // Longer texts than UnitSymbol's, broken into lines by hand for a tool tip. Each ends without a
  // line break, and the result is never null, because ToolTip builds a std::string straight from
  // it. A new unit needs a case both here and in UnitSymbol, or it ends in the empty text below.
  switch (unit) {
    case SettingUnit::None:
      return "";
    case SettingUnit::Share:
      return "Unit: none, a share (0.01 = 1 %).";
    case SettingUnit::Seconds:
      return "Unit: seconds.";
    case SettingUnit::Milliseconds:
      return "Unit: milliseconds.";
    case SettingUnit::Hertz:
      return "Unit: hertz.";
    case SettingUnit::Distance:
      return "Unit: the survey's distance unit (that of its x and y, e.g. m).";
    case SettingUnit::GridCells:
      return "Unit: grid cells, taken unchanged into the scaled system:\n"
             "the value times the grid spacing is the thickness in the survey's\n"
             "distance unit (2 with 1 m cells: 2 m; with 10 m cells: 20 m).";
    // Metres per millisecond and kilometres per second are the same number, since both parts of
    // the fraction shrink by a factor of 1000; positions in metres with times in ms therefore give
    // km/s without conversion.
    case SettingUnit::Velocity:
      return "Unit: the survey's distance unit per millisecond for a .sgt file\n"
             "(km/s with positions in metres), per a travel-time file's own time\n"
             "unit otherwise (km/s for metres and milliseconds).";
    // The same deviation means a different spread in velocity at each velocity. At 2 km/s the
    // slowness is 0.5 s/km; a deviation of 0.1 s/km covers 0.4 to 0.6 s/km, which is 2.5 down to
    // about 1.67 km/s.
    case SettingUnit::Slowness:
      return "Unit: held as the standard deviation of the slowness 1/v, in time\n"
             "unit per distance unit (ms/m, i.e. s/km, for metres and milliseconds),\n"
             "not as a velocity.";
    // Following the numbers of the text: with 2 m cells a time of 0.0018 becomes 0.0009 after the
    // division, which is below 0.001, while 0.0022 becomes 0.0011 and stays.
    case SettingUnit::ScaledTime:
      return "Unit: the time as held (milliseconds for a .sgt file, whichever unit\n"
             "its times are written in; a travel-time file's own unit, ms for a file\n"
             "in metres and milliseconds), divided by the grid spacing: it is\n"
             "compared with the scaled times, so with 2 m cells 0.001 leaves out\n"
             "times below 0.002.";
    case SettingUnit::SystemValue:
      return "Unit: none, a value of the system solved in grid units.";
  }
  return "";
}

// Joins the control's own tip and the explanation of the unit. Either part may be missing:
// IterationCount has neither, which gives an empty string, and SvdTolerance has only the unit's
// sentence.
std::string SettingDescription::ToolTip() const {
  // The tip may be a null pointer, from which a std::string must not be constructed.
  std::string tip = Editor.ToolTip ? Editor.ToolTip : "";
  const std::string unit = UnitExplanation(Unit);
  // The break goes in only between two texts; otherwise a tip would start or end with an empty
  // line.
  if (!tip.empty() && !unit.empty()) tip += '\n';
  return tip + unit;
}

// The default is read from a default-constructed Settings through the row's own Get, so it is
// written down in one place and the table cannot contradict it. The object is built once, at the
// first call, and shared by all rows; it is const, so no caller can alter a default.
double SettingDescription::Default() const {
  static const Settings defaults;
  return Get(defaults);
}

// Decides whether a value may be handed to Set. Flags and choices are settled by their own lists
// of values, whole numbers must first fit into an int, and these then share the range test at the
// end with real numbers.
bool SettingDescription::Accepts(double value) const {
  switch (Kind) {
    case SettingKind::Flag:
      // Stricter than SetMember, which would take any number other than 0 as true: a 2 is refused
      // here instead of silently becoming 1.
      return value == 0 || value == 1;
    case SettingKind::Choice:
      // Only a listed number passes. A value such as 0.5 matches no choice and is refused, where
      // the cast in SetMember would cut it down to 0 and select a choice nobody asked for.
      return ChoiceOf(value) != nullptr;
    case SettingKind::Whole:
      // Written as a negated condition so that NaN, which is not equal to itself, is refused too.
      // Infinity equals its own truncation but fails the int limits, and so does 3e9, a whole
      // number that the cast in SetMember could not store.
      if (!(value == std::trunc(value) && value >= std::numeric_limits<int>::min() &&
            value <= std::numeric_limits<int>::max()))
        return false;
      // Being a whole number is not enough; the setting's own range still has to be checked below.
      break;
    case SettingKind::Real:
      break;
  }
  // The finite test is needed for half-open ranges: with no maximum, BelowMaximum compares
  // infinity with infinity and would let it pass.
  return std::isfinite(value) && AboveMinimum(Range, value) && BelowMaximum(Range, value);
}

// Tells whether the control can show a value without changing it, which is a different question
// from Accepts. A VelocityPrior of 25 is accepted but does not fit its spin box, which ends at 10;
// a value of 0 fits the box but is not accepted. Controls other than spin boxes have no numeric
// limits here and hold everything.
bool SettingDescription::ControlHolds(double value) const {
  if (Editor.Control != SettingControl::SpinBox) return true;
  const SettingRange bounds = Between(Editor.Minimum, Editor.Maximum);
  return AboveMinimum(bounds, value) && BelowMaximum(bounds, value);
}

// Writes the range as part of a sentence: an interval with both ends included as "0.01..10000",
// one open at the top as "at least 0" or "greater than 0". Flags and choices give an empty text,
// and so does a number without any bound, which callers can use as the sign that there is nothing
// to say.
std::string SettingDescription::RangeText() const {
  if (Kind != SettingKind::Real && Kind != SettingKind::Whole) return "";
  if (IsInterval(Range)) return FormatReal(Range.Minimum) + ".." + FormatReal(Range.Maximum);
  // From here on at least one bound is missing or excluded, so each side is worded by itself.
  const bool lower = HasMinimum(Range), upper = HasMaximum(Range);
  std::string text;
  if (lower)
    text = (Range.MinimumIncluded ? "at least " : "greater than ") + FormatReal(Range.Minimum);
  // With both sides present the parts are joined, for example "greater than 0 and at most 5"; with
  // a maximum alone the sentence starts at "at most". The explicit std::string is needed because
  // two character pointers cannot be added.
  if (upper)
    text += (lower ? " and " : "") +
            std::string(Range.MaximumIncluded ? "at most " : "less than ") +
            FormatReal(Range.Maximum);
  return text;
}

// Makes a full rule for a message, such as "must lie in 0.01..10000" or "must be at least 0". It
// asks IsInterval just as RangeText does, so that the verb fits the form of the range that
// follows.
std::string SettingDescription::RangeRule() const {
  const std::string text = RangeText();
  // Without a range there is no rule; going on would leave a "must be" with nothing after it.
  if (text.empty()) return "";
  return (IsInterval(Range) ? "must lie in " : "must be ") + text;
}

// Writes a value the way a user would name it. For a choice this is its name and not its alias,
// and FindChoice finds the same choice again from that text as long as names are distinct.
std::string SettingDescription::ValueText(double value) const {
  switch (Kind) {
    case SettingKind::Flag:
      return value != 0 ? "true" : "false";
    case SettingKind::Choice:
      // A number that belongs to no choice is not an error here: it falls through and is written
      // as a plain number, so a message about a bad value can still show it.
      if (const SettingChoice* choice = ChoiceOf(value)) return choice->Name;
      break;
    case SettingKind::Real:
    case SettingKind::Whole:
      break;
  }
  return FormatReal(value);
}

// Compares whole names with case, and the alias only where there is one. The result points into
// one of the constant lists above, so it stays valid and is not to be freed; it is null for an
// unknown name and for a setting without choices, and callers have to test it.
const SettingChoice* SettingDescription::FindChoice(std::string_view name) const {
  for (const SettingChoice& choice : Choices)
    if (name == choice.Name || (choice.Alias && name == choice.Alias)) return &choice;
  return nullptr;
}

// Exact equality is enough because the numbers are small ints, which a double holds without
// rounding. NaN equals none of them and gives null, which is how Accepts refuses it for a choice.
const SettingChoice* SettingDescription::ChoiceOf(double value) const {
  for (const SettingChoice& choice : Choices)
    if (value == choice.Value) return &choice;
  return nullptr;
}

// A view of the constant table, not a copy. It remains valid for the whole run, and its order is
// that of the rows above, so moving a row changes the order in which a caller walking through the
// settings meets them.
std::span<const SettingDescription> SettingTable() {
  return kTable;
}

// A linear search, comparing case as well, with the name of the member in Settings, since the
// table takes its names from there; renaming a member therefore renames the setting for users too.
// Null means that no setting has this name, which callers must check before using the row.
const SettingDescription* FindSetting(std::string_view name) {
  for (const SettingDescription& setting : kTable)
    if (name == setting.Name) return &setting;
  return nullptr;
}

}  // namespace stratovel
