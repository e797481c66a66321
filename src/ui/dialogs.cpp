/*
 * Asks the user through modal Qt windows and turns each outcome into a plain value. File and input
 * questions give an optional that is empty when the user cancels, confirmations give a bool, and
 * questions with more answers compare the clicked button. Each call blocks until its window is
 * closed and keeps nothing for the next one; the methods have only parent_ in common, the window
 * the dialogs belong to. The methods choose and confirm but do not touch the files or the run
 * themselves, which is left to the caller.
 */
#include "ui/dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>

namespace stratovel {

namespace {

const QString kFileFilter = QStringLiteral("CSV file (*.csv);;All files (*)");
// Must stay identical to the first entry of kFileFilter, because SaveFileName preselects that
// entry by its text.
const QString kCsvFilter = QStringLiteral("CSV file (*.csv)");
// SavePicksFileName compares the chosen filter with this text to decide on the suffix, so the same
// constant has to be used in the filter list.
const QString kSgtFilter = QStringLiteral("pyGIMLi unified data (*.sgt)");

// Qt's file dialogs report a cancel as an empty name; this turns it into an empty optional.
std::optional<QString> NonEmpty(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  return name;
}

// Leaves out the files the open dialog must not offer.
class HiddenFilesFilter : public QSortFilterProxyModel {
 public:
  // Both sides of the comparison are made absolute. With /work as the current directory,
  // "data/a.csv" is stored as "/work/data/a.csv" and matches the row with that path.
  HiddenFilesFilter(const QStringList& hidden, QObject* parent) : QSortFilterProxyModel(parent) {
    for (const QString& path : hidden) hidden_.insert(QFileInfo(path).absoluteFilePath());
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Paths can be asked only of a file system model; over any other source, or before one is set,
    // no row is hidden.
    if (!files) return true;
    const QString path = files->filePath(files->index(row, 0, parent));
    return !hidden_.contains(QFileInfo(path).absoluteFilePath());
  }

 private:
  QSet<QString> hidden_;
};

}  // namespace

// The CSV filter leads and is selected, "All files" keeps its place after
// it and the .sgt filter; the combined survey filter follows them.
QStringList OpenFileFilters() {
  return {kCsvFilter, kSgtFilter, QStringLiteral("All files (*)"),
          QStringLiteral("All survey files (*.csv *.txt *.sgt)")};
}

// Name and format are chosen separately: the format comes from the selected filter, not from the
// suffix. "model.asc" typed under the first filter comes back unchanged with the format "tif".
std::optional<Dialogs::ExportChoice> QtDialogs::ExportFileName(const QString& proposed) {
  struct Filter {
    const char* text;
    const char* format;
  };
  static const Filter kFilters[] = {
      {"GeoTIFFs, one band per quantity (*.tif)", "tif"},
      {"ESRI ASCII grids, one file per quantity (*.asc)", "asc"},
      {"XYZ table for Surfer and spreadsheets (*.xyz)", "xyz"},
      {"VTK structured points for ParaView (*.vtk)", "vtk"},
      {"Thickness under each shot (source) and receiver, tab-separated (*.csv)",
       kStationTableFormat},
  };
  QStringList filters;
  for (const Filter& filter : kFilters) filters << QString::fromLatin1(filter.text);
  // Goes in as the filter to preselect and comes back as the one the user left selected.
  QString selected = filters.front();
  const QString name =
      QFileDialog::getSaveFileName(parent_, QStringLiteral("Export model"), proposed,
                                   filters.join(QStringLiteral(";;")), &selected);
  if (name.isEmpty()) return std::nullopt;
  for (const Filter& filter : kFilters)
    if (selected == QString::fromLatin1(filter.text))
      return ExportChoice{name, QString::fromLatin1(filter.format)};
  // Reached when the dialog reports a filter text that is not in the table; the format is then
  // that of the first entry.
  return ExportChoice{name, QStringLiteral("tif")};
}

// An empty text is a valid answer here, meaning no reference system, so a cancel has to be told
// apart by ok and not by emptiness as for file names.
std::optional<QString> QtDialogs::ExportCoordinateSystem(const QString& current) {
  bool ok = false;
  const QString text = QInputDialog::getText(
      parent_, QStringLiteral("Export model"),
      QStringLiteral("Coordinate reference system of the survey's x and y:\n"
                     "an EPSG code such as EPSG:32633, or a WKT text; empty for none."),
      QLineEdit::Normal, current, &ok);
  if (!ok) return std::nullopt;
  return text;
}

// "Abort" is only the label of the button. The call returns once the box is closed and the caller
// goes on, as TfrmConfigure::CopySettingsOut does with its next field.
void QtDialogs::ShowErrorAbort(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Abort,
                  parent_);
  box.exec();
}

void QtDialogs::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Stratovel"), text, QMessageBox::Ok,
                  parent_);
  box.exec();
}

