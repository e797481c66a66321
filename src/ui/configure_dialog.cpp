#include "ui/configure_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "common/format_real.h"
#include "common/text_to_number.h"
#include "ui/dialogs.h"

namespace stratovel {

namespace {

constexpr int kDialogWidth = 420;
constexpr int kDialogHeight = 400;
constexpr int kButtonStripHeight = 50;
constexpr int kCancelRightOffset = kDialogWidth - 277;
constexpr int kSpinHeight = 23;
constexpr int kFontPixels = 11;
constexpr int kCheckBoxWidth = 122;

// "Inversion Options": labels at x = 20, fields 90 wide kept at a fixed
// distance from the right edge (x = 288 at the dialog's initial width).
constexpr int kLabelX = 20;
constexpr int kFieldX = 288;
constexpr int kFieldWidth = 90;
constexpr int kFieldRightMargin = 32;
constexpr int kLabelBelowField = 9;

QString Lines(const QStringList& lines) {
  return lines.join(QLatin1Char('\n'));
}

// At least the designed width, wider when the caption needs it.
int CheckBoxWidth(const QCheckBox* box) {
  return std::max(kCheckBoxWidth, box->sizeHint().width());
}

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(x, y);
  label->adjustSize();
  return label;
}

QSpinBox* AddIntegerSpin(QWidget* parent, const QString& name, int maximum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(0, maximum);
  spin->setSingleStep(1);
  spin->setValue(value);
  spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  return spin;
}

QDoubleSpinBox* AddDecimalSpin(QWidget* parent, const QString& name, double minimum, double maximum,
                               double step, double value) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setObjectName(name);
  spin->setDecimals(2);
  spin->setRange(minimum, maximum);
  spin->setSingleStep(step);
  spin->setValue(value);
  spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  return spin;
}

QLineEdit* AddTextField(QWidget* parent, const QString& name, const QString& text) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  return edit;
}

// The content of the "Inversion Options" scroll box: keeps its fields
// anchored to the right edge when the dialog grows.
class AnchoredFieldsPanel : public QWidget {
 public:
  explicit AnchoredFieldsPanel(QWidget* parent) : QWidget(parent) {}

  void AddRow(QWidget* field, int y) {
    field->setGeometry(kFieldX, y, kFieldWidth, kSpinHeight);
    fields_.push_back(field);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int x = std::max(kFieldX, width() - kFieldRightMargin - kFieldWidth);
    for (QWidget* field : fields_) field->move(x, field->y());
  }

 private:
  std::vector<QWidget*> fields_;
};

double SpinValue(QDoubleSpinBox* spin) {
  spin->interpretText();
  return SinglePrecision(spin->value());
}

int SpinValue(QSpinBox* spin) {
  spin->interpretText();
  return spin->value();
}

void ConvertField(const QLineEdit* field, double& setting, const char* message, Dialogs& dialogs) {
  const std::optional<double> value = TryTextToDouble(field->text().toStdString());
  if (value)
    setting = *value;
  else
    dialogs.ShowErrorAbort(QString::fromUtf8(message));
}

QString FormatSetting(double value) {
  return QString::fromStdString(FormatReal(value));
}

}  // namespace

TfrmConfigure::TfrmConfigure(Settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("frmConfigure"));
  setWindowTitle(QStringLiteral("Configure"));
  // The layout is in pixels, so the font is too: captions fit their places.
  QFont dialogFont = font();
  dialogFont.setPixelSize(kFontPixels);
  setFont(dialogFont);
  setMinimumSize(kDialogWidth, kDialogHeight);
  resize(kDialogWidth, kDialogHeight);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(kButtonStripHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(Panel1);

  BuildConfigurePage();
  BuildInversionPage();
  BuildButtons();
  PageControl1->setCurrentIndex(0);

  setTabOrder(cbSmoothVel, seNrOfPass);
  setTabOrder(seNrOfPass, seScale);
  setTabOrder(seScale, seNrOfIt);
  setTabOrder(seNrOfIt, cbUseOctaveScript);
  setTabOrder(cbUseOctaveScript, cbDirectWaveVel);
  setTabOrder(cbDirectWaveVel, cbLayerEquations);
  setTabOrder(cbLayerEquations, seScriptTimeout);
  setTabOrder(seScriptTimeout, cbReusePrevious);
  setTabOrder(seVelPrior, seVelUncert);
  setTabOrder(seVelUncert, seMinVel);
  setTabOrder(seMinVel, seMaxVel);
  setTabOrder(seMaxVel, seDepthPrior);
  setTabOrder(seDepthPrior, seDepthUncert);
  setTabOrder(seDepthUncert, eTol);
  setTabOrder(eTol, eNumZero);
  setTabOrder(eNumZero, eMinTime);

  // Centred on the screen; a position set before showing is kept by QDialog.
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) move(screen->availableGeometry().center() - rect().center());
}

