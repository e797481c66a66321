#pragma once
// The message boxes and file dialogs the window asks the user through.
// Production uses QtDialogs; tests substitute their own answers.

#include <QString>
#include <QStringList>
#include <optional>

#include "survey/sgt_file.h"

class QDialog;
class QWidget;

namespace stratovel {

// The export choice of the station table (output/station_table.h).
inline constexpr char kStationTableFormat[] = "stations";

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Error box with a single Abort button (checks of user input, the
  // engine's non-fatal messages).
  virtual void ShowErrorAbort(const QString& text) = 0;

  // The text of an error that ended a command.
  virtual void ShowError(const QString& text) = 0;

  // Something the user should know that did not stop the command (the
  // warnings of a loaded file).
  virtual void ShowWarning(const QString& text) { ShowError(text); }

  // "Really want to quit?" with OK and Cancel; true only for OK.
  virtual bool ConfirmQuit() = 0;

  // Asked instead when the window is closed during a run: cancel the run
  // and quit? true only for OK.
  virtual bool ConfirmCancelRunAndQuit() { return ConfirmQuit(); }

  // Asked instead of ConfirmQuit when the window is closed while the picks
  // have unsaved edits: save them first, quit without them, or stay.
  enum class UnsavedPicksAnswer { SavePicks, Discard, Cancel };
  virtual UnsavedPicksAnswer AskQuitWithUnsavedPicks(int /*edits*/) {
    return UnsavedPicksAnswer::Cancel;
  }

  // The file chosen in the open dialog (OpenFileFilters), nothing when
  // cancelled. The dialog starts in startFolder (empty: the toolkit's
  // choice) and does not list the files in hidden (absolute paths: the
  // elevation files read, which are no surveys).
  virtual std::optional<QString> OpenFileName(const QString& startFolder,
                                              const QStringList& hidden) = 0;

  // The elevation file (x y z points) for File > Load elevations, nothing
  // when cancelled.
  virtual std::optional<QString> ElevationFileName() { return std::nullopt; }

  // The file name chosen in the save dialog, which starts at proposed (a
  // folder and a file name); nothing when cancelled.
  virtual std::optional<QString> SaveFileName(const QString& proposed) = 0;

  // The shot records (SEG-2, SEG-Y) chosen for File > Open shot records,
  // nothing when cancelled.
  virtual std::optional<QStringList> RecordFileNames() { return std::nullopt; }

  // Asked before the picks made on the shot records (unsaved changes of
  // the "Gathers" page) are dropped, by opening other records (action
  // "Open") or by quitting ("Quit"); true when they may be.
  virtual bool ConfirmDiscardRecordPicks(int /*changes*/, const QString& /*action*/) {
    return true;
  }

  // The record settings file (positions, time shifts and delay signs of the
  // shot records, records/record_settings.h), nothing when cancelled.
  virtual std::optional<QString> RecordSettingsFileName() { return std::nullopt; }
  // Where to save one, starting at proposed (a folder and a file name).
  virtual std::optional<QString> SaveRecordSettingsFileName(const QString& /*proposed*/) {
    return std::nullopt;
  }

  // The files for File > Export: the chosen path and the export format
  // ("tif", "asc", "xyz" or "vtk", or kStationTableFormat) of the chosen
  // filter; nothing when cancelled. The dialog starts at proposed, a folder
  // and a base name to which the writer adds its extensions.
  struct ExportChoice {
    QString path;
    QString format;
  };
  virtual std::optional<ExportChoice> ExportFileName(const QString& /*proposed*/) {
    return std::nullopt;
  }

  // The coordinate reference system written into a GIS export (an EPSG code
  // or WKT, empty for none), offered with the current one; nothing when
  // cancelled.
  virtual std::optional<QString> ExportCoordinateSystem(const QString& current) { return current; }

  // The file for File > Save picks: a travel-time file, or .sgt by its
  // extension; nothing when cancelled. The dialog starts at proposed.
  virtual std::optional<QString> SavePicksFileName(const QString& /*proposed*/) {
    return std::nullopt;
  }

  // The project file for File > Save project..., starting at proposed (a
  // path); File > Open project..., starting in startFolder (empty: the
  // toolkit's choice); nothing when cancelled.
  virtual std::optional<QString> SaveProjectFileName(const QString& /*proposed*/) {
    return std::nullopt;
  }
  virtual std::optional<QString> OpenProjectFileName(const QString& /*startFolder*/) {
    return std::nullopt;
  }

  // Asked before the picks are written over the file the survey was opened
  // from; true only when the user agrees.
  virtual bool ConfirmOverwriteOpenedFile(const QString& /*path*/) { return false; }

  // Asked before another survey is opened while the picks have unsaved
  // edits; true when they may be dropped.
  virtual bool ConfirmDiscardPickEdits(int /*edits*/) { return true; }

  // The unit of the times in the .sgt file at path, asked before it is read
  // (the unit they are in) or written (the unit to write them in), with
  // `current` (the last choice) offered first; nothing when cancelled.
  enum class SgtAccess { Read, Write };
  virtual std::optional<TimeUnit> SgtTimeUnit(const QString& /*path*/, SgtAccess /*access*/,
                                              TimeUnit current) {
    return current;
  }

  // The new arrival time of the pick described, in ms, offered with its
  // current time; nothing when cancelled.
  virtual std::optional<double> PickTime(const QString& /*pick*/, double /*current*/) {
    return std::nullopt;
  }

  // Shows the dialog modally; true when it was accepted (OK).
  virtual bool ExecModal(QDialog& dialog) = 0;
};

// The filters of the open dialog in their order; the first is selected.
QStringList OpenFileFilters();

// The question SgtTimeUnit asks about the file at path.
QString SgtTimeUnitQuestion(const QString& path, Dialogs::SgtAccess access);

// QMessageBox and QFileDialog, parented to the given window.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent) : parent_(parent) {}

  void ShowErrorAbort(const QString& text) override;
  void ShowError(const QString& text) override;
  void ShowWarning(const QString& text) override;
  bool ConfirmQuit() override;
  bool ConfirmCancelRunAndQuit() override;
  UnsavedPicksAnswer AskQuitWithUnsavedPicks(int edits) override;
  std::optional<QString> ElevationFileName() override;
  std::optional<QString> OpenFileName(const QString& startFolder,
                                      const QStringList& hidden) override;
  std::optional<QString> SaveFileName(const QString& proposed) override;
  std::optional<QStringList> RecordFileNames() override;
  std::optional<QString> RecordSettingsFileName() override;
  std::optional<QString> SaveRecordSettingsFileName(const QString& proposed) override;
  bool ConfirmDiscardRecordPicks(int changes, const QString& action) override;
  std::optional<ExportChoice> ExportFileName(const QString& proposed) override;
  std::optional<QString> ExportCoordinateSystem(const QString& current) override;
  std::optional<QString> SavePicksFileName(const QString& proposed) override;
  std::optional<QString> SaveProjectFileName(const QString& proposed) override;
  std::optional<QString> OpenProjectFileName(const QString& startFolder) override;
  bool ConfirmOverwriteOpenedFile(const QString& path) override;
  bool ConfirmDiscardPickEdits(int edits) override;
  std::optional<TimeUnit> SgtTimeUnit(const QString& path, SgtAccess access,
                                      TimeUnit current) override;
  std::optional<double> PickTime(const QString& pick, double current) override;
  bool ExecModal(QDialog& dialog) override;

 private:
  QWidget* parent_;
};

}  // namespace stratovel
