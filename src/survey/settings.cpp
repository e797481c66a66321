#include "survey/settings.h"

#include <cmath>

#include "common/format_real.h"

namespace stratovel {

namespace {

constexpr double kUnbounded = HUGE_VAL;

const RealSettingField kRealLimits[] = {
    // The dialog's spin box holds 0.01 in single precision, just below 0.01.
    {"GridSpacing", &Settings::GridSpacing, 0.0099999997764825820922851562, true, 10000},
    {"RegularizationTerm", &Settings::RegularizationTerm, 0, true, kUnbounded},
    {"VelocityPrior", &Settings::VelocityPrior, 0, false, kUnbounded},
    {"VelocityUncertainty", &Settings::VelocityUncertainty, 0, true, kUnbounded},
    {"MinVelocity", &Settings::MinVelocity, 0, true, kUnbounded},
    {"MaxVelocity", &Settings::MaxVelocity, 0, false, kUnbounded},
    {"DepthPrior", &Settings::DepthPrior, 0, true, kUnbounded},
    {"DepthUncertainty", &Settings::DepthUncertainty, 0, true, kUnbounded},
    {"SvdTolerance", &Settings::SvdTolerance, 0, true, kUnbounded},
    {"NumericZero", &Settings::NumericZero, 0, true, kUnbounded},
    {"MinArrivalTime", &Settings::MinArrivalTime, 0, true, kUnbounded},
    {"ScriptTimeoutSeconds", &Settings::ScriptTimeoutSeconds, 0, true, kUnbounded},
};

const FlagSettingField kFlags[] = {
    {"SmoothVelocities", &Settings::SmoothVelocities},
    {"UseOctaveScript", &Settings::UseOctaveScript},
    {"ReusePreviousSlowness", &Settings::ReusePreviousSlowness},
};

std::string Allowed(const RealSettingField& limit) {
  if (limit.Member == &Settings::GridSpacing) return "must lie in 0.01..10000";
  return std::string(limit.MinimumIncluded ? "must be at least " : "must be greater than ") +
         FormatReal(limit.Minimum);
}

std::string Shown(double value) {
  return std::isfinite(value) ? FormatReal(value)
                              : std::string(std::isnan(value) ? "NaN" : "infinite");
}

}  // namespace

std::span<const RealSettingField> RealSettingFields() {
  return kRealLimits;
}

std::span<const FlagSettingField> FlagSettingFields() {
  return kFlags;
}

void ValidateSettings(const Settings& settings) {
  if (settings.IterationCount < 1)
    throw SettingError({"IterationCount"}, "IterationCount must be at least 1, not " +
                                               std::to_string(settings.IterationCount));
  if (settings.SmoothPasses < 0)
    throw SettingError({"SmoothPasses"}, "SmoothPasses must be at least 0, not " +
                                             std::to_string(settings.SmoothPasses));
  for (const RealSettingField& limit : kRealLimits) {
    const double value = settings.*limit.Member;
    const bool aboveMinimum =
        limit.MinimumIncluded ? value >= limit.Minimum : value > limit.Minimum;
    if (!(std::isfinite(value) && aboveMinimum && value <= limit.Maximum))
      throw SettingError({limit.Name},
                         std::string(limit.Name) + " " + Allowed(limit) + ", not " + Shown(value));
  }
  if (settings.MinVelocity > settings.MaxVelocity)
    throw SettingError({"MinVelocity", "MaxVelocity"},
                       "MinVelocity (" + FormatReal(settings.MinVelocity) +
                           ") must not be greater than MaxVelocity (" +
                           FormatReal(settings.MaxVelocity) + ")");
}

bool CopySetting(const Settings& from, Settings& to, const std::string& name) {
  if (name == "IterationCount") {
    to.IterationCount = from.IterationCount;
    return true;
  }
  if (name == "SmoothPasses") {
    to.SmoothPasses = from.SmoothPasses;
    return true;
  }
  for (const RealSettingField& limit : kRealLimits) {
    if (name == limit.Name) {
      to.*limit.Member = from.*limit.Member;
      return true;
    }
  }
  return false;
}

double SinglePrecision(double v) {
  return static_cast<double>(static_cast<float>(v));
}

const char* DirectWaveVelocityName(DirectWaveVelocityMode mode) {
  return mode == DirectWaveVelocityMode::AllEstimates ? "all estimates" : "last estimate";
}

bool DirectWaveVelocityFromName(const std::string& name, DirectWaveVelocityMode& mode) {
  if (name == "last estimate" || name == "last") {
    mode = DirectWaveVelocityMode::LastEstimate;
    return true;
  }
  if (name == "all estimates" || name == "all") {
    mode = DirectWaveVelocityMode::AllEstimates;
    return true;
  }
  return false;
}

}  // namespace stratovel
