/*
 * Builds the settings form from the setting table and moves values between its widgets and the
 * caller's settings_. The constructor builds both pages, then looks up the four controls with
 * behaviour of their own and connects their handlers, so the order of those steps matters.
 * controls_ pairs each table entry with its widget and drives both directions: ShowValues fills
 * the widgets, CopySettingsOut reads them back and undoes what validation refuses. The Octave box
 * and the regularisation field write to settings_ directly, and CopySettingsOut passes over them.
 */
#include "ui/configure_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "common/text_to_number.h"
#include "survey/setting_table.h"
#include "ui/dialogs.h"
#include "ui/setting_controls.h"

namespace stratovel {

namespace {

// The dialog's initial and smallest size.
constexpr int kDialogWidth = 420;
constexpr int kDialogHeight = 400;
constexpr int kButtonStripHeight = 50;

// The button strip: OK 40 pixels from the left edge, Cancel 43 from the
// right one, each button at least 100 x 30.
constexpr int kButtonLeftMargin = 40;
constexpr int kButtonRightMargin = 43;
constexpr int kButtonTopMargin = 6;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;

// Around each section of a page.
constexpr int kSectionMargin = 10;

QString Text(const char* text) {
  return QString::fromUtf8(text);
}

// "lbNrOfIt" for "seNrOfIt", "lbTol" for "eTol".
QString LabelName(const QString& controlName) {
  // The scan stops at the first character that is not a lower-case letter; a name made up of
  // lower-case letters alone is used up and gives just "lb".
  qsizetype prefix = 0;
  while (prefix < controlName.size() && controlName[prefix].isLower()) ++prefix;
  return QStringLiteral("lb") + controlName.mid(prefix);
}

// The label without its closing colon: how the field's message names it.
QString FieldName(const SettingDescription& setting) {
  QString name = Text(setting.Editor.Label);
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  return name;
}

QFrame* MakeRule(QWidget* parent, const QString& name) {
  auto* rule = new QFrame(parent);
  rule->setObjectName(name);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  return rule;
}

}  // namespace

TfrmConfigure::TfrmConfigure(Settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("frmConfigure"));
  setWindowTitle(QStringLiteral("Configure"));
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
  // The stretch of 1 hands the pages all the height that the fixed strip leaves: 400 - 50 = 350
  // pixels at the initial size.
  layout->addWidget(PageControl1, 1);
  layout->addWidget(Panel1);

  // Both pages must exist before the ControlOf calls below, which search controls_ and end the
  // program when a name is absent. The order of the two calls is also the order of the tabs.
  BuildConfigurePage();
  BuildInversionPage();
  BuildButtons();
  PageControl1->setCurrentIndex(0);

  // The casts are unchecked: the table must give these settings a check box, a spin box, a check
  // box and a line edit. Changing a control's kind in the table means changing its member here
  // too.
  cbSmoothVel = static_cast<QCheckBox*>(ControlOf("SmoothVelocities"));
  seNrOfPass = static_cast<QSpinBox*>(ControlOf("SmoothPasses"));
  cbUseOctaveScript = static_cast<QCheckBox*>(ControlOf("UseOctaveScript"));
  eRegClen = static_cast<QLineEdit*>(ControlOf("RegularizationTerm"));
  // The form's values, set before the handlers are connected: the defaults,
  // with the smoothing box checked.
  ShowValues(Settings{});
  cbSmoothVel->setChecked(true);
  // Had the handlers been connected before the defaults were shown, a toggle of the Octave box
  // would have written its default into the caller's settings.
  connect(cbSmoothVel, &QCheckBox::toggled, this, &TfrmConfigure::cbSmoothVelClick);
  connect(cbUseOctaveScript, &QCheckBox::toggled, this, &TfrmConfigure::cbUseOctaveScriptChange);
  eRegClen->installEventFilter(this);

  // Centred on the screen; a position set before showing is kept by QDialog.
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // rect() already has the size set above. On an available area of 1920 x 1040 at the origin, a
  // 420 x 400 dialog moves to (959 - 209, 519 - 199) = (750, 320).
  if (screen) move(screen->availableGeometry().center() - rect().center());
}

