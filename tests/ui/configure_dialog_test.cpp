// Options > Configure on the offscreen platform: copy-in, copy-out with
// single-precision rounding, the field checks and the controls that act at
// once.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "fake_dialogs.h"
#include "survey/settings.h"
#include "ui/main_window.h"

using stratovel::Settings;
using stratovel::TfrmMain;
using stratovel::testing::FakeDialogs;

namespace {

// The expected texts are compared whole, so they have to follow the dialog's wording exactly. This
// one and the next differ by little more than the word "singular", which is what tells the two SVD
// fields apart when a test fails.
const QString kTolMessage = QStringLiteral(
    "Invalid floating point number in 'The smallest singular value allowed in SVD' field found.");
const QString kNumZeroMessage = QStringLiteral(
    "Invalid floating point number in 'The smallest value allowed in SVD' field found.");
const QString kMinTimeMessage =
    QStringLiteral("Invalid floating point number in 'The smallest arrival time' field found.");

// Exact single-precision roundings: float(0.1) = 0.100000001490116119384765625,
// float(0.01) = 0.00999999977648258209228515625,
// float(0.12) = 0.119999997317790985107421875.
constexpr double kFloatTenth = 0.10000000149011612;
// The nearest float lies just below 0.01, so a grid spacing clamped to the spin box minimum of
// 0.01 is stored slightly under that minimum. Comparing with 0.01 itself would fail at tolerance
// kExact.
constexpr double kFloatHundredth = 0.009999999776482582;
constexpr double kFloatTwelveHundredths = 0.11999999731779099;
// Zero works as a tolerance because Near compares with <=, so equal values still pass.
constexpr double kExact = 0.0;  // tolerance for values that must match bit for bit

// The tolerance is absolute, not relative. At the largest bound checked, 1000000, neighbouring
// doubles lie about 1.2e-10 apart, so a tolerance of 1e-12 demands equality there. A NaN on either
// side makes the comparison false and fails the check.
bool Near(double actual, double expected, double tolerance) {
  return std::abs(actual - expected) <= tolerance;
}

// Finds a control by object name at any depth below the dialog, so names have to be unique across
// its pages. A missing control ends the process through qFatal: QVERIFY expands to a plain return
// and cannot be used in a function that returns a pointer.
template <typename T>
T* Child(QDialog& dialog, const char* name) {
  T* child = dialog.findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

// A window whose Options > Configure is answered by `edit`.
struct Session {
  // The raw pointer is taken before the fake is moved into the window. Ownership passes with the
  // move, so `dialogs` must not be used once the window is gone.
  Session() {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    window = std::make_unique<TfrmMain>(std::move(fake));
    window->show();
  }

  // Installs `edit` as the answer to the next modal dialog, then triggers the menu action, so the
  // outcome can be checked as soon as this returns. True from `edit` stands for OK, false for
  // Cancel. Because it returns bool, QVERIFY and QCOMPARE do not compile directly inside it; tests
  // copy what they see into locals, or call qFatal.
  void Configure(std::function<bool(QDialog&)> edit) {
    dialogs->onModal = std::move(edit);
    window->findChild<QAction*>(QStringLiteral("miConfigure"))->trigger();
  }

  // Runs checks (which may use QCOMPARE) inside the open dialog, then cancels.
  void Inspect(const std::function<void(QDialog&)>& checks) {
    // A failed QCOMPARE in `checks` leaves only that function, not the test slot. The failure is
    // still recorded, the dialog is still cancelled, and the slot runs on after Inspect.
    Configure([&](QDialog& dialog) {
      checks(dialog);
      return false;
    });
  }

  // Returns a reference to the window's own settings, not a copy. A test can change them before
  // opening the dialog, and a reference kept from earlier shows the new values after OK.
  Settings& settings() { return window->CurrentSettings(); }

  FakeDialogs* dialogs;
  std::unique_ptr<TfrmMain> window;
};

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Each test builds its own Session, so edits to one
// window's settings are not handed on through a shared object.
class ConfigureDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Controls and their ranges as the dialog is built.
  void spinBoxRanges_data() {
    // Integer and decimal spin boxes share one table, with the integer limits written as doubles.
    // The literals need their .0, because QtTest checks the type of every entry against its column
    // and a plain 0 would be an int.
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");  // -1: integer spin box
    QTest::newRow("passes") << "seNrOfPass" << 0.0 << 10000.0 << 1.0 << -1;
    QTest::newRow("iterations") << "seNrOfIt" << 0.0 << 100.0 << 1.0 << -1;
    // The only row whose minimum is above 0. Arrival times are divided by the grid spacing, as the
    // tooltip of eMinTime says, so 0 must not be selectable.
    QTest::newRow("grid spacing") << "seScale" << 0.01 << 10000.0 << 1.0 << 2;
    QTest::newRow("velocity prior") << "seVelPrior" << 0.0 << 10.0 << 1.0 << 2;
    QTest::newRow("velocity uncertainty") << "seVelUncert" << 0.0 << 10.0 << 0.1 << 2;
    QTest::newRow("min velocity") << "seMinVel" << 0.0 << 10.0 << 0.1 << 2;
    QTest::newRow("max velocity") << "seMaxVel" << 0.0 << 10.0 << 0.1 << 2;
    QTest::newRow("depth prior") << "seDepthPrior" << 0.0 << 100000.0 << 1.0 << 2;
    QTest::newRow("depth uncertainty") << "seDepthUncert" << 0.0 << 1000000.0 << 1.0 << 2;
  }

  void spinBoxRanges() {
    QFETCH(QString, name);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(int, decimals);
    Session session;
    session.Inspect([&](QDialog& dialog) {
      // QSpinBox and QDoubleSpinBox are unrelated classes apart from their common base, so the
      // lookup also checks the kind: a control with the right name but the other type is not
      // found.
      if (decimals < 0) {
        auto* spin = dialog.findChild<QSpinBox*>(name);
        if (!spin) qFatal("no integer spin box");
        QCOMPARE(spin->minimum(), int(minimum));
        QCOMPARE(spin->maximum(), int(maximum));
        QCOMPARE(spin->singleStep(), int(step));
      } else {
        auto* spin = dialog.findChild<QDoubleSpinBox*>(name);
        if (!spin) qFatal("no decimal spin box");
        QVERIFY(Near(spin->minimum(), minimum, 1e-12));
        QVERIFY(Near(spin->maximum(), maximum, 1e-12));
        QVERIFY(Near(spin->singleStep(), step, 1e-12));
        QCOMPARE(spin->decimals(), decimals);
      }
    });
  }

  // With the defaults the text fields read 0.001, 1E-9 and 0.001; the
  // smoothing box follows its setting (off), so the passes are disabled.
  void copyIn() {
    Session session;
    session.Inspect([](QDialog& dialog) {
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Configure"));
      QCOMPARE(Child<QLineEdit>(dialog, "eTol")->text(), QStringLiteral("0.001"));
      // The text itself is checked, not just the number. A display of 1e-09 would parse to the
      // same value and still fail here.
      QCOMPARE(Child<QLineEdit>(dialog, "eNumZero")->text(), QStringLiteral("1E-9"));
      QCOMPARE(Child<QLineEdit>(dialog, "eMinTime")->text(), QStringLiteral("0.001"));
      QCOMPARE(Child<QLineEdit>(dialog, "eRegClen")->text(), QStringLiteral("0"));
      QCOMPARE(Child<QSpinBox>(dialog, "seNrOfIt")->value(), 6);
      QCOMPARE(Child<QDoubleSpinBox>(dialog, "seMaxVel")->text(), QStringLiteral("6.00"));
      QVERIFY(!Child<QCheckBox>(dialog, "cbSmoothVel")->isChecked());
      // This state is derived from the smoothing box when the dialog opens, without any click
      // having happened.
      QVERIFY(!Child<QSpinBox>(dialog, "seNrOfPass")->isEnabled());
      QVERIFY(!Child<QCheckBox>(dialog, "cbUseOctaveScript")->isChecked());
      QVERIFY(Child<QWidget>(dialog, "TabSheet2")->isEnabled());
      QCOMPARE(Child<QTabWidget>(dialog, "PageControl1")->currentIndex(), 0);
      QVERIFY(Child<QPushButton>(dialog, "btOK")->isDefault());
      // The regularisation field is filled like the others, as its text "0" above shows, but must
      // stay hidden.
      QVERIFY(!Child<QLineEdit>(dialog, "eRegClen")->isVisible());
    });
  }

  void confirmUnchanged() {
    Session session;
    session.Configure([](QDialog&) { return true; });
    const Settings& s = session.settings();
    QVERIFY(session.dialogs->messages.empty());
    // OK without any edit still rewrites this setting: the default 0.1 passes through single
    // precision and comes back as 0.10000000149011612. The comparison therefore also shows that
    // the spin boxes were copied out.
    QVERIFY(Near(s.VelocityUncertainty, kFloatTenth, kExact));
    // Defaults that are exact in single precision stay as they are.
    QVERIFY(Near(s.GridSpacing, 1.0, kExact));
    QVERIFY(Near(s.VelocityPrior, 2.0, kExact));
    QVERIFY(Near(s.MinVelocity, 0.5, kExact));
    QVERIFY(Near(s.MaxVelocity, 6.0, kExact));
    QVERIFY(Near(s.DepthPrior, 2.0, kExact));
    QVERIFY(Near(s.DepthUncertainty, 1.0, kExact));
    // The three text fields keep double precision. Had 0.001 gone through a float it would come
    // back as about 0.00100000004750 and fail the exact comparison; the same holds for 1e-9 below.
    QVERIFY(Near(s.SvdTolerance, 0.001, kExact));
    QVERIFY(Near(s.NumericZero, 1e-9, kExact));
    QVERIFY(Near(s.MinArrivalTime, 0.001, kExact));
    QCOMPARE(s.SmoothPasses, 1);
    QCOMPARE(s.IterationCount, 6);
    QVERIFY(!s.SmoothVelocities);
    QVERIFY(!s.UseOctaveScript);
  }

  void cancelChangesNothing() {
    Session session;
    session.Configure([](QDialog& dialog) {
      Child<QSpinBox>(dialog, "seNrOfIt")->setValue(3);
      Child<QLineEdit>(dialog, "eTol")->setText(QStringLiteral("0.5"));
      Child<QCheckBox>(dialog, "cbSmoothVel")->click();
      // Clearing/setting the smoothing box acts on the passes at once.
      if (!Child<QSpinBox>(dialog, "seNrOfPass")->isEnabled()) qFatal("passes still disabled");
      return false;
    });
    QCOMPARE(session.settings().IterationCount, 6);
    QVERIFY(Near(session.settings().SvdTolerance, 0.001, kExact));
    QVERIFY(!session.settings().SmoothVelocities);
    // Exactly 0.1 here, not kFloatTenth. Even an untouched spin box would leave its rounded value
    // if the copy-out ran, so this shows that Cancel skips the copy-out altogether.
    QVERIFY(Near(session.settings().VelocityUncertainty, 0.1, kExact));
  }

  // Each bad field shows its own message, in field order; the spin boxes
  // and the good fields are still taken.
  void invalidFields_data() {
    QTest::addColumn<QString>("tol");
    QTest::addColumn<QString>("numZero");
    QTest::addColumn<QString>("minTime");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<double>("expectedTol");
    QTest::addColumn<double>("expectedMinTime");
    // The decimal separator is a point, so "1,5" is refused rather than read as 1.5 or cut to 1.
    // The expected arrival time is the default 0.001, meaning that the old value is kept.
    QTest::newRow("comma in arrival time")
        << "1e-3"
        << "1e-9"
        << "1,5" << QStringList{kMinTimeMessage} << 0.001 << 0.001;
    QTest::newRow("all three bad")
        << "abc"
        << ""
        << "1,5" << QStringList{kTolMessage, kNumZeroMessage, kMinTimeMessage} << 0.001 << 0.001;
    // Surrounding spaces and a tab are ignored and an upper-case exponent is accepted: "  2.5E-4 "
    // gives 0.00025 and "\t0.02" gives 0.02, both without a message.
    QTest::newRow("blanks around, exponent") << "  2.5E-4 "
                                             << "1e-12"
                                             << "\t0.02" << QStringList{} << 2.5e-4 << 0.02;
  }

  void invalidFields() {
    QFETCH(QString, tol);
    QFETCH(QString, numZero);
    QFETCH(QString, minTime);
    QFETCH(QStringList, messages);
    QFETCH(double, expectedTol);
    QFETCH(double, expectedMinTime);
    Session session;
    session.Configure([&](QDialog& dialog) {
      Child<QLineEdit>(dialog, "eTol")->setText(tol);
      Child<QLineEdit>(dialog, "eNumZero")->setText(numZero);
      Child<QLineEdit>(dialog, "eMinTime")->setText(minTime);
      Child<QSpinBox>(dialog, "seNrOfIt")->setValue(3);
      return true;
    });
    QStringList shown;
    for (const FakeDialogs::Message& message : session.dialogs->messages) {
      QVERIFY(message.abortBox);
      shown << message.text;
    }
    // Comparing the whole list checks the number of messages and their order as well as the texts,
    // so an additional or repeated message fails too.
    QCOMPARE(shown, messages);
    QCOMPARE(session.settings().IterationCount, 3);
    // Nobody touched this spin box. Its change from 0.1 to the float rounding shows that the
    // copy-out carried on past the bad text fields.
    QVERIFY(Near(session.settings().VelocityUncertainty, kFloatTenth, kExact));
    QVERIFY(Near(session.settings().SvdTolerance, expectedTol, kExact));
    QVERIFY(Near(session.settings().MinArrivalTime, expectedMinTime, kExact));
  }

  // Values a run cannot use are reported by setting name and keep their
  // previous value; the other values are taken (0 iterations among them: a
  // run of 0 performs one iteration).
  void refusedValuesKeepTheirSetting() {
    Session session;
    session.Configure([](QDialog& dialog) {
      Child<QSpinBox>(dialog, "seNrOfIt")->setValue(0);
      // 7 and 6.5 both lie within the 0 to 10 range of their boxes, so neither control stops them;
      // only the comparison of the two values can. Both are exact in single precision, so the
      // message prints them without rounding digits.
      Child<QDoubleSpinBox>(dialog, "seMinVel")->setValue(7);
      Child<QDoubleSpinBox>(dialog, "seMaxVel")->setValue(6.5);
      // "-1" is a well-formed number and passes the check for invalid numbers. It is refused by
      // the lower limit of the setting, hence the different message.
      Child<QLineEdit>(dialog, "eMinTime")->setText(QStringLiteral("-1"));
      Child<QSpinBox>(dialog, "seNrOfPass")->setValue(4);
      Child<QDoubleSpinBox>(dialog, "seScriptTimeout")->setValue(120);
      return true;
    });
    QStringList shown;
    for (const FakeDialogs::Message& message : session.dialogs->messages) {
      QVERIFY(message.abortBox);
      shown << message.text;
    }
    // The messages follow the order of the dialog's checks, not of the edits above: the arrival
    // time is reported first although it was set after the two velocities.
    QCOMPARE(shown, (QStringList{
                        QStringLiteral("MinArrivalTime must be at least 0, not -1. The previous "
                                       "value is kept."),
                        QStringLiteral("MinVelocity (7) must not be greater than MaxVelocity "
                                       "(6.5). Both keep their previous values."),
                    }));
    const Settings& s = session.settings();
    QCOMPARE(s.IterationCount, 0);
    QVERIFY(Near(s.MinArrivalTime, 0.001, kExact));
    QVERIFY(Near(s.MinVelocity, 0.5, kExact));
    // 6.5 alone would be valid beside the old minimum of 0.5, but the two velocities are refused
    // as a pair, so the maximum goes back to 6 as well.
    QVERIFY(Near(s.MaxVelocity, 6.0, kExact));
    QCOMPARE(s.SmoothPasses, 4);
    QVERIFY(Near(s.ScriptTimeoutSeconds, 120.0, kExact));
  }

  // The Octave box acts at once, also on Cancel, and the next dialog shows it.
  void octaveCheckBoxActsAtOnce() {
    Session session;
    // Starts as the opposite of what is expected, so the test fails if the dialog never opens. The
    // two flags further down are preset in the same way.
    bool pageEnabledWhileChecked = true;
    session.Configure([&](QDialog& dialog) {
      Child<QCheckBox>(dialog, "cbUseOctaveScript")->click();
      pageEnabledWhileChecked = Child<QWidget>(dialog, "TabSheet2")->isEnabled();
      return false;
    });
    QVERIFY(!pageEnabledWhileChecked);
    QVERIFY(session.settings().UseOctaveScript);

    bool shownChecked = false, pageEnabled = true;
    session.Configure([&](QDialog& dialog) {
      shownChecked = Child<QCheckBox>(dialog, "cbUseOctaveScript")->isChecked();
      pageEnabled = Child<QWidget>(dialog, "TabSheet2")->isEnabled();
      // The box opened checked, so this click clears it. The dialog is cancelled again, which
      // shows that clearing takes effect at once just as setting does.
      Child<QCheckBox>(dialog, "cbUseOctaveScript")->click();
      return false;
    });
    QVERIFY(shownChecked);
    QVERIFY(!pageEnabled);
    QVERIFY(!session.settings().UseOctaveScript);
  }

  // Typed values outside a range are brought to the nearer bound.
  void typedValueClamped_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    // "0" can be typed, since it may be the start of "0.5", and is raised to the minimum 0.01 when
    // the value is taken. The copy-out then rounds it to single precision.
    QTest::newRow("grid spacing 0") << "seScale"
                                    << "0" << kFloatHundredth;
    // Keys that would leave the range or add a third decimal are refused.
    QTest::newRow("velocity prior 12") << "seVelPrior"
                                       << "12" << 1.0;
    // The keys up to "0.12" are accepted and the final 3 is dropped, so 0.12 is stored as a float.
    // It is not a matter of rounding 0.123.
    QTest::newRow("velocity uncertainty 0.123") << "seVelUncert"
                                                << "0.123" << kFloatTwelveHundredths;
  }