void QtDialogs::ShowWarning(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Stratovel"), text, QMessageBox::Ok,
                  parent_);
  box.exec();
}

bool QtDialogs::ConfirmQuit() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"),
                  QStringLiteral("Really want to quit?"), QMessageBox::Ok | QMessageBox::Cancel,
                  parent_);
  // Enter and Escape both land on Cancel, so quitting takes a deliberate choice of OK.
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

// Only the answer is returned; stopping the run is up to the caller.
bool QtDialogs::ConfirmCancelRunAndQuit() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"),
                  QStringLiteral("An inversion is running. Cancel it and quit?"),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

// The save button is a custom one without a standard code, so the answer is read from
// clickedButton() rather than from the result of exec(). Here Enter means saving, the choice that
// loses no edits.
Dialogs::UnsavedPicksAnswer QtDialogs::AskQuitWithUnsavedPicks(int edits) {
  QMessageBox box(
      QMessageBox::Question, QStringLiteral("Confirmation"),
      QStringLiteral("Really want to quit? The picks have %1 unsaved edit(s).").arg(edits),
      QMessageBox::Discard | QMessageBox::Cancel, parent_);
  QPushButton* save = box.addButton(QStringLiteral("Save picks..."), QMessageBox::AcceptRole);
  box.setDefaultButton(save);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == save) return UnsavedPicksAnswer::SavePicks;
  if (box.clickedButton() == box.button(QMessageBox::Discard)) return UnsavedPicksAnswer::Discard;
  // Cancel, Escape and closing the box all end here, so whatever is not clearly one of the other
  // two answers keeps the program and the picks.
  return UnsavedPicksAnswer::Cancel;
}

// Qt's own dialog, since only it takes the filter that hides files.
std::optional<QString> QtDialogs::OpenFileName(const QString& startFolder,
                                               const QStringList& hidden) {
  QFileDialog dialog(parent_, QStringLiteral("Open existing file"), startFolder);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QStringList filters = OpenFileFilters();
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.front());
  // Without files to hide, no option is set and the platform's own dialog may be used.
  if (!hidden.isEmpty()) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the filter's parent and destroys it on leaving this function.
    dialog.setProxyModel(new HiddenFilesFilter(hidden, &dialog));
  }
  // The second test protects front() below, which must not be called on an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return NonEmpty(dialog.selectedFiles().front());
}

std::optional<QString> QtDialogs::ElevationFileName() {
  return NonEmpty(QFileDialog::getOpenFileName(
      parent_, QStringLiteral("Load elevations"), QString(),
      QStringLiteral("Elevation points x y z (*.csv *.xyz *.txt *.dat);;All files (*)")));
}

// A returned list holds at least one name. The patterns are given in both cases because file name
// matching is case-sensitive on some systems; the first filter covers both record formats.
std::optional<QStringList> QtDialogs::RecordFileNames() {
  const QStringList names = QFileDialog::getOpenFileNames(
      parent_, QStringLiteral("Open shot records"), QString(),
      QStringLiteral("Shot records (*.dat *.sg2 *.seg2 *.sgy *.segy *.DAT *.SG2 *.SGY *.SEGY);;"
                     "SEG-2 (*.dat *.sg2 *.seg2 *.DAT *.SG2);;SEG-Y (*.sgy *.segy *.SGY *.SEGY);;"
                     "All files (*)"));
  if (names.isEmpty()) return std::nullopt;
  return names;
}

std::optional<QString> QtDialogs::RecordSettingsFileName() {
  return NonEmpty(QFileDialog::getOpenFileName(
      parent_, QStringLiteral("Geometry of the shot records"), QString(),
      QStringLiteral("Record settings (*.txt *.geo *.csv);;All files (*)")));
}

// The name is returned as the dialog gives it; no suffix is added here, unlike for picks and
// projects.
std::optional<QString> QtDialogs::SaveRecordSettingsFileName(const QString& proposed) {
  return NonEmpty(QFileDialog::getSaveFileName(
      parent_, QStringLiteral("Save the geometry of the shot records"), proposed,
      QStringLiteral("Record settings (*.geo *.txt);;All files (*)")));
}

std::optional<QString> QtDialogs::SavePicksFileName(const QString& proposed) {
  // A proposed name ending in .sgt, in either case, preselects the .sgt filter; any other name
  // starts with CSV.
  QString selected =
      proposed.endsWith(QStringLiteral(".sgt"), Qt::CaseInsensitive) ? kSgtFilter : kCsvFilter;
  QString name = QFileDialog::getSaveFileName(
      parent_, QStringLiteral("Save picks"), proposed,
      kCsvFilter + QStringLiteral(";;") + kSgtFilter + QStringLiteral(";;All files (*)"),
      &selected);
  if (name.isEmpty()) return std::nullopt;
  // Only the .sgt filter forces a suffix: "line1" becomes "line1.sgt" and "line1.csv" becomes
  // "line1.csv.sgt", while "line1.SGT" stays. Under the other filters the name is kept as typed.
  if (selected == kSgtFilter && !name.endsWith(QStringLiteral(".sgt"), Qt::CaseInsensitive))
    name += QStringLiteral(".sgt");
  return name;
}