void TfrmConfigure::BuildButtons() {
  btOK = new QPushButton(QStringLiteral("&OK"), Panel1);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setGeometry(40, 6, 100, 30);
  btOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btOK->setDefault(true);
  connect(btOK, &QPushButton::clicked, this, &TfrmConfigure::btOKClick);

  btCancel = new QPushButton(QStringLiteral("Cancel"), Panel1);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setGeometry(277, 6, 100, 30);
  btCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  btCancel->setAutoDefault(false);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Between OK and Cancel.
  btDefaults = new QPushButton(QStringLiteral("Restore defaults"), Panel1);
  btDefaults->setObjectName(QStringLiteral("btDefaults"));
  btDefaults->setGeometry(148, 6, 121, 30);
  btDefaults->setAutoDefault(false);
  btDefaults->setToolTip(QStringLiteral("Put every field back to its default value"));
  connect(btDefaults, &QPushButton::clicked, this, &TfrmConfigure::btDefaultsClick);
}

void TfrmConfigure::BuildConfigurePage() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QStringLiteral("Configure Options"));

  cbSmoothVel = new QCheckBox(QStringLiteral("Smooth Velocities"), TabSheet1);
  cbSmoothVel->setObjectName(QStringLiteral("cbSmoothVel"));
  cbSmoothVel->setGeometry(22, 20, CheckBoxWidth(cbSmoothVel), 23);
  cbSmoothVel->setChecked(true);
  cbSmoothVel->setToolTip(
      Lines({QStringLiteral("Smoothes velocities of direct wave (velocities in the uppermost "
                            "layer) by running average."),
             QStringLiteral("Width of the averaging window is 3 samples.")}));
  connect(cbSmoothVel, &QCheckBox::toggled, this, &TfrmConfigure::cbSmoothVelClick);

  seNrOfPass = AddIntegerSpin(TabSheet1, QStringLiteral("seNrOfPass"), 10000, 1);
  seNrOfPass->setGeometry(158, 20, 66, kSpinHeight);
  seNrOfPass->setToolTip(Lines({QStringLiteral("The number of passes which will be used"),
                                QStringLiteral("to smooth velocities in the uppermost layer.")}));
  AddLabel(TabSheet1, QStringLiteral("lbNrOfPass"), QStringLiteral("Number of passes"), 230, 27);

  seScale = AddDecimalSpin(TabSheet1, QStringLiteral("seScale"), 0.01, 10000, 1, 1.0);
  seScale->setGeometry(158, 49, 96, kSpinHeight);
  seScale->setToolTip(Lines({QStringLiteral("Width of the grid cells used to compute "),
                             QStringLiteral("depths and velocities.")}));
  AddLabel(TabSheet1, QStringLiteral("lbScale"), QStringLiteral("Grid Spacing:"), 69, 59);

  seNrOfIt = AddIntegerSpin(TabSheet1, QStringLiteral("seNrOfIt"), 100, 6);
  seNrOfIt->setGeometry(158, 81, 96, kSpinHeight);
  AddLabel(TabSheet1, QStringLiteral("lbNrOfIt"), QStringLiteral("Number of iterations:"), 31, 87);

  Bevel1 = new QFrame(TabSheet1);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(0, 120, kDialogWidth, 2);

  cbUseOctaveScript = new QCheckBox(QStringLiteral("Use Octave Script"), TabSheet1);
  cbUseOctaveScript->setObjectName(QStringLiteral("cbUseOctaveScript"));
  cbUseOctaveScript->setGeometry(22, 137, CheckBoxWidth(cbUseOctaveScript), 23);
  connect(cbUseOctaveScript, &QCheckBox::toggled, this, &TfrmConfigure::cbUseOctaveScriptChange);

  AddLabel(TabSheet1, QStringLiteral("lbDirectWaveVel"),
           QStringLiteral("Direct-wave velocity per cell:"), 22, 181);
  cbDirectWaveVel = new QComboBox(TabSheet1);
  cbDirectWaveVel->setObjectName(QStringLiteral("cbDirectWaveVel"));
  for (const DirectWaveVelocityMode mode :
       {DirectWaveVelocityMode::LastEstimate, DirectWaveVelocityMode::AllEstimates})
    cbDirectWaveVel->addItem(QString::fromLatin1(DirectWaveVelocityName(mode)),
                             static_cast<int>(mode));
  cbDirectWaveVel->setGeometry(200, 175, 130, kSpinHeight);
  cbDirectWaveVel->setToolTip(
      Lines({QStringLiteral("The velocity of the uppermost layer in a cell, from the direct waves"),
             QStringLiteral("whose source-receiver midpoint falls into it:"),
             QStringLiteral("last estimate: distance / time of the last such record in the file;"),
             QStringLiteral("all estimates: total distance / total time of all of them,"),
             QStringLiteral("which does not depend on the order of the records.")}));

  AddLabel(TabSheet1, QStringLiteral("lbLayerEquations"), QStringLiteral("Layer equations:"), 22,
           209);
  cbLayerEquations = new QComboBox(TabSheet1);
  cbLayerEquations->setObjectName(QStringLiteral("cbLayerEquations"));
  cbLayerEquations->addItem(QStringLiteral("as in earlier versions"),
                            static_cast<int>(LayerEquationKind::AsInEarlierVersions));
  cbLayerEquations->addItem(QStringLiteral("physical"),
                            static_cast<int>(LayerEquationKind::Physical));
  cbLayerEquations->setGeometry(200, 203, 160, kSpinHeight);
  cbLayerEquations->setToolTip(
      Lines({QStringLiteral("How arrivals of three or more layers enter the equations:"),
             QStringLiteral("as in earlier versions: the results of earlier versions;"),
             QStringLiteral("physical: head-wave delay times (each arrival's path in its"),
             QStringLiteral("refractor only, every delay with the refractor's velocity),"),
             QStringLiteral("deeper layers started from their apparent velocities.")}));

  cbReusePrevious =
      new QCheckBox(QStringLiteral("Reuse well-determined slownesses as priors"), TabSheet1);
  cbReusePrevious->setObjectName(QStringLiteral("cbReusePrevious"));
  cbReusePrevious->setGeometry(22, 268, CheckBoxWidth(cbReusePrevious), 23);
  cbReusePrevious->setToolTip(
      Lines({QStringLiteral("From the second iteration on, a cell's previous slowness whose"),
             QStringLiteral("deviation is small is its a-priori value. Untick it when the"),
             QStringLiteral("depths drift from iteration to iteration: every iteration then"),
             QStringLiteral("starts from the same a-priori values.")}));
  seScriptTimeout = AddDecimalSpin(TabSheet1, QStringLiteral("seScriptTimeout"), 0, 1e6, 10, 0);
  seScriptTimeout->setDecimals(0);
  seScriptTimeout->setGeometry(200, 237, 96, kSpinHeight);
  seScriptTimeout->setToolTip(
      Lines({QStringLiteral("The longest time one call of the Octave script may take;"),
             QStringLiteral("a script still running then is stopped and the run ends."),
             QStringLiteral("0: no limit.")}));
  AddLabel(TabSheet1, QStringLiteral("lbScriptTimeout"), QStringLiteral("Script time limit [s]:"),
           22, 243);

  eRegClen = AddTextField(TabSheet1, QStringLiteral("eRegClen"), QStringLiteral("0"));
  eRegClen->setGeometry(174, 233, 80, kSpinHeight);
  eRegClen->setFocusPolicy(Qt::ClickFocus);
  eRegClen->setVisible(false);
  eRegClen->installEventFilter(this);
  lbRegClen = AddLabel(TabSheet1, QStringLiteral("lbRegClen"),
                       QStringLiteral("Regularizacni clen:"), 54, 241);
  lbRegClen->setVisible(false);
}

