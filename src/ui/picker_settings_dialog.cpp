/*
 * Builds its form from entries of the setting table and ties each entry to its control in one
 * list, controls_. The constructor fills that list; ShowValues then walks it to write settings
 * into the controls, and Result walks it to read them back. Pressing OK only closes the dialog, so
 * the caller gets the values by calling Result afterwards.
 */
#include "ui/picker_settings_dialog.h"

#include <QAbstractSpinBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "survey/setting_table.h"
#include "ui/setting_controls.h"

namespace stratovel {

PickerSettingsDialog::PickerSettingsDialog(const Settings& settings, QWidget* parent)
    : QDialog(parent), base_(settings) {
  setObjectName(QStringLiteral("frmPickerSettings"));
  setWindowTitle(QStringLiteral("Picker settings"));
  auto* grid = new QGridLayout;
  for (const SettingDescription& setting : SettingTable()) {
    if (setting.Editor.Page != SettingPage::Picking) continue;
    QWidget* control = MakeSettingControl(setting, this);
    // The suffix is set by property name because QSpinBox and QDoubleSpinBox each have one but
    // their common base class does not; a setting without a unit gets none.
    if (qobject_cast<QAbstractSpinBox*>(control) && *UnitSymbol(setting.Unit))
      control->setProperty("suffix",
                           QStringLiteral(" ") + QString::fromUtf8(UnitSymbol(setting.Unit)));
    // ShowValues and Result use this pointer later, so the table's entries have to stay in place
    // as long as the dialog lives.
    controls_.push_back({&setting, control});
    const int row = grid->rowCount();
    if (setting.Editor.Control == SettingControl::CheckBox) {
      grid->addWidget(control, row, 0, 1, 2);
      continue;
    }
    auto* label = new QLabel(QString::fromUtf8(setting.Editor.Label), this);
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
  }
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  QPushButton* defaults =
      buttons->addButton(QStringLiteral("Restore defaults"), QDialogButtonBox::ResetRole);
  defaults->setObjectName(QStringLiteral("btPickerDefaults"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(defaults, &QPushButton::clicked, this, [this] { ShowValues(Settings{}); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      QStringLiteral("The automatic picker's parameters (Pick shot, Pick all shots)."), this));
  layout->addLayout(grid);
  layout->addWidget(buttons);
  ShowValues(settings);
}

void PickerSettingsDialog::ShowValues(const Settings& settings) {
  for (const Control& control : controls_)
    ShowSettingValue(*control.setting, control.widget, settings);
}

Settings PickerSettingsDialog::Result() const {
  // Starting from the settings given at construction carries those of the other pages through
  // unchanged.
  Settings result = base_;
  for (const Control& control : controls_)
    ReadSettingValue(*control.setting, control.widget, result);
  ValidateSettings(result);
  return result;
}

}  // namespace stratovel
