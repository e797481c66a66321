#pragma once
// What the window keeps from one session to the next, in a QSettings store:
// the run settings, the known-velocity table, the recently opened files and
// projects, the
// display choices of the "Model" page's map, the time unit last chosen
// for a .sgt file, and the window's geometry and splitter positions.
// The program uses the user's store (ForUser); tests hand in a store of
// their own, so that they never touch the user's.
//
// Loading never fails: a missing entry, or one that is not a valid value of
// its setting, keeps the default. A run setting's entry is valid when the
// setting table (survey/setting_table.h) accepts it, as ValidateSettings
// does, and the dialog's control can hold it: not a text where a number
// belongs, an iteration count of 0 or one beyond its spin box, an unknown
// direct-wave mode; a pair that validation refuses together
// (MinVelocity above MaxVelocity) goes back to the defaults. The window
// keeps the settings that have a control in the dialog, and the coordinate
// system. A quantity's colour limits that are not both finite numbers give
// it the automatic scale.

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <memory>
#include <vector>

#include "common/host.h"
#include "survey/known_depth.h"
#include "survey/known_velocity_row.h"
#include "survey/settings.h"
#include "survey/sgt_file.h"
#include "ui/map_display_choices.h"

class QSettings;

namespace stratovel {

class SessionStore {
 public:
  static constexpr int kMaxRecentFiles = 8;

  explicit SessionStore(std::unique_ptr<QSettings> store);
  ~SessionStore();
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  // The store of the user running the program (organisation and application
  // "Stratovel").
  static std::unique_ptr<SessionStore> ForUser();

  Settings LoadSettings() const;
  void SaveSettings(const Settings& settings);

  std::vector<KnownVelocityRow> LoadKnownVelocities() const;
  void SaveKnownVelocities(const std::vector<KnownVelocityRow>& rows);
  std::vector<KnownDepthRow> LoadKnownDepths() const;
  void SaveKnownDepths(const std::vector<KnownDepthRow>& rows);

  // Most recent first, each path once, at most kMaxRecentFiles: the
  // surveys opened, and apart from them the projects opened or saved.
  QStringList RecentFiles() const;
  void AddRecentFile(const QString& path);
  QStringList RecentProjects() const;
  void AddRecentProject(const QString& path);

  MapDisplayChoices LoadMapDisplay() const;
  void SaveMapDisplay(const MapDisplayChoices& choices);
  // Seconds unless milliseconds were chosen.
  TimeUnit LoadSgtTimeUnit() const;
  void SaveSgtTimeUnit(TimeUnit unit);

  // The main window's geometry (QWidget::saveGeometry) and the states of its
  // named splitters (QSplitter::saveState, by object name); empty when
  // none was kept.
  QByteArray LoadWindowGeometry() const;
  QMap<QString, QByteArray> LoadSplitterStates() const;
  void SaveWindowLayout(const QByteArray& geometry, const QMap<QString, QByteArray>& splitters);

  // Writes what is pending to the store's file.
  void Sync();

 private:
  QStringList RecentList(const QString& key) const;
  void AddToRecentList(const QString& key, const QString& path);

  std::unique_ptr<QSettings> store_;
};

}  // namespace stratovel