void TfrmConfigure::BuildInversionPage() {
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Inversion Options"));

  ScrollBox1 = new QScrollArea(TabSheet2);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setWidgetResizable(true);
  auto* pageLayout = new QVBoxLayout(TabSheet2);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->addWidget(ScrollBox1);

  auto* panel = new AnchoredFieldsPanel(ScrollBox1);
  panel->setObjectName(QStringLiteral("ScrollBox1Content"));

  struct Row {
    QWidget* field;
    const char* label;
    int y;
  };
  seVelPrior = AddDecimalSpin(panel, QStringLiteral("seVelPrior"), 0, 10, 1, 2.0);
  seVelUncert = AddDecimalSpin(panel, QStringLiteral("seVelUncert"), 0, 10, 0.1, 0.1);
  seMinVel = AddDecimalSpin(panel, QStringLiteral("seMinVel"), 0, 10, 0.1, 0.5);
  seMaxVel = AddDecimalSpin(panel, QStringLiteral("seMaxVel"), 0, 10, 0.1, 6.0);
  seDepthPrior = AddDecimalSpin(panel, QStringLiteral("seDepthPrior"), 0, 100000, 1, 2.0);
  seDepthUncert = AddDecimalSpin(panel, QStringLiteral("seDepthUncert"), 0, 1000000, 1, 1.0);
  eTol = AddTextField(panel, QStringLiteral("eTol"), QStringLiteral("1e-3"));
  eNumZero = AddTextField(panel, QStringLiteral("eNumZero"), QStringLiteral("1e-9"));
  eMinTime = AddTextField(panel, QStringLiteral("eMinTime"), QStringLiteral("1e-3"));

  const Row rows[] = {
      {seVelPrior, "Velocity estimate (a priori information):", 7},
      {seVelUncert, "Uncertainity of the velocity estimate:", 39},
      {seMinVel, "Minimal velocity allowed in model:", 71},
      {seMaxVel, "Maximum velocity allowed in model:", 103},
      {seDepthPrior, "Depth estimate (a priori information):", 135},
      {seDepthUncert, "Uncertainity of the depth estimate:", 167},
      {eTol, "The smallest singular value allowed in SVD:", 199},
      {eNumZero, "The smallest value allowed in SVD:", 231},
      {eMinTime, "The smallest arrival time:", 263},
  };
  for (const Row& row : rows) {
    panel->AddRow(row.field, row.y);
    AddLabel(panel, QStringLiteral("lb") + row.field->objectName().mid(2),
             QString::fromUtf8(row.label), kLabelX, row.y + kLabelBelowField);
  }
  panel->setMinimumSize(kFieldX + kFieldWidth + 8, rows[8].y + kSpinHeight + 8);

  const QString velocityUnits =
      QStringLiteral("Units depends on the units of the input file you've enterd.");
  const QString metresAndMilliseconds =
      QStringLiteral("If the input file's units are meters an miliseconds then this");
  seVelPrior->setToolTip(
      Lines({QStringLiteral("The estimate of velocities (a guess). "), velocityUnits,
             metresAndMilliseconds,
             QStringLiteral("estimate is supposed to be in kilometers per second (km/s).")}));
  seVelUncert->setToolTip(QStringLiteral("Use the same units as in the Velocity estimate field."));
  seMinVel->setToolTip(Lines(
      {QStringLiteral("Velocities smaller than this one will be ignored during the inversion."),
       QStringLiteral("The units are the same as in the velocity estimate field.")}));
  seMaxVel->setToolTip(Lines(
      {QStringLiteral("Velocities larger than this one will be ignored during the inversion."),
       QStringLiteral("The units are the same as in the velocity estimate field.")}));
  seDepthPrior->setToolTip(
      Lines({QStringLiteral("The estimate of depths (a guess). "), velocityUnits,
             metresAndMilliseconds, QStringLiteral("estimate is supposed to be in meters.")}));
  seDepthUncert->setToolTip(QStringLiteral("Use the same units as in the Depth estimate field."));
  eMinTime->setToolTip(
      Lines({QStringLiteral("The smallest arrival time which will be considered to be valid."),
             QStringLiteral("The arrival times smaller than this one will be ignored."),
             QStringLiteral("The unit are the same as units in your input file.")}));

  ScrollBox1->setWidget(panel);
}