void TfrmConfigure::BuildButtons() {
  btOK = new QPushButton(QStringLiteral("&OK"), Panel1);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  // As the other two buttons give up autoDefault, Enter still means OK while one of them has the
  // focus.
  btOK->setDefault(true);
  connect(btOK, &QPushButton::clicked, this, &TfrmConfigure::btOKClick);

  btDefaults = new QPushButton(QStringLiteral("Restore defaults"), Panel1);
  btDefaults->setObjectName(QStringLiteral("btDefaults"));
  btDefaults->setAutoDefault(false);
  btDefaults->setToolTip(QStringLiteral("Put every field back to its default value"));
  connect(btDefaults, &QPushButton::clicked, this, &TfrmConfigure::btDefaultsClick);

  btCancel = new QPushButton(QStringLiteral("Cancel"), Panel1);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  btCancel->setAutoDefault(false);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

  // OK stays at the left, Cancel at the right edge; "Restore defaults"
  // follows OK.
  auto* strip = new QHBoxLayout(Panel1);
  // The 50 pixel strip less the top margin of 6 leaves 44 for buttons 30 high; aligned to the top,
  // they keep 14 pixels free below.
  strip->setContentsMargins(kButtonLeftMargin, kButtonTopMargin, kButtonRightMargin, 0);
  for (QPushButton* button : {btOK, btDefaults, btCancel}) {
    button->setMinimumWidth(kButtonWidth);
    button->setFixedHeight(kButtonHeight);
  }
  strip->addWidget(btOK, 0, Qt::AlignTop);
  strip->addWidget(btDefaults, 0, Qt::AlignTop);
  strip->addStretch(1);
  strip->addWidget(btCancel, 0, Qt::AlignTop);
}

void TfrmConfigure::BuildConfigurePage() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QStringLiteral("Configure Options"));
  BuildSettingControls(SettingPage::ConfigureOptions, TabSheet1);
}

void TfrmConfigure::BuildInversionPage() {
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Inversion Options"));

  ScrollBox1 = new QScrollArea(TabSheet2);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setWidgetResizable(true);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  auto* pageLayout = new QVBoxLayout(TabSheet2);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->addWidget(ScrollBox1);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("ScrollBox1Content"));
  BuildSettingControls(SettingPage::InversionOptions, content);
  // The content is handed over only after its layout is filled, as QScrollArea requires; the
  // scroll area then owns it.
  ScrollBox1->setWidget(content);
}

// One pass over the table: the page's first setting opens a section without a rule, and each later
// one with RuleAbove adds a rule and opens another. Settings with RuleAbove false, true, false
// give two sections with "Bevel1" between them. The rule numbers start again on each page.
void TfrmConfigure::BuildSettingControls(SettingPage page, QWidget* content) {
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  std::vector<QGridLayout*> sections;
  std::vector<QWidget*> fields;
  int rules = 0;
  QGridLayout* grid = nullptr;
  for (const SettingDescription& setting : SettingTable()) {
    if (setting.Editor.Page != page) continue;
    if (!grid || setting.Editor.RuleAbove) {
      if (grid) column->addWidget(MakeRule(content, QStringLiteral("Bevel%1").arg(++rules)));
      grid = new QGridLayout;
      grid->setContentsMargins(kSectionMargin, kSectionMargin, kSectionMargin, kSectionMargin);
      grid->setColumnStretch(0, 1);
      column->addLayout(grid);
      sections.push_back(grid);
    }
    QWidget* control = MakeControl(setting, content);
    // The address of the table entry is kept, so the table must stay in place for as long as the
    // dialog lives.
    controls_.push_back({&setting, control});
    // Read once, before anything is added, so that label and control share a row. An empty
    // QGridLayout already counts one row, so the first control lands in row 1.
    const int row = grid->rowCount();
    if (setting.Editor.Control == SettingControl::CheckBox) {
      grid->addWidget(control, row, 0, 1, 2);
      continue;
    }
    auto* label = new QLabel(Text(setting.Editor.Label), content);
    label->setObjectName(LabelName(control->objectName()));
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
    // A hidden field stays in controls_ and is still filled from the settings, but is left out of
    // the width measurement below.
    if (setting.Editor.Control == SettingControl::HiddenTextField) {
      label->setVisible(false);
      control->setVisible(false);
    } else {
      fields.push_back(control);
    }
  }
  column->addStretch(1);

  // One field column across the sections, so that the fields line up.
  int fieldWidth = 0;
  // With size hints of 80 and 120 in two sections, both get a field column of at least 120. Check
  // boxes span both columns and do not count.
  for (const QWidget* field : fields) fieldWidth = std::max(fieldWidth, field->sizeHint().width());
  for (QGridLayout* section : sections) section->setColumnMinimumWidth(1, fieldWidth);
}

