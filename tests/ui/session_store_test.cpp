// The kept session's run settings, in a store file of the test's own: what
// the window writes comes back exactly, and an entry that validation or the
// dialog's control would refuse gives the default instead.

#include "ui/session_store.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>

#include "survey/setting_table.h"
#include "survey/settings.h"

using stratovel::SessionStore;
using stratovel::SettingDescription;
using stratovel::SettingKind;
using stratovel::Settings;
using stratovel::SettingTable;

namespace {

bool Kept(const SettingDescription& setting) {
  return setting.Editor.Page != stratovel::SettingPage::None;
}

}  // namespace

class SessionStoreTest : public QObject {
  Q_OBJECT

 private:
  QString Ini() const { return dir_.filePath(QStringLiteral("session.ini")); }

  std::unique_ptr<SessionStore> Store() const {
    return std::make_unique<SessionStore>(std::make_unique<QSettings>(Ini(), QSettings::IniFormat));
  }

  // The settings loaded from a store holding only this entry.
  Settings LoadedWith(const char* name, const QVariant& entry) const {
    QFile::remove(Ini());
    {
      QSettings raw(Ini(), QSettings::IniFormat);
      raw.setValue(QStringLiteral("settings/") + QString::fromLatin1(name), entry);
    }
    return Store()->LoadSettings();
  }

  QTemporaryDir dir_;

 private slots:
  // Every kept setting, changed to another valid value, comes back exactly.
  void everyKeptSettingRoundTrips() {
    Settings written;
    for (const SettingDescription& setting : SettingTable()) {
      if (!Kept(setting)) continue;
      double value = setting.Default();
      switch (setting.Kind) {
        case SettingKind::Flag:
          value = 1 - value;
          break;
        case SettingKind::Choice:
          value = setting.Choices.back().Value;
          break;
        case SettingKind::Whole:
          value += 3;
          break;
        case SettingKind::Real:
          value = value * 1.25 + 0.1 + 1e-12;
          break;
      }
      QVERIFY2(value != setting.Default(), setting.Name);
      QVERIFY2(setting.Accepts(value) && setting.ControlHolds(value), setting.Name);
      setting.Set(written, value);
    }
    written.CoordinateSystem = "EPSG:25833";
    stratovel::ValidateSettings(written);
    {
      auto store = Store();
      store->SaveSettings(written);
      store->Sync();
    }
    const Settings read = Store()->LoadSettings();
    for (const SettingDescription& setting : SettingTable())
      if (Kept(setting)) QVERIFY2(setting.Get(read) == setting.Get(written), setting.Name);
    QCOMPARE(read.CoordinateSystem, written.CoordinateSystem);
  }

  // Each number that ValidateSettings refuses is refused on loading too, and
  // so is a text where a number belongs.
  void refusesWhatValidationRefuses() {
    for (const SettingDescription& setting : SettingTable()) {
      if (!Kept(setting) ||
          (setting.Kind != SettingKind::Real && setting.Kind != SettingKind::Whole))
        continue;
      QList<QVariant> entries{QStringLiteral("fast")};
      if (std::isfinite(setting.Range.Minimum))
        entries << (setting.Range.MinimumIncluded ? setting.Range.Minimum - 1
                                                  : setting.Range.Minimum);
      if (std::isfinite(setting.Range.Maximum)) entries << setting.Range.Maximum * 2;
      if (setting.Kind == SettingKind::Real) entries << QStringLiteral("nan");
      for (const QVariant& entry : entries) {
        const QByteArray what = QByteArray(setting.Name) + "=" + entry.toString().toUtf8();
        bool valid = false;
        const double value = entry.toDouble(&valid);
        if (valid) {
          Settings refused;
          setting.Set(refused, value);
          bool thrown = false;
          try {
            stratovel::ValidateSettings(refused);
          } catch (const stratovel::SettingError&) {
            thrown = true;
          }
          QVERIFY2(thrown, what.constData());
        }
        const Settings loaded = LoadedWith(setting.Name, entry);
        QVERIFY2(setting.Get(loaded) == setting.Default(), what.constData());
      }
    }
  }

  // The iteration count: 0 (a run of one iteration) and 100 are taken, a
  // count above 100 or a fraction is refused.
  void iterationCount_data() {
    QTest::addColumn<QVariant>("entry");
    QTest::addColumn<int>("loaded");
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("-1") << QVariant(-1) << 6;
    QTest::newRow("1") << QVariant(1) << 1;
    QTest::newRow("100") << QVariant(100) << 100;
    QTest::newRow("101") << QVariant(101) << 6;
    QTest::newRow("2.5") << QVariant(2.5) << 6;
  }

  void iterationCount() {
    QFETCH(QVariant, entry);
    QFETCH(int, loaded);
    QCOMPARE(LoadedWith("IterationCount", entry).IterationCount, loaded);
  }

  // Values that validation refuses together go back to their defaults.
  void inconsistentPairGivesTheDefaults() {
    QFile::remove(Ini());
    {
      QSettings raw(Ini(), QSettings::IniFormat);
      raw.setValue(QStringLiteral("settings/MinVelocity"), 7);
      raw.setValue(QStringLiteral("settings/MaxVelocity"), 6.5);
      raw.setValue(QStringLiteral("settings/DepthPrior"), 4);
    }
    const Settings loaded = Store()->LoadSettings();
    QCOMPARE(loaded.MinVelocity, Settings{}.MinVelocity);
    QCOMPARE(loaded.MaxVelocity, Settings{}.MaxVelocity);
    QCOMPARE(loaded.DepthPrior, 4.0);
  }

  // Choices are kept by name; the names earlier versions wrote still read.
  void choices() {
    using stratovel::DirectWaveVelocityMode;
    QVERIFY(LoadedWith("DirectWaveVelocity", QStringLiteral("all estimates")).DirectWaveVelocity ==
            DirectWaveVelocityMode::AllEstimates);
    QVERIFY(LoadedWith("DirectWaveVelocity", QStringLiteral("median")).DirectWaveVelocity ==
            DirectWaveVelocityMode::LastEstimate);
    QVERIFY(LoadedWith("LayerEquations", QStringLiteral("physical")).LayerEquations ==
            stratovel::LayerEquationKind::Physical);
    // The window has no control for the solver route, so it never keeps one.
    QVERIFY(LoadedWith("SolverRoute", QStringLiteral("eigen")).SolverRoute ==
            stratovel::SolverRouteChoice::Auto);
  }
};

QTEST_MAIN(SessionStoreTest)
#include "session_store_test.moc"