void TfrmConfigure::CopySettingsIn() {
  CopySettingsIn(settings_);
}

void TfrmConfigure::CopySettingsIn(const Settings& settings) {
  seNrOfPass->setValue(settings.SmoothPasses);
  seNrOfIt->setValue(settings.IterationCount);
  seScale->setValue(settings.GridSpacing);
  eRegClen->setText(FormatSetting(settings.RegularizationTerm));
  seVelPrior->setValue(settings.VelocityPrior);
  seVelUncert->setValue(settings.VelocityUncertainty);
  seMinVel->setValue(settings.MinVelocity);
  seMaxVel->setValue(settings.MaxVelocity);
  seDepthPrior->setValue(settings.DepthPrior);
  seDepthUncert->setValue(settings.DepthUncertainty);
  eTol->setText(FormatSetting(settings.SvdTolerance));
  eNumZero->setText(FormatSetting(settings.NumericZero));
  eMinTime->setText(FormatSetting(settings.MinArrivalTime));
  cbDirectWaveVel->setCurrentIndex(
      cbDirectWaveVel->findData(static_cast<int>(settings.DirectWaveVelocity)));
  cbLayerEquations->setCurrentIndex(
      cbLayerEquations->findData(static_cast<int>(settings.LayerEquations)));
  cbReusePrevious->setChecked(settings.ReusePreviousSlowness);
  seScriptTimeout->setValue(settings.ScriptTimeoutSeconds);

  // The Octave check box shows the real setting, and the page follows it.
  const bool useOctave = settings.UseOctaveScript;
  cbUseOctaveScript->setChecked(useOctave);
  cbUseOctaveScriptChange(useOctave);
}