  void typedValueClamped() {
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    Session session;
    session.Configure([&](QDialog& dialog) {
      auto* spin = dialog.findChild<QDoubleSpinBox*>(name);
      if (!spin) qFatal("no spin box");
      spin->setFocus();
      // With the old text selected, the first key replaces it. Otherwise the digits would be
      // inserted into the current text, such as "2.00", and give a different number.
      spin->selectAll();
      QTest::keyClicks(spin, typed);
      return true;
    });
    const Settings& s = session.settings();
    // Any name other than the first two falls through to the velocity uncertainty, so a table row
    // for a further control needs its own branch here.
    const double actual = name == QStringLiteral("seScale")      ? s.GridSpacing
                          : name == QStringLiteral("seVelPrior") ? s.VelocityPrior
                                                                 : s.VelocityUncertainty;
    // 17 significant digits tell any two doubles apart. With the usual 6, both 0.1 and its float
    // rounding would print as 0.1 and the failure text would say nothing.
    QVERIFY2(Near(actual, expected, kExact), qPrintable(QString::number(actual, 'g', 17)));
  }

  // The hidden regularisation field stores its value when it loses the
  // focus, whatever the dialog's result.
  void regularisationFieldExit() {
    Session session;
    session.Configure([](QDialog& dialog) {
      auto* field = Child<QLineEdit>(dialog, "eRegClen");
      if (field->focusPolicy() & Qt::TabFocus) qFatal("eRegClen is a tab stop");
      field->setText(QStringLiteral("2.5"));
      // A hidden field cannot receive the real keyboard focus, so losing it is simulated.
      // sendEvent delivers at once and leaves ownership with the caller, which is why the event
      // may live on the stack; postEvent would need one on the heap.
      QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
      QCoreApplication::sendEvent(field, &focusOut);
      return false;
    });
    QVERIFY(Near(session.settings().RegularizationTerm, 2.5, kExact));
  }

