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

#include "survey/settings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;

namespace stratovel {

class Dialogs;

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
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildButtons();
  void BuildConfigurePage();
  void BuildInversionPage();

  void frmConfigureShow();
  void cbSmoothVelClick(bool checked);
  void cbUseOctaveScriptChange(bool checked);
  void eRegClenExit();
  void FormResize();
  void btOKClick();
  void btDefaultsClick();

  Settings& settings_;

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QScrollArea* ScrollBox1;
  QFrame* Panel1;
  QPushButton* btOK;
  QPushButton* btCancel;
  QPushButton* btDefaults;

  QCheckBox* cbSmoothVel;
  QSpinBox* seNrOfPass;
  QDoubleSpinBox* seScale;
  QSpinBox* seNrOfIt;
  QFrame* Bevel1;
  QCheckBox* cbUseOctaveScript;
  QDoubleSpinBox* seScriptTimeout;
  QLineEdit* eRegClen;
  QLabel* lbRegClen;
  QComboBox* cbDirectWaveVel;
  QComboBox* cbLayerEquations;
  QCheckBox* cbReusePrevious;

  QDoubleSpinBox* seVelPrior;
  QDoubleSpinBox* seVelUncert;
  QDoubleSpinBox* seMinVel;
  QDoubleSpinBox* seMaxVel;
  QDoubleSpinBox* seDepthPrior;
  QDoubleSpinBox* seDepthUncert;
  QLineEdit* eTol;
  QLineEdit* eNumZero;
  QLineEdit* eMinTime;
};

}  // namespace stratovel
