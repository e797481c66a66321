#pragma once
// "Picker settings...": the automatic picker's parameters (the settings of
// the setting table's Picking page, in its order, with their labels,
// units, tooltips and bounds), so that a parameter added to the table
// shows up here without a list of its own. "Restore defaults" fills in the
// defaults; OK takes the values when ValidateSettings accepts them.

#include <QDialog>
#include <vector>

#include "survey/settings.h"

namespace stratovel {

struct SettingDescription;

class PickerSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PickerSettingsDialog(const Settings& settings, QWidget* parent = nullptr);

  // The settings given, with the dialog's picker values; throws SettingError
  // (settings.h) when ValidateSettings refuses them.
  Settings Result() const;
  // Fills the controls from settings.
  void ShowValues(const Settings& settings);

 private:
  struct Control {
    const SettingDescription* setting;
    QWidget* widget;
  };
  Settings base_;
  std::vector<Control> controls_;
};

}  // namespace stratovel