  // "Restore defaults" puts the controls back to the defaults; OK takes
  // them, the direct-wave mode included.
  void restoreDefaults() {
    Session session;
    Settings& settings = session.settings();
    // Values away from the defaults, so that restoring them is visible. The first dialog confirms
    // that the controls really show these values before the button is tried.
    settings.IterationCount = 12;
    settings.GridSpacing = 5;
    settings.SmoothVelocities = true;
    settings.MinArrivalTime = 0.5;
    settings.DirectWaveVelocity = stratovel::DirectWaveVelocityMode::AllEstimates;
    session.Inspect([](QDialog& dialog) {
      auto* mode = Child<QComboBox>(dialog, "cbDirectWaveVel");
      QCOMPARE(mode->currentText(), QStringLiteral("all estimates"));
      QCOMPARE(Child<QSpinBox>(dialog, "seNrOfIt")->value(), 12);
    });
    QString modeShown;
    // Both are preset to the opposite of the expected result. The passes have to end up disabled
    // because the restored smoothing box is off, so the button must also update the controls that
    // depend on others.
    bool smoothShown = true, passesEnabled = true;
    session.Configure([&](QDialog& dialog) {
      Child<QPushButton>(dialog, "btDefaults")->click();
      modeShown = Child<QComboBox>(dialog, "cbDirectWaveVel")->currentText();
      smoothShown = Child<QCheckBox>(dialog, "cbSmoothVel")->isChecked();
      passesEnabled = Child<QSpinBox>(dialog, "seNrOfPass")->isEnabled();
      return true;
    });
    QCOMPARE(modeShown, QStringLiteral("last estimate"));
    QVERIFY(!smoothShown);
    QVERIFY(!passesEnabled);
    QCOMPARE(settings.IterationCount, 6);
    QCOMPARE(settings.GridSpacing, 1.0);
    QVERIFY(!settings.SmoothVelocities);
    QCOMPARE(settings.MinArrivalTime, 0.001);
    QVERIFY(settings.DirectWaveVelocity == stratovel::DirectWaveVelocityMode::LastEstimate);

    // Choosing the other entry afterwards shows that the mode is read from the box on OK and that
    // index 1 stands for AllEstimates. Reordering the entries would break this link.
    session.Configure([](QDialog& dialog) {
      Child<QComboBox>(dialog, "cbDirectWaveVel")->setCurrentIndex(1);
      return true;
    });
    QVERIFY(settings.DirectWaveVelocity == stratovel::DirectWaveVelocityMode::AllEstimates);
  }