QWidget* TfrmConfigure::MakeControl(const SettingDescription& setting, QWidget* parent) {
  return MakeSettingControl(setting, parent);
}

// Compares the text of the names, not the pointers. A setting renamed in the table must be renamed
// in the constructor's calls as well, or the dialog cannot be built.
QWidget* TfrmConfigure::ControlOf(const char* settingName) const {
  for (const Control& control : controls_)
    if (std::string_view(control.setting->Name) == settingName) return control.widget;
  qFatal("no control for setting %s", settingName);
}

void TfrmConfigure::CopySettingsIn() {
  CopySettingsIn(settings_);
}

// The handler is called by hand because toggled is emitted only on a change; if the box already
// has the right state, the inversion page would otherwise keep its old enabled state.
void TfrmConfigure::CopySettingsIn(const Settings& settings) {
  ShowValues(settings);
  // The Octave check box shows the real setting, and the page follows it.
  cbUseOctaveScriptChange(cbUseOctaveScript->isChecked());
}

void TfrmConfigure::ShowValues(const Settings& settings) {
  for (const Control& control : controls_)
    ShowSettingValue(*control.setting, control.widget, settings);
}

void TfrmConfigure::CopySettingsOut(Dialogs& dialogs) {
  // Taken before any control is read, this copy is what refused values are restored from.
  const Settings before = settings_;
  for (const Control& control : controls_) {
    // These two have set their settings already.
    if (control.widget == cbUseOctaveScript || control.widget == eRegClen) continue;
    if (!ReadSettingValue(*control.setting, control.widget, settings_))
      dialogs.ShowErrorAbort(QStringLiteral("Invalid floating point number in '%1' field found.")
                                 .arg(FieldName(*control.setting)));
  }

  // A refused value is reported and its setting keeps the value it had; the
  // check repeats until every remaining value is accepted.
  for (std::size_t refused = 0; refused <= controls_.size(); ++refused) {
    // Each refusal puts the named settings back, so n controls need at most n refusals and one
    // accepted pass: n + 1 rounds. The bound also ends the loop if a restored value is refused
    // again.
    try {
      ValidateSettings(settings_);
      return;
    } catch (const SettingError& error) {
      const bool pair = error.Names().size() > 1;
      dialogs.ShowErrorAbort(QString::fromStdString(error.what()) +
                             (pair ? QStringLiteral(". Both keep their previous values.")
                                   : QStringLiteral(". The previous value is kept.")));
      // Both settings of a pair go back together, since one old value beside one new value could
      // again be inconsistent.
      for (const std::string& name : error.Names()) CopySetting(before, settings_, name);
    }
  }
}

void TfrmConfigure::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  frmConfigureShow();
}

bool TfrmConfigure::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: it goes on to the base class, so the field still handles its loss
  // of focus.
  if (watched == eRegClen && event->type() == QEvent::FocusOut) eRegClenExit();
  return QDialog::eventFilter(watched, event);
}

// Runs at each show event and takes the smoothing state from settings_, whatever CopySettingsIn
// was last given. The spin box is set explicitly because an unchanged check box emits no signal.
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
  // Disabling the page disables every control on it; their values stay and are still read by
  // CopySettingsOut.
  TabSheet2->setEnabled(!checked);
}

void TfrmConfigure::eRegClenExit() {
  // A text that is not a number keeps the previous value.
  if (const std::optional<double> value = TryTextToDouble(eRegClen->text().toStdString()))
    settings_.RegularizationTerm = *value;
}

// Only closes the dialog as accepted; the values reach the settings when the caller then calls
// CopySettingsOut.
void TfrmConfigure::btOKClick() {
  accept();
}

void TfrmConfigure::btDefaultsClick() {
  CopySettingsIn(Settings{});
}

}  // namespace stratovel
