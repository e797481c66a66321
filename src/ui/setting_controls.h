#pragma once
// The control of one setting of the setting table (survey/setting_table.h),
// shared by the configuration dialog and the Gathers page's picker
// settings: built from the row's editor (kind, bounds, step, decimals,
// object name, tooltip), filled from the settings and read back.
//
// Decimal spin boxes hold single-precision values: a value read back is
// the single-precision rounding of the one shown.

#include "survey/setting_table.h"
#include "survey/settings.h"

class QWidget;

namespace stratovel {

// Aborts (qFatal) for a row without a control: the table is the program's
// own.
QWidget* MakeSettingControl(const SettingDescription& setting, QWidget* parent);

void ShowSettingValue(const SettingDescription& setting, QWidget* control,
                      const Settings& settings);

// Sets the setting from the control; false (and the setting unchanged) for
// a text field that is not a number. A hidden text field is left alone
// (it sets its value when it loses the focus).
bool ReadSettingValue(const SettingDescription& setting, QWidget* control, Settings& settings);

}  // namespace stratovel