  // The layer equations are shown as set, taken on OK, and put back by
  // "Restore defaults".
  void layerEquations() {
    Session session;
    Settings& settings = session.settings();
    settings.LayerEquations = stratovel::LayerEquationKind::Physical;
    session.Inspect([](QDialog& dialog) {
      QCOMPARE(Child<QComboBox>(dialog, "cbLayerEquations")->currentText(),
               QStringLiteral("physical"));
    });
    session.Configure([](QDialog& dialog) {
      Child<QComboBox>(dialog, "cbLayerEquations")->setCurrentIndex(0);
      return true;
    });
    QVERIFY(settings.LayerEquations == stratovel::LayerEquationKind::AsInEarlierVersions);
    // OK has just set the default kind. Without going back to Physical, the check after "Restore
    // defaults" would pass even if the button ignored this box.
    settings.LayerEquations = stratovel::LayerEquationKind::Physical;
    session.Configure([](QDialog& dialog) {
      Child<QPushButton>(dialog, "btDefaults")->click();
      return true;
    });
    QVERIFY(settings.LayerEquations == stratovel::LayerEquationKind::AsInEarlierVersions);
  }

  void reusePreviousSlowness() {
    Session session;
    Settings& settings = session.settings();
    session.Configure([](QDialog& dialog) {
      auto* box = Child<QCheckBox>(dialog, "cbReusePrevious");
      if (!box->isChecked()) return false;
      box->setChecked(false);
      return true;
    });
    QVERIFY(!settings.ReusePreviousSlowness);
  }

