#pragma once
// The one description of every run setting a user can change: its name (the
// one --set, the kept session and the settings' messages use), its kind, its
// range, its unit, the configuration dialog's control with label and tooltip,
// and the help text of the batch tool. Validation, --set, --help, the
// session store and the configuration dialog are all derived from it.
//
// Adding a setting: a member with its default in Settings (settings.h) and
// a row in the table (setting_table.cpp). The row alone makes it a --set
// name, lists it in --help, checks its range, keeps it in the session (when
// it has a control) and puts its control into the dialog.
//
// Every value passes through here as a double: whole numbers exactly, flags
// as 0 or 1, a choice as the value of its enumerator.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "survey/settings.h"

namespace stratovel {

enum class SettingKind { Real, Whole, Flag, Choice };

// Allowed values of a Real or Whole setting. An included bound is also met
// by its single-precision rounding, the value a decimal spin box holds for
// it (0.01 becomes 0.0099999997764825821).
struct SettingRange {
  double Minimum;
  bool MinimumIncluded;
  double Maximum;  // infinity: no upper bound
  bool MaximumIncluded;
};

// One value of a Choice setting.
struct SettingChoice {
  int Value;            // the enumerator, as int
  const char* Name;     // --set, the session store, --help
  const char* Alias;    // also accepted by --set and the store; nullptr: none
  const char* Caption;  // the dialog's text
  const char* Help;     // one line for --help
};

// The unit in which the program holds a setting's value. A run scales
// every length and time by GridSpacing; a setting taken unchanged into the
// scaled system is in grid cells (or scaled time), not in the survey's unit.
enum class SettingUnit {
  None,          // a count, a flag or a choice
  Share,         // a ratio: 0.01 = 1 %
  Seconds,       // of the clock
  Milliseconds,  // of a shot record's traces
  Hertz,
  Distance,     // the survey's distance unit (its x and y)
  GridCells,    // multiples of GridSpacing
  Velocity,     // the survey's distance unit per its held time unit
  Slowness,     // held time unit per distance unit
  ScaledTime,   // the held time unit divided by GridSpacing
  SystemValue,  // a value of the scaled system, without a unit
};

// "distance unit", "grid cells", "ms": the unit in brackets after a
// setting in --help; "" for None.
const char* UnitSymbol(SettingUnit unit);
// The line that tooltips add to say the unit as the program holds it
// ("Unit: grid cells: ..."); "" for None.
const char* UnitExplanation(SettingUnit unit);

// Picking: the picker settings dialog of the Gathers page, not the
// configuration dialog.
enum class SettingPage { None, ConfigureOptions, InversionOptions, Picking };

enum class SettingControl {
  None,
  SpinBox,    // Whole: integer spin box; Real: decimal spin box
  TextField,  // Real typed as text, checked on OK
  // Never shown and not a tab stop; stores its value when it loses the focus.
  HiddenTextField,
  CheckBox,  // Flag; the label is its caption
  ComboBox,  // Choice, one item per choice
};

// The setting's control in the configuration dialog. Page None: no control
// (the setting is changed by --set only, and the window does not keep it).
struct SettingEditor {
  SettingPage Page;
  SettingControl Control;
  const char* ObjectName;  // "seNrOfIt"
  const char* Label;       // beside the field, or the check box's caption
  const char* ToolTip;     // lines separated by '\n'; nullptr: none
  // Spin boxes only: where the arrows stop, the step and the decimals shown.
  // The bounds may admit a value that Range refuses (OK then reports it),
  // and they end an unbounded Range.
  double Minimum = 0;
  double Maximum = 0;
  double Step = 0;
  int Decimals = 0;
  // Draw a separator line above this control.
  bool RuleAbove = false;
};

struct SettingDescription {
  const char* Name;
  SettingKind Kind;
  double (*Get)(const Settings&);
  // A Whole value must be a whole number within int, a Choice value one of
  // the choices; any double for the others.
  void (*Set)(Settings&, double);
  SettingRange Range;                      // Real and Whole
  std::span<const SettingChoice> Choices;  // Choice
  SettingUnit Unit;
  SettingEditor Editor;
  const char* Help;  // what it does, for --help

  // The dialog's tooltip: the control's own lines, then the unit's
  // explanation; "" when it has neither.
  std::string ToolTip() const;
  // The value in a default-constructed Settings.
  double Default() const;
  // Finite and in Range (Real, Whole: also a whole number within int), 0 or
  // 1 (Flag), one of the choices (Choice).
  bool Accepts(double value) const;
  // Whether the dialog's control can hold the value as it is (within a spin
  // box's bounds); true for settings without a spin box.
  bool ControlHolds(double value) const;
  // "at least 0", "greater than 0", "0.01..10000"; "" for flags and choices.
  std::string RangeText() const;
  // "must be at least 0", "must lie in 0.01..10000": the words of
  // ValidateSettings' message.
  std::string RangeRule() const;
  // The value as --set and --help write it: FormatReal for numbers, "true"
  // or "false", the choice's name.
  std::string ValueText(double value) const;
  // The choice named name (or its alias); nothing for another kind.
  const SettingChoice* FindChoice(std::string_view name) const;
  const SettingChoice* ChoiceOf(double value) const;
};

// Every setting, in the order the dialog shows them on its pages (then
// those without a control); ValidateSettings checks them in this order.
std::span<const SettingDescription> SettingTable();

// The setting of that name, or nullptr.
const SettingDescription* FindSetting(std::string_view name);

}  // namespace stratovel