void TfrmConfigure::CopySettingsOut(Dialogs& dialogs) {
  const Settings before = settings_;
  settings_.SmoothPasses = SpinValue(seNrOfPass);
  settings_.IterationCount = SpinValue(seNrOfIt);

  settings_.GridSpacing = SpinValue(seScale);
  settings_.VelocityPrior = SpinValue(seVelPrior);
  settings_.VelocityUncertainty = SpinValue(seVelUncert);
  settings_.MinVelocity = SpinValue(seMinVel);
  settings_.MaxVelocity = SpinValue(seMaxVel);
  settings_.DepthPrior = SpinValue(seDepthPrior);
  settings_.DepthUncertainty = SpinValue(seDepthUncert);

  ConvertField(eTol, settings_.SvdTolerance,
               "Invalid floating point number in 'The smallest singular value allowed in SVD' "
               "field found.",
               dialogs);
  ConvertField(eNumZero, settings_.NumericZero,
               "Invalid floating point number in 'The smallest value allowed in SVD' field found.",
               dialogs);
  ConvertField(eMinTime, settings_.MinArrivalTime,
               "Invalid floating point number in 'The smallest arrival time' field found.",
               dialogs);

  settings_.SmoothVelocities = cbSmoothVel->isChecked();
  settings_.DirectWaveVelocity =
      static_cast<DirectWaveVelocityMode>(cbDirectWaveVel->currentData().toInt());
  settings_.LayerEquations =
      static_cast<LayerEquationKind>(cbLayerEquations->currentData().toInt());
  settings_.ReusePreviousSlowness = cbReusePrevious->isChecked();
  seScriptTimeout->interpretText();
  settings_.ScriptTimeoutSeconds = seScriptTimeout->value();

  // A refused value is reported and its setting keeps the value it had; the
  // check repeats until every remaining value is accepted.
  for (int refused = 0; refused < 32; ++refused) {
    try {
      ValidateSettings(settings_);
      return;
    } catch (const SettingError& error) {
      const bool pair = error.Names().size() > 1;
      dialogs.ShowErrorAbort(QString::fromStdString(error.what()) +
                             (pair ? QStringLiteral(". Both keep their previous values.")
                                   : QStringLiteral(". The previous value is kept.")));
      for (const std::string& name : error.Names()) CopySetting(before, settings_, name);
    }
  }
}

void TfrmConfigure::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  frmConfigureShow();
}

void TfrmConfigure::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

bool TfrmConfigure::eventFilter(QObject* watched, QEvent* event) {
  if (watched == eRegClen && event->type() == QEvent::FocusOut) eRegClenExit();
  return QDialog::eventFilter(watched, event);
}

void TfrmConfigure::frmConfigureShow() {
  cbSmoothVel->setChecked(settings_.SmoothVelocities);
  seNrOfPass->setEnabled(settings_.SmoothVelocities);
  btOK->setFocus();
}

void TfrmConfigure::cbSmoothVelClick(bool checked) {
  seNrOfPass->setEnabled(checked);
}

void TfrmConfigure::cbUseOctaveScriptChange(bool checked) {
  settings_.UseOctaveScript = checked;
  TabSheet2->setEnabled(!checked);
}

void TfrmConfigure::eRegClenExit() {
  // A text that is not a number keeps the previous value.
  if (const std::optional<double> value = TryTextToDouble(eRegClen->text().toStdString()))
    settings_.RegularizationTerm = *value;
}

void TfrmConfigure::FormResize() {
  Bevel1->setGeometry(0, Bevel1->y(), width(), Bevel1->height());
  btCancel->move(width() - kCancelRightOffset, btCancel->y());
}

void TfrmConfigure::btOKClick() {
  accept();
}

void TfrmConfigure::btDefaultsClick() {
  const Settings defaults;
  CopySettingsIn(defaults);
  cbSmoothVel->setChecked(defaults.SmoothVelocities);
  seNrOfPass->setEnabled(defaults.SmoothVelocities);
}

}  // namespace stratovel