  // Metres and milliseconds give km/s, and the tooltip says so.
  void velocityEstimateTooltipUnit() {
    Session session;
    session.Inspect([](QDialog& dialog) {
      // One metre per millisecond is 1000 m/s, that is 1 km/s: 20 m in 10 ms gives 2 m/ms, or 2
      // km/s, with no conversion factor.
      const QString tip = Child<QDoubleSpinBox>(dialog, "seVelPrior")->toolTip();
      QVERIFY(tip.contains(QStringLiteral("km/s")));
      QVERIFY(!tip.contains(QStringLiteral("in meters per second")));
    });
  }

  // Every setting with a unit names it as the program holds it: a .sgt
  // file's times are held in milliseconds even when written in seconds, the
  // smallest arrival time is compared with the scaled times, the a-priori
  // thickness enters the scaled system unchanged (grid cells) and the
  // velocity deviation is that of the slowness.
  void settingTooltipsStateTheHeldUnit_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("eMinTime") << "eMinTime"
                              << QStringList{"milliseconds for a .sgt file",
                                             "divided by the grid spacing"};
    QTest::newRow("seScriptTimeout") << "seScriptTimeout" << QStringList{"in seconds"};
    QTest::newRow("seScale") << "seScale" << QStringList{"the survey's distance unit"};
    QTest::newRow("seStationTie") << "seStationTie" << QStringList{"the survey's distance unit"};
    QTest::newRow("seKnownDepthUncert")
        << "seKnownDepthUncert" << QStringList{"the survey's distance unit"};
    QTest::newRow("seDepthPrior") << "seDepthPrior" << QStringList{"grid cells", "20 m"};
    QTest::newRow("seDepthUncert") << "seDepthUncert" << QStringList{"grid cells"};
    QTest::newRow("seVelPrior") << "seVelPrior" << QStringList{"per millisecond for a .sgt"};
    QTest::newRow("seMinVel") << "seMinVel" << QStringList{"km/s"};
    QTest::newRow("seMaxVel") << "seMaxVel" << QStringList{"km/s"};
    // Since m/ms equals km/s, slowness is in ms/m. A velocity of 2 has slowness 0.5; a deviation
    // of 0.1 spans 0.4 to 0.6, which is about 2.5 down to 1.67 km/s, so it is not a symmetric
    // velocity error.
    QTest::newRow("seVelUncert") << "seVelUncert" << QStringList{"slowness 1/v", "ms/m"};
    QTest::newRow("seChangeTol") << "seChangeTol" << QStringList{"a share"};
    QTest::newRow("sePriorOnlyRatio") << "sePriorOnlyRatio" << QStringList{"a share"};
    QTest::newRow("eTol") << "eTol" << QStringList{"Unit: none"};
    QTest::newRow("eNumZero") << "eNumZero" << QStringList{"Unit: none"};
  }

  void settingTooltipsStateTheHeldUnit() {
    QFETCH(QString, control);
    QFETCH(QStringList, mentions);
    Session session;
    session.Inspect([&](QDialog& dialog) {
      QWidget* field = dialog.findChild<QWidget*>(control);
      QVERIFY(field);
      const QString tip = field->toolTip();
      for (const QString& mention : mentions) QVERIFY2(tip.contains(mention), qPrintable(tip));
      QVERIFY2(!tip.contains(QStringLiteral("units in your input file")), qPrintable(tip));
    });
  }

  // Every number field of the dialog has a tooltip that states its unit,
  // but for the counts, which have none.
  void everyNumberFieldStatesItsUnit() {
    Session session;
    session.Inspect([&](QDialog& dialog) {
      const QStringList counts{QStringLiteral("seNrOfPass"), QStringLiteral("seNrOfIt")};
      QList<QWidget*> fields;
      for (QAbstractSpinBox* box : dialog.findChildren<QAbstractSpinBox*>()) fields << box;
      // Each spin box holds a line edit of its own, which has no tooltip text to check and is
      // skipped through its parent. The visibility test drops the hidden regularisation field.
      for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(edit->parent()) && edit->isVisibleTo(&dialog))
          fields << edit;
      // Guards the loop below, which would pass without checking anything if the search found no
      // fields.
      QVERIFY(fields.size() > 10);
      for (QWidget* field : fields) {
        if (counts.contains(field->objectName())) continue;
        QVERIFY2(field->toolTip().contains(QStringLiteral("Unit: ")),
                 qPrintable(field->objectName() + QStringLiteral(": ") + field->toolTip()));
      }
    });
  }

  // Every label as the user knows it, beside its control.
  void labels_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    // Texts are matched character by character, so the colon counts: the label for the passes has
    // none. A changed caption needs the same change here.
    const char* const rows[][2] = {
        {"seNrOfPass", "Number of passes"},
        {"seScale", "Grid Spacing:"},
        {"seNrOfIt", "Number of iterations:"},
        {"eRegClen", "Regularizacni clen:"},
        {"cbDirectWaveVel", "Direct-wave velocity per cell:"},
        {"cbLayerEquations", "Layer equations:"},
        {"seScriptTimeout", "Script time limit [s]:"},
        {"seVelPrior", "Velocity estimate (a priori information):"},
        {"seVelUncert", "Uncertainity of the velocity estimate:"},
        {"seMinVel", "Minimal velocity allowed in model:"},
        {"seMaxVel", "Maximum velocity allowed in model:"},
        {"seDepthPrior", "Depth estimate (a priori information):"},
        {"seDepthUncert", "Uncertainity of the depth estimate:"},
        {"eTol", "The smallest singular value allowed in SVD:"},
        {"eNumZero", "The smallest value allowed in SVD:"},
        {"eMinTime", "The smallest arrival time:"},
    };
    for (const auto& row : rows)
      QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
  }

  void labels() {
    QFETCH(QString, control);
    QFETCH(QString, label);
    Session session;
    session.Inspect([&](QDialog& dialog) {
      QWidget* field = dialog.findChild<QWidget*>(control);
      QVERIFY(field);
      // Labels are matched through their buddy link, not their position. Comparing the collected
      // list with a single entry demands exactly one label per control; none or two would fail.
      QStringList found;
      for (const QLabel* candidate : dialog.findChildren<QLabel*>())
        if (candidate->buddy() == field) found << candidate->text();
      QCOMPARE(found, QStringList{label});
    });
  }

  void checkBoxCaptionsAndTooltips() {
    Session session;
    session.Inspect([](QDialog& dialog) {
      QCOMPARE(Child<QCheckBox>(dialog, "cbSmoothVel")->text(),
               QStringLiteral("Smooth Velocities"));
      QCOMPARE(Child<QCheckBox>(dialog, "cbUseOctaveScript")->text(),
               QStringLiteral("Use Octave Script"));
      QCOMPARE(Child<QCheckBox>(dialog, "cbSmoothVel")->toolTip(),
               QStringLiteral("Smoothes velocities of direct wave (velocities in the uppermost "
                              "layer) by running average.\nWidth of the averaging window is 3 "
                              "samples."));
      QCOMPARE(Child<QSpinBox>(dialog, "seNrOfPass")->toolTip(),
               QStringLiteral("The number of passes which will be used\nto smooth velocities in "
                              "the uppermost layer."));
      // Only the beginning is compared. The unit that follows is covered by the tooltip tests
      // above and may be reworded without touching this check.
      QVERIFY(Child<QLineEdit>(dialog, "eMinTime")
                  ->toolTip()
                  .startsWith(QStringLiteral(
                      "The smallest arrival time which will be considered to be valid.\n"
                      "The arrival times smaller than this one will be ignored.\nUnit: ")));
    });
  }

  // On both pages, at the initial size and enlarged, every visible label and
  // field lies inside the page's visible part and none covers another.
  void nothingOverlaps_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("initial") << QSize(420, 400);
    QTest::newRow("enlarged") << QSize(800, 600);
  }

  void nothingOverlaps() {
    QFETCH(QSize, size);
    Session session;
    session.Inspect([&](QDialog& dialog) {
      dialog.resize(size);
      auto* pages = Child<QTabWidget>(dialog, "PageControl1");
      for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        // Lets the pending layout and resize events run for the page just selected. Without this
        // the rectangles read below could still be those from before the change.
        QCoreApplication::processEvents();
        QWidget* sheet = pages->widget(page);
        const QRect visible = sheet->rect();
        std::vector<std::pair<QString, QRect>> placed;
        for (QWidget* child : sheet->findChildren<QWidget*>()) {
          // Only labels and input controls count. Frames and other containers enclose their
          // contents by design and would be reported as overlapping them.
          const bool control = qobject_cast<QLabel*>(child) ||
                               qobject_cast<QAbstractButton*>(child) ||
                               qobject_cast<QAbstractSpinBox*>(child) ||
                               qobject_cast<QComboBox*>(child) || qobject_cast<QLineEdit*>(child);
          // The line edit inside a spin box is part of it.
          if (!control || !child->isVisibleTo(sheet) || child->objectName().isEmpty() ||
              child->objectName().startsWith(QStringLiteral("qt_")))
            continue;
          // Positions are converted to page coordinates, because x() and y() are relative to the
          // direct parent and could not be compared between controls nested at different depths.
          const QRect rect(child->mapTo(sheet, QPoint(0, 0)), child->size());
          QVERIFY2(visible.contains(rect), qPrintable(child->objectName()));
          // Comparing each control with those already placed covers every pair once. Touching is
          // allowed: a QRect of width 10 at x = 0 covers pixels 0 to 9 and does not intersect one
          // starting at 10.
          for (const auto& [name, other] : placed)
            QVERIFY2(!rect.intersects(other), qPrintable(child->objectName() + " / " + name));
          placed.emplace_back(child->objectName(), rect);
        }
        QVERIFY(placed.size() >= 9);
      }
    });
  }

  // Enlarging the dialog widens the separator line across the whole page
  // and keeps Cancel at the right edge; it cannot be made smaller than its
  // initial size.
  void resizing() {
    Session session;
    QSize minimum, shrunk;
    int bevelWidth = 0, pageWidth = 0, cancelX = 0, okX = 0;
    session.Configure([&](QDialog& dialog) {
      minimum = dialog.minimumSize();
      dialog.resize(600, 480);
      // The enlarged geometry has to be read before the second resize below, which would overwrite
      // it.
      bevelWidth = Child<QFrame>(dialog, "Bevel1")->width();
      pageWidth = Child<QWidget>(dialog, "TabSheet1")->width();
      cancelX = Child<QPushButton>(dialog, "btCancel")->x();
      okX = Child<QPushButton>(dialog, "btOK")->x();
      dialog.resize(300, 300);
      shrunk = dialog.size();
      return false;
    });
    QCOMPARE(minimum, QSize(420, 400));
    QCOMPARE(bevelWidth, pageWidth);
    // Leaves up to 10 pixels for the frame of the tab widget: at a dialog width of 600 the page
    // must be wider than 590.
    QVERIFY2(pageWidth > 600 - 10, qPrintable(QString::number(pageWidth)));
    // Cancel sits at x = 277 in the initial width of 420, so its left edge is 143 from the right.
    // At width 600 that gives 457, while OK keeps its distance of 40 from the left.
    QCOMPARE(cancelX, 600 - (420 - 277));
    QCOMPARE(okX, 40);
    QCOMPARE(shrunk, QSize(420, 400));
  }
};

// Provides main() with an application object and runs the slots. As the Q_OBJECT class is defined
// in a .cpp file, its generated moc code has to be included here or the program does not link.
QTEST_MAIN(ConfigureDialogTest)
#include "configure_dialog_test.moc"
