/*
 * Maps the window's state to entries of a QSettings store and back. Loading starts from default
 * values and takes over only entries that pass their checks, so a missing or damaged entry costs
 * no more than its own value. Lists and tables are removed before they are rewritten, so that
 * nothing of a longer earlier version stays behind. The store is shared by all methods and carries
 * a current group or array, so each method that opens one has to close it before it returns.
 */
#include "ui/session_store.h"

#include <QSettings>
#include <QVariant>
#include <cmath>
#include <optional>
#include <utility>

#include "survey/known_velocity_row.h"
#include "survey/setting_table.h"

namespace stratovel {
namespace {

// These names are the keys in stores that users already have. Changing one makes the saved entry
// look missing, and loading then falls back to the default.
const QString kSettingsGroup = QStringLiteral("settings");
const QString kKnownVelocities = QStringLiteral("knownVelocities");
const QString kKnownDepths = QStringLiteral("knownDepths");
const QString kRecentFiles = QStringLiteral("recentFiles");
const QString kRecentProjects = QStringLiteral("recentProjects");
const QString kMapGroup = QStringLiteral("modelMap");
const QString kColourRanges = QStringLiteral("colourRanges");
const QString kSgtTimeUnit = QStringLiteral("sgtTimeUnit");
const QString kWindowGeometry = QStringLiteral("window/geometry");
const QString kSplitterGroup = QStringLiteral("window/splitters");

QString Key(const char* name) {
  return QString::fromLatin1(name);
}

// The window changes only the settings that have a control in its dialog;
// it keeps those.
bool Kept(const SettingDescription& setting) {
  return setting.Editor.Page != SettingPage::None;
}

// The stored entry as a value of setting; nothing when it is not one.
std::optional<double> StoredValue(const SettingDescription& setting, const QVariant& entry) {
  bool ok = false;
  switch (setting.Kind) {
    case SettingKind::Real:
    case SettingKind::Whole: {
      const double value = entry.toDouble(&ok);
      if (ok) return value;
      return std::nullopt;
    }
    case SettingKind::Flag:
      // A flag has no invalid entry: Qt reads the texts "0" and "false" and an empty text as
      // false, and other texts as true.
      return entry.toBool() ? 1.0 : 0.0;
    case SettingKind::Choice:
      // A choice is looked up by its text, not its number, so a text that no choice has gives
      // nothing and the default stays.
      if (const SettingChoice* choice = setting.FindChoice(entry.toString().toStdString()))
        return choice->Value;
      return std::nullopt;
  }
  return std::nullopt;
}

// The counterpart of StoredValue: each kind has to be written in a form that StoredValue reads
// back, which for a choice is its text. Whole numbers are written as int, so that the entry
// carries no decimals.
QVariant EntryOf(const SettingDescription& setting, double value) {
  switch (setting.Kind) {
    case SettingKind::Whole:
      return static_cast<int>(value);
    case SettingKind::Flag:
      return value != 0;
    case SettingKind::Choice:
      return QString::fromStdString(setting.ValueText(value));
    case SettingKind::Real:
      break;
  }
  return value;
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
  for (const SettingDescription& setting : SettingTable()) {
    const QVariant entry = store_->value(Key(setting.Name));
    if (!Kept(setting) || !entry.isValid()) continue;
    const std::optional<double> value = StoredValue(setting, entry);
    // Both tests are needed: a value may be acceptable to the run and still lie outside what the
    // dialog's control can show, and the control would then change it silently.
    if (value && setting.Accepts(*value) && setting.ControlHolds(*value))
      setting.Set(settings, *value);
  }
  // The coordinate system is a text and is read apart from the loop, whose values are all numbers.
  // A missing entry gives an empty text.
  settings.CoordinateSystem =
      store_->value(QStringLiteral("CoordinateSystem")).toString().toStdString();
  store_->endGroup();
  // Values the run would refuse together (MinVelocity above MaxVelocity)
  // go back to their defaults as well.
  const Settings defaults;
  // Each pass resets the settings named in the error and validates again, as a reset value may
  // conflict with another stored one. The bound ends the loop even if resetting does not satisfy
  // the validation: a table of 30 settings allows at most 31 passes.
  for (std::size_t refused = 0; refused <= SettingTable().size(); ++refused) {
    try {
      ValidateSettings(settings);
      break;
    } catch (const SettingError& error) {
      for (const std::string& name : error.Names()) CopySetting(defaults, settings, name);
    }
  }
  return settings;
}

void SessionStore::SaveSettings(const Settings& settings) {
  store_->beginGroup(kSettingsGroup);
  // Uses the same Kept test as LoadSettings, so that entries are written only for settings that
  // are also read back.
  for (const SettingDescription& setting : SettingTable())
    if (Kept(setting)) store_->setValue(Key(setting.Name), EntryOf(setting, setting.Get(settings)));
  store_->setValue(QStringLiteral("CoordinateSystem"),
                   QString::fromStdString(settings.CoordinateSystem));
  store_->endGroup();
}

std::vector<KnownVelocityRow> SessionStore::LoadKnownVelocities() const {
  std::vector<KnownVelocityRow> rows;
  // The count is 0 when no array was stored, which gives an empty table.
  const int count = store_->beginReadArray(kKnownVelocities);
  for (int i = 0; i < count; ++i) {
    store_->setArrayIndex(i);
    // Cells stay text, as typed in the table, and are not checked here; a missing cell becomes an
    // empty text.
    auto text = [&](const char* key) { return store_->value(Key(key)).toString().toStdString(); };
    rows.push_back({text("x"), text("y"), text("velocity"), text("layer")});
  }
  store_->endArray();
  return rows;
}

void SessionStore::SaveKnownVelocities(const std::vector<KnownVelocityRow>& rows) {
  // Writing an array replaces only the entries it reaches. Without the removal, saving 2 rows over
  // 5 would leave the cells of rows 3 to 5 in the store.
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

std::vector<KnownDepthRow> SessionStore::LoadKnownDepths() const {
  std::vector<KnownDepthRow> rows;
  const int count = store_->beginReadArray(kKnownDepths);
  for (int i = 0; i < count; ++i) {
    store_->setArrayIndex(i);
    auto text = [&](const char* key) { return store_->value(Key(key)).toString().toStdString(); };
    // The values fill the row by position, so their order has to follow the member order of
    // KnownDepthRow.
    rows.push_back({text("x"), text("y"), text("depth"), text("layer"), text("deviation")});
  }
  store_->endArray();
  return rows;
}

void SessionStore::SaveKnownDepths(const std::vector<KnownDepthRow>& rows) {
  store_->remove(kKnownDepths);
  store_->beginWriteArray(kKnownDepths, static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    store_->setArrayIndex(static_cast<int>(i));
    // The order has to match kKnownDepthFields, whose names become the keys, and these have to be
    // the keys that LoadKnownDepths asks for.
    const std::string* texts[] = {&rows[i].X, &rows[i].Y, &rows[i].Depth, &rows[i].Layer,
                                  &rows[i].Deviation};
    for (int k = 0; k < 5; ++k)
      store_->setValue(QString::fromLatin1(kKnownDepthFields[k]),
                       QString::fromStdString(*texts[k]));
  }
  store_->endArray();
}

QStringList SessionStore::RecentList(const QString& key) const {
  QStringList files = store_->value(key).toStringList();
  // The stored list may come from outside this class, so it is cleaned on each read.
  // removeDuplicates() keeps the first occurrence, which is the most recent one.
  files.removeAll(QString());
  files.removeDuplicates();
  while (files.size() > kMaxRecentFiles) files.removeLast();
  return files;
}

void SessionStore::AddToRecentList(const QString& key, const QString& path) {
  QStringList files = RecentList(key);
  // Removing the path first moves a known file to the front instead of listing it twice: adding C
  // to A, B, C gives C, A, B. A ninth path pushes out the last of eight. Paths are compared as
  // plain text.
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kMaxRecentFiles) files.removeLast();
  store_->setValue(key, files);
}

QStringList SessionStore::RecentFiles() const {
  return RecentList(kRecentFiles);
}
void SessionStore::AddRecentFile(const QString& path) {
  AddToRecentList(kRecentFiles, path);
}
QStringList SessionStore::RecentProjects() const {
  return RecentList(kRecentProjects);
}
void SessionStore::AddRecentProject(const QString& path) {
  AddToRecentList(kRecentProjects, path);
}

// The colour limits are kept per quantity in modelMap/colourRanges/<name>.
// Entries of earlier versions held one range for every quantity
// (AutoColourRange, ColourMin, ColourMax); they are not taken over, as they
// would give each quantity the limits of whichever one they were set for.
MapDisplayChoices SessionStore::LoadMapDisplay() const {
  MapDisplayChoices choices;
  store_->beginGroup(kMapGroup);
  const QVariant show = store_->value(QStringLiteral("ShowUnconstrained"));
  if (show.isValid()) choices.ShowUnconstrained = show.toBool();
  store_->beginGroup(kColourRanges);
  // Within the two open groups, each child group is one quantity's name, so quantities need no
  // fixed list here.
  for (const QString& name : store_->childGroups()) {
    bool minOk = false, maxOk = false;
    const double min = store_->value(name + QStringLiteral("/Min")).toDouble(&minOk);
    const double max = store_->value(name + QStringLiteral("/Max")).toDouble(&maxOk);
    // Texts such as "nan" and "inf" convert without an error, hence the separate test for finite
    // numbers. A quantity that fails gets no entry at all, not half a range.
    if (minOk && maxOk && std::isfinite(min) && std::isfinite(max))
      choices.ColourRanges[name.toStdString()] = ColourLimits{min, max};
  }
  store_->endGroup();
  store_->endGroup();
  return choices;
}

void SessionStore::SaveMapDisplay(const MapDisplayChoices& choices) {
  store_->beginGroup(kMapGroup);
  for (const char* old : {"AutoColourRange", "ColourMin", "ColourMax"}) store_->remove(Key(old));
  store_->setValue(QStringLiteral("ShowUnconstrained"), choices.ShowUnconstrained);
  // Clears the whole group, so that a quantity no longer in the choices does not get its old
  // limits back at the next load.
  store_->remove(kColourRanges);
  store_->beginGroup(kColourRanges);
  for (const auto& [name, limits] : choices.ColourRanges) {
    const QString quantity = QString::fromStdString(name);
    store_->setValue(quantity + QStringLiteral("/Min"), limits.Min);
    store_->setValue(quantity + QStringLiteral("/Max"), limits.Max);
  }
  store_->endGroup();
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

QByteArray SessionStore::LoadWindowGeometry() const {
  return store_->value(kWindowGeometry).toByteArray();
}

QMap<QString, QByteArray> SessionStore::LoadSplitterStates() const {
  QMap<QString, QByteArray> states;
  store_->beginGroup(kSplitterGroup);
  // The keys in this group are the splitters' object names, so renaming a splitter loses its
  // stored position.
  for (const QString& name : store_->childKeys()) states[name] = store_->value(name).toByteArray();
  store_->endGroup();
  return states;
}

void SessionStore::SaveWindowLayout(const QByteArray& geometry,
                                    const QMap<QString, QByteArray>& splitters) {
  // Written before the group is opened, because the key already holds its full path and an open
  // group would be put in front of it.
  store_->setValue(kWindowGeometry, geometry);
  store_->beginGroup(kSplitterGroup);
  for (auto it = splitters.begin(); it != splitters.end(); ++it)
    store_->setValue(it.key(), it.value());
  store_->endGroup();
}

// QSettings otherwise writes at a time of its own choosing, at the latest when it is destroyed.
// sync() also takes in changes that other programs made to the store.
void SessionStore::Sync() {
  store_->sync();
}

}  // namespace stratovel
