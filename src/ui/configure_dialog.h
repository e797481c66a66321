#pragma once
// The configuration dialog: edits the run settings.
//
// CopySettingsIn fills the controls from the settings; CopySettingsOut
// writes them back (called only when the dialog was confirmed). Decimal
// spin boxes hold single-precision values, so the settings they edit take
// the single-precision rounding of the shown value. Two controls act at
// once, even when the dialog is later cancelled: "Use Octave Script" sets
// UseOctaveScript when toggled, and the hidden regularisation field sets
// RegularizationTerm when it loses the focus.
//
// "Restore defaults" puts every control back to the setting's default; like
// any other edit it takes effect with OK, except the Octave check box, which
// acts at once as always.

#include <QDialog>
#include <vector>

#include "survey/settings.h"

class QCheckBox;
class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;

namespace stratovel {

class Dialogs;
struct SettingDescription;
enum class SettingPage;

// The controls are built from the setting table (survey/setting_table.h):
// each setting with a control gets it on its page, in the table's order,
// with its label, tooltip and spin box bounds, under the table's object
// name.
class TfrmConfigure : public QDialog {
  Q_OBJECT

 public:
  // settings must outlive the dialog.
  explicit TfrmConfigure(Settings& settings, QWidget* parent = nullptr);

  void CopySettingsIn();
  // Fills the controls from the given settings instead.
  void CopySettingsIn(const Settings& settings);

  // A text field that is not a number shows its message through
  // dialogs.ShowErrorAbort and leaves its setting unchanged; the other
  // settings are still taken. So does a value that ValidateSettings refuses
  // (the message names the setting; both settings of an inconsistent pair
  // keep their values).
  void CopySettingsOut(Dialogs& dialogs);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Control {
    const SettingDescription* setting;
    QWidget* widget;
  };

  void BuildButtons();
  void BuildConfigurePage();
  void BuildInversionPage();
  // Puts the controls of the page's settings into content, one section
  // (grid of label and field) per separator line; their field columns share
  // one width.
  void BuildSettingControls(SettingPage page, QWidget* content);
  QWidget* MakeControl(const SettingDescription& setting, QWidget* parent);
  QWidget* ControlOf(const char* settingName) const;
  // Sets every control from settings, without further effect.
  void ShowValues(const Settings& settings);

  void frmConfigureShow();
  void cbSmoothVelClick(bool checked);
  void cbUseOctaveScriptChange(bool checked);
  void eRegClenExit();
  void btOKClick();
  void btDefaultsClick();

  Settings& settings_;
  std::vector<Control> controls_;  // in the table's order

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QScrollArea* ScrollBox1;
  QFrame* Panel1;
  QPushButton* btOK;
  QPushButton* btCancel;
  QPushButton* btDefaults;

  // Controls with behaviour of their own.
  QCheckBox* cbSmoothVel;
  QSpinBox* seNrOfPass;
  QCheckBox* cbUseOctaveScript;
  QLineEdit* eRegClen;
};

}  // namespace stratovel