std::optional<QString> QtDialogs::SaveProjectFileName(const QString& proposed) {
  QString name = QFileDialog::getSaveFileName(
      parent_, QStringLiteral("Save project"), proposed,
      QStringLiteral("Stratovel project (*.stratovel);;All files (*)"));
  if (name.isEmpty()) return std::nullopt;
  // Only a name without a suffix is extended: "site" becomes "site.stratovel", but "site.v2"
  // counts as having the suffix "v2" and stays.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".stratovel");
  return name;
}

std::optional<QString> QtDialogs::OpenProjectFileName(const QString& startFolder) {
  return NonEmpty(QFileDialog::getOpenFileName(
      parent_, QStringLiteral("Open project"), startFolder,
      QStringLiteral("Stratovel project (*.stratovel);;All files (*)")));
}

bool QtDialogs::ConfirmOverwriteOpenedFile(const QString& path) {
  QMessageBox box(
      QMessageBox::Warning, QStringLiteral("Save picks"),
      QStringLiteral("Replace the survey file \"%1\" that the picks were opened from?").arg(path),
      QMessageBox::Ok | QMessageBox::Cancel, parent_);
  // Enter keeps the survey file as it is; replacing it needs a click on OK or its key.
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

bool QtDialogs::ConfirmDiscardPickEdits(int edits) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Open"),
                  QStringLiteral("The picks have %1 unsaved edit(s). Open another survey and drop "
                                 "them?")
                      .arg(edits),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

// The action serves as the window title and as the start of the closing question, so it must read
// as a command. With 3 changes and "Open", the question ends "Open and drop them?". The count is
// filled in first because arg() replaces the lowest remaining marker.
bool QtDialogs::ConfirmDiscardRecordPicks(int changes, const QString& action) {
  QMessageBox box(QMessageBox::Question, action,
                  QStringLiteral("The picks on the shot records have %1 unsaved change(s) "
                                 "(\"Save picks...\" on the Gathers page keeps them). %2 and "
                                 "drop them?")
                      .arg(changes)
                      .arg(action),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

QString SgtTimeUnitQuestion(const QString& path, Dialogs::SgtAccess access) {
  const QString name = QFileInfo(path).fileName();
  return access == Dialogs::SgtAccess::Read
             ? QStringLiteral("The times in \"%1\" are in:").arg(name)
             : QStringLiteral("Write the times in \"%1\" in:").arg(name);
}

// Both unit buttons have the accept role, so only the button pointers tell them apart. The access
// changes the wording, not the meaning of the result.
std::optional<TimeUnit> QtDialogs::SgtTimeUnit(const QString& path, SgtAccess access,
                                               TimeUnit current) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Time unit"),
                  SgtTimeUnitQuestion(path, access), QMessageBox::Cancel, parent_);
  QPushButton* seconds =
      box.addButton(access == SgtAccess::Read ? QStringLiteral("Seconds (as pyGIMLi writes them)")
                                              : QStringLiteral("Seconds (as pyGIMLi reads them)"),
                    QMessageBox::AcceptRole);
  QPushButton* milliseconds =
      box.addButton(QStringLiteral("Milliseconds"), QMessageBox::AcceptRole);
  // The current unit is the default button, so Enter keeps it.
  box.setDefaultButton(current == TimeUnit::Seconds ? seconds : milliseconds);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == seconds) return TimeUnit::Seconds;
  if (box.clickedButton() == milliseconds) return TimeUnit::Milliseconds;
  return std::nullopt;
}

std::optional<QString> QtDialogs::SaveFileName(const QString& proposed) {
  // Here the variable only preselects the filter; what the dialog writes back is not used, and no
  // suffix is added.
  QString selected = kCsvFilter;
  return NonEmpty(QFileDialog::getSaveFileName(parent_, QStringLiteral("Save file as"), proposed,
                                               kFileFilter, &selected));
}

std::optional<double> QtDialogs::PickTime(const QString& pick, double current) {
  bool ok = false;
  // The field holds four decimals: a current time of 12.34567 appears as 12.3457, and OK without
  // an edit returns that rounded value.
  const double time = QInputDialog::getDouble(parent_, QStringLiteral("Time of the pick"),
                                              pick + QStringLiteral("\nNew time [ms]:"), current,
                                              1e-6, 1e9, 4, &ok);
  if (!ok) return std::nullopt;
  return time;
}

// The caller keeps ownership of the dialog and can still read its controls afterwards. Only a
// dialog closed through accept(), as by TfrmConfigure::btOKClick, gives true.
bool QtDialogs::ExecModal(QDialog& dialog) {
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace stratovel
