/*
 * Checks, copies and names run settings by going through the setting table instead of repeating
 * names and ranges here. ValidateSettings stops at the first number its table row refuses, then
 * compares the two velocity limits. The DirectWaveVelocity functions translate between enumerator
 * and text through that setting's choices.
 */
#include "survey/settings.h"

#include <cmath>

#include "common/format_real.h"
#include "survey/setting_table.h"

namespace stratovel {

namespace {

std::string Shown(double value) {
  return std::isfinite(value) ? FormatReal(value)
                              : std::string(std::isnan(value) ? "NaN" : "infinite");
}

// The row is looked up on the first call and the reference kept; the table must hold this name, as
// the result is dereferenced unchecked.
const SettingDescription& DirectWaveSetting() {
  static const SettingDescription& setting = *FindSetting("DirectWaveVelocity");
  return setting;
}

}  // namespace

void ValidateSettings(const Settings& settings) {
  for (const SettingDescription& setting : SettingTable()) {
    if (setting.Kind != SettingKind::Real && setting.Kind != SettingKind::Whole) continue;
    const double value = setting.Get(settings);
    if (!setting.Accepts(value))
      throw SettingError({setting.Name}, std::string(setting.Name) + " " + setting.RangeRule() +
                                             ", not " + Shown(value));
  }
  // Runs after the loop because a NaN would compare false here and pass; the loop refuses
  // non-finite values first. Equal limits are accepted.
  if (settings.MinVelocity > settings.MaxVelocity)
    throw SettingError({"MinVelocity", "MaxVelocity"},
                       "MinVelocity (" + FormatReal(settings.MinVelocity) +
                           ") must not be greater than MaxVelocity (" +
                           FormatReal(settings.MaxVelocity) + ")");
}

bool CopySetting(const Settings& from, Settings& to, const std::string& name) {
  const SettingDescription* setting = FindSetting(name);
  if (!setting) return false;
  setting->Set(to, setting->Get(from));
  return true;
}

double SinglePrecision(double v) {
  return static_cast<double>(static_cast<float>(v));
}

// The mode must be one of the table's choices, since the pointer from ChoiceOf is used directly.
const char* DirectWaveVelocityName(DirectWaveVelocityMode mode) {
  return DirectWaveSetting().ChoiceOf(static_cast<int>(mode))->Caption;
}

bool DirectWaveVelocityFromName(const std::string& name, DirectWaveVelocityMode& mode) {
  const SettingChoice* choice = DirectWaveSetting().FindChoice(name);
  if (!choice) return false;
  mode = static_cast<DirectWaveVelocityMode>(choice->Value);
  return true;
}

}  // namespace stratovel
