/*
 * Builds the dialog control for a setting from its table description, shows a value in it and
 * reads the value back. All three functions switch on the same Editor.Control, and the later two
 * cast the widget to the type that MakeSettingControl made for it, so a control must be used with
 * the description it was made from. A new kind of control needs a case in each of them.
 */
#include "ui/setting_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <optional>
#include <string>

#include "common/format_real.h"
#include "common/text_to_number.h"

namespace stratovel {
namespace {

QString Text(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace

QWidget* MakeSettingControl(const SettingDescription& setting, QWidget* parent) {
  const SettingEditor& editor = setting.Editor;
  QWidget* control = nullptr;
  switch (editor.Control) {
    case SettingControl::SpinBox:
      if (setting.Kind == SettingKind::Whole) {
        auto* spin = new QSpinBox(parent);
        spin->setRange(static_cast<int>(editor.Minimum), static_cast<int>(editor.Maximum));
        spin->setSingleStep(static_cast<int>(editor.Step));
        control = spin;
      } else {
        auto* spin = new QDoubleSpinBox(parent);
        // The decimals come first, because a range is rounded to the decimals in force: at Qt's
        // default of two, a minimum of 0.001 would become 0.
        spin->setDecimals(editor.Decimals);
        spin->setRange(editor.Minimum, editor.Maximum);
        spin->setSingleStep(editor.Step);
        control = spin;
      }
      // An entry left out of range goes to the nearest limit, not back to the previous value: 2
      // typed where the minimum is 5 becomes 5.
      static_cast<QAbstractSpinBox*>(control)->setCorrectionMode(
          QAbstractSpinBox::CorrectToNearestValue);
      break;
    case SettingControl::TextField:
      control = new QLineEdit(parent);
      break;
    case SettingControl::HiddenTextField:
      control = new QLineEdit(parent);
      // The field takes focus by a click only, so the Tab key passes over it.
      control->setFocusPolicy(Qt::ClickFocus);
      break;
    case SettingControl::CheckBox:
      control = new QCheckBox(Text(editor.Label), parent);
      break;
    case SettingControl::ComboBox: {
      auto* combo = new QComboBox(parent);
      // The value travels as item data, so showing and reading do not depend on the order of the
      // choices.
      for (const SettingChoice& choice : setting.Choices)
        combo->addItem(Text(choice.Caption), choice.Value);
      control = combo;
      break;
    }
    case SettingControl::None:
      break;
  }
  // A description without a control is a programming error; qFatal ends the program before the
  // null pointer is used.
  if (!control) qFatal("setting %s has no control", setting.Name);
  control->setObjectName(Text(editor.ObjectName));
  if (const std::string tip = setting.ToolTip(); !tip.empty())
    control->setToolTip(QString::fromStdString(tip));
  return control;
}

void ShowSettingValue(const SettingDescription& setting, QWidget* control,
                      const Settings& settings) {
  const double value = setting.Get(settings);
  switch (setting.Editor.Control) {
    case SettingControl::SpinBox:
      // The two spin box classes are unrelated siblings, so the static cast is valid only once
      // this check has ruled out QSpinBox.
      if (auto* whole = qobject_cast<QSpinBox*>(control))
        whole->setValue(static_cast<int>(value));
      else
        static_cast<QDoubleSpinBox*>(control)->setValue(value);
      break;
    case SettingControl::TextField:
    case SettingControl::HiddenTextField:
      static_cast<QLineEdit*>(control)->setText(QString::fromStdString(FormatReal(value)));
      break;
    case SettingControl::CheckBox:
      static_cast<QCheckBox*>(control)->setChecked(value != 0);
      break;
    case SettingControl::ComboBox: {
      auto* combo = static_cast<QComboBox*>(control);
      // findData() gives -1 for a value that no choice has, which leaves the box without a
      // selection.
      combo->setCurrentIndex(combo->findData(static_cast<int>(value)));
      break;
    }
    case SettingControl::None:
      break;
  }
}

// Returns false only for a text field that holds no number; the setting then keeps its previous
// value.
bool ReadSettingValue(const SettingDescription& setting, QWidget* control, Settings& settings) {
  switch (setting.Editor.Control) {
    case SettingControl::SpinBox: {
      auto* spin = static_cast<QAbstractSpinBox*>(control);
      // Takes in text that is typed but not yet committed, which value() would otherwise miss.
      spin->interpretText();
      if (auto* whole = qobject_cast<QSpinBox*>(spin))
        setting.Set(settings, whole->value());
      else
        setting.Set(settings, SinglePrecision(static_cast<QDoubleSpinBox*>(spin)->value()));
      return true;
    }
    case SettingControl::TextField: {
      const QString text = static_cast<QLineEdit*>(control)->text();
      const std::optional<double> value = TryTextToDouble(text.toStdString());
      if (!value) return false;
      setting.Set(settings, *value);
      return true;
    }
    case SettingControl::CheckBox:
      setting.Set(settings, static_cast<QCheckBox*>(control)->isChecked() ? 1 : 0);
      return true;
    case SettingControl::ComboBox:
      setting.Set(settings, static_cast<QComboBox*>(control)->currentData().toInt());
      return true;
    // Nothing is read from a hidden text field, so its setting keeps the value it has.
    case SettingControl::HiddenTextField:
    case SettingControl::None:
      return true;
  }
  return true;
}

}  // namespace stratovel
