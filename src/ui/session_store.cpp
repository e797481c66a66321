#include "ui/session_store.h"

#include <QSettings>
#include <QVariant>
#include <cmath>
#include <utility>

#include "survey/known_velocity_row.h"

namespace stratovel {
namespace {

const QString kSettingsGroup = QStringLiteral("settings");
const QString kKnownVelocities = QStringLiteral("knownVelocities");
const QString kRecentFiles = QStringLiteral("recentFiles");
const QString kMapGroup = QStringLiteral("modelMap");
const QString kSgtTimeUnit = QStringLiteral("sgtTimeUnit");

// With the ranges of their spin boxes.
struct WholeSetting {
  const char* name;
  int Settings::*member;
  int minimum, maximum;
};
constexpr WholeSetting kWholes[] = {
    {"SmoothPasses", &Settings::SmoothPasses, 0, 10000},
    {"IterationCount", &Settings::IterationCount, 0, 100},
};

QString Key(const char* name) {
  return QString::fromLatin1(name);
}

}  // namespace

SessionStore::SessionStore(std::unique_ptr<QSettings> store) : store_(std::move(store)) {}

SessionStore::~SessionStore() = default;

std::unique_ptr<SessionStore> SessionStore::ForUser() {
  return std::make_unique<SessionStore>(
      std::make_unique<QSettings>(QStringLiteral("Stratovel"), QStringLiteral("Stratovel")));
}

Settings SessionStore::LoadSettings() const {
  Settings settings;
  store_->beginGroup(kSettingsGroup);
  for (const RealSettingField& real : RealSettingFields()) {
    bool ok = false;
    const double value = store_->value(Key(real.Name)).toDouble(&ok);
    if (ok && std::isfinite(value)) settings.*real.Member = value;
  }
  if (!(settings.GridSpacing >= 0.01 && settings.GridSpacing <= 10000))
    settings.GridSpacing = Settings{}.GridSpacing;
  for (const WholeSetting& whole : kWholes) {
    bool ok = false;
    const int value = store_->value(Key(whole.name)).toInt(&ok);
    if (ok && value >= whole.minimum && value <= whole.maximum) settings.*whole.member = value;
  }
  for (const FlagSettingField& flag : FlagSettingFields()) {
    const QVariant value = store_->value(Key(flag.Name));
    if (value.isValid()) settings.*flag.Member = value.toBool();
  }
  DirectWaveVelocityFromName(
      store_->value(QStringLiteral("DirectWaveVelocity")).toString().toStdString(),
      settings.DirectWaveVelocity);
  if (store_->value(QStringLiteral("LayerEquations")).toString() == QStringLiteral("physical"))
    settings.LayerEquations = LayerEquationKind::Physical;
  settings.CoordinateSystem =
      store_->value(QStringLiteral("CoordinateSystem")).toString().toStdString();
  store_->endGroup();
  return settings;
}

void SessionStore::SaveSettings(const Settings& settings) {
  store_->beginGroup(kSettingsGroup);
  for (const RealSettingField& real : RealSettingFields())
    store_->setValue(Key(real.Name), settings.*real.Member);
  for (const WholeSetting& whole : kWholes)
    store_->setValue(Key(whole.name), settings.*whole.member);
  for (const FlagSettingField& flag : FlagSettingFields())
    store_->setValue(Key(flag.Name), settings.*flag.Member);
  store_->setValue(QStringLiteral("DirectWaveVelocity"),
                   QString::fromLatin1(DirectWaveVelocityName(settings.DirectWaveVelocity)));
  store_->setValue(QStringLiteral("LayerEquations"),
                   settings.LayerEquations == LayerEquationKind::Physical
                       ? QStringLiteral("physical")
                       : QStringLiteral("earlier"));
  store_->setValue(QStringLiteral("CoordinateSystem"),
                   QString::fromStdString(settings.CoordinateSystem));
  store_->endGroup();
}

std::vector<KnownVelocityRow> SessionStore::LoadKnownVelocities() const {
  std::vector<KnownVelocityRow> rows;
  const int count = store_->beginReadArray(kKnownVelocities);
  for (int i = 0; i < count; ++i) {
    store_->setArrayIndex(i);
    auto text = [&](const char* key) { return store_->value(Key(key)).toString().toStdString(); };
    rows.push_back({text("x"), text("y"), text("velocity"), text("layer")});
  }
  store_->endArray();
  return rows;
}

void SessionStore::SaveKnownVelocities(const std::vector<KnownVelocityRow>& rows) {
  store_->remove(kKnownVelocities);
  store_->beginWriteArray(kKnownVelocities, static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    store_->setArrayIndex(static_cast<int>(i));
    store_->setValue(QStringLiteral("x"), QString::fromStdString(rows[i].X));
    store_->setValue(QStringLiteral("y"), QString::fromStdString(rows[i].Y));
    store_->setValue(QStringLiteral("velocity"), QString::fromStdString(rows[i].Velocity));
    store_->setValue(QStringLiteral("layer"), QString::fromStdString(rows[i].Layer));
  }
  store_->endArray();
}

QStringList SessionStore::RecentFiles() const {
  QStringList files = store_->value(kRecentFiles).toStringList();
  files.removeAll(QString());
  files.removeDuplicates();
  while (files.size() > kMaxRecentFiles) files.removeLast();
  return files;
}

void SessionStore::AddRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kMaxRecentFiles) files.removeLast();
  store_->setValue(kRecentFiles, files);
}

MapDisplayChoices SessionStore::LoadMapDisplay() const {
  MapDisplayChoices choices;
  store_->beginGroup(kMapGroup);
  for (const auto& [name, member] :
       {std::pair{"ShowUnconstrained", &MapDisplayChoices::ShowUnconstrained},
        std::pair{"AutoColourRange", &MapDisplayChoices::AutoColourRange}}) {
    const QVariant value = store_->value(Key(name));
    if (value.isValid()) choices.*member = value.toBool();
  }
  for (const auto& [name, member] : {std::pair{"ColourMin", &MapDisplayChoices::ColourMin},
                                     std::pair{"ColourMax", &MapDisplayChoices::ColourMax}}) {
    bool ok = false;
    const double value = store_->value(Key(name)).toDouble(&ok);
    if (ok && std::isfinite(value)) choices.*member = value;
  }
  store_->endGroup();
  return choices;
}

void SessionStore::SaveMapDisplay(const MapDisplayChoices& choices) {
  store_->beginGroup(kMapGroup);
  store_->setValue(QStringLiteral("ShowUnconstrained"), choices.ShowUnconstrained);
  store_->setValue(QStringLiteral("AutoColourRange"), choices.AutoColourRange);
  store_->setValue(QStringLiteral("ColourMin"), choices.ColourMin);
  store_->setValue(QStringLiteral("ColourMax"), choices.ColourMax);
  store_->endGroup();
}

TimeUnit SessionStore::LoadSgtTimeUnit() const {
  return store_->value(kSgtTimeUnit).toString() == QStringLiteral("ms") ? TimeUnit::Milliseconds
                                                                        : TimeUnit::Seconds;
}

void SessionStore::SaveSgtTimeUnit(TimeUnit unit) {
  store_->setValue(kSgtTimeUnit,
                   unit == TimeUnit::Milliseconds ? QStringLiteral("ms") : QStringLiteral("s"));
}

void SessionStore::Sync() {
  store_->sync();
}

}  // namespace stratovel
