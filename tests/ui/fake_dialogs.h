/*
 * Stands in for the user behind the Dialogs interface, so that window actions can run in a test
 * without waiting for input. A test sets the answer fields, triggers an action, then reads the
 * logs and counters that the overrides filled. An answer is not used up by a call: it is returned
 * again until the test changes it. Logs and counters are never cleared here, so they run over the
 * life of the object. Some overrides only answer and leave no trace of having been asked.
 */
#pragma once
// Dialogs for tests: records every message and answers from fields set by
// the test. Modal dialogs are shown (without a nested event loop), handed to
// onModal, then hidden; onModal's result says whether the dialog was
// accepted.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "ui/dialogs.h"

namespace stratovel::testing {

class FakeDialogs : public Dialogs {
 public:
  struct Message {
    bool abortBox;  // ShowErrorAbort (true) or ShowError (false)
    QString text;
  };

  // Both error kinds go into one list, which keeps their relative order. Warnings are kept apart,
  // so an empty messages list does not rule out a warning.
  void ShowErrorAbort(const QString& text) override { messages.push_back({true, text}); }
  void ShowError(const QString& text) override { messages.push_back({false, text}); }
  void ShowWarning(const QString& text) override { warnings.push_back(text); }
  bool ConfirmQuit() override {
    ++quitQuestions;
    return quitAnswer;
  }
  UnsavedPicksAnswer AskQuitWithUnsavedPicks(int edits) override {
    unsavedPicksQuestions.push_back(edits);
    return unsavedPicksAnswer;
  }
  // Answers with sgtTimeUnit when set (nothing: cancelled).
  std::optional<TimeUnit> SgtTimeUnit(const QString& path, SgtAccess access,
                                      TimeUnit current) override {
    // The braces fill SgtTimeUnitQuestion by position, and its fields are ordered differently from
    // the parameters: the unit comes before the access.
    sgtTimeUnitQuestions.push_back({path, current, access});
    return sgtTimeUnit;
  }
  std::optional<QString> OpenFileName(const QString& startFolder,
                                      const QStringList& hidden) override {
    openQuestions.push_back({startFolder, hidden});
    return openName;
  }
  std::optional<QString> SaveFileName(const QString& proposed) override {
    saveProposals.push_back(proposed);
    return saveName;
  }
  std::optional<QString> ElevationFileName() override { return elevationName; }
  std::optional<QString> OpenProjectFileName(const QString& startFolder) override {
    openProjectFolders.push_back(startFolder);
    return openProjectName;
  }
  std::optional<ExportChoice> ExportFileName(const QString& proposed) override {
    exportProposals.push_back(proposed);
    return exportChoice;
  }
  // Answers with exportCrs when set, else keeps the current system.
  std::optional<QString> ExportCoordinateSystem(const QString& current) override {
    // An unset exportCrs yields the current system, so this override never returns an empty
    // optional, unlike the file name questions.
    return exportCrs ? exportCrs : std::optional<QString>(current);
  }
  std::optional<QString> SavePicksFileName(const QString& proposed) override {
    savePicksProposals.push_back(proposed);
    return savePicksName;
  }
  std::optional<QStringList> RecordFileNames() override { return recordNames; }
  std::optional<QString> RecordSettingsFileName() override { return recordSettingsName; }
  std::optional<QString> SaveRecordSettingsFileName(const QString&) override {
    return saveRecordSettingsName;
  }
  bool ConfirmDiscardRecordPicks(int changes, const QString& action) override {
    recordPicksQuestions.push_back({changes, action});
    return discardRecordPicks;
  }
  // The edit count is ignored; only the number of questions can be checked afterwards.
  bool ConfirmDiscardPickEdits(int) override {
    ++discardQuestions;
    return discardAnswer;
  }
  bool ConfirmOverwriteOpenedFile(const QString&) override {
    ++overwriteQuestions;
    return overwriteAnswer;
  }
  std::optional<double> PickTime(const QString& pick, double) override {
    pickTimeQuestions.push_back(pick);
    return pickTime;
  }
  bool ExecModal(QDialog& dialog) override {
    dialog.show();
    // The dialog is already visible when onModal gets it, so the callback can work its widgets
    // directly. With no callback set the dialog counts as rejected, and calling an empty
    // std::function would throw.
    const bool accepted = onModal ? onModal(dialog) : false;
    dialog.hide();
    return accepted;
  }

  std::vector<Message> messages;
  // What each save and export dialog proposed (folder and name), in order.
  std::vector<QString> saveProposals;
  std::vector<QString> exportProposals;
  std::vector<QString> savePicksProposals;
  struct OpenQuestion {
    QString startFolder;
    QStringList hidden;
  };
  // A later question may reallocate the vector, so a reference to an element should not be used
  // after the next open action.
  std::vector<OpenQuestion> openQuestions;
  std::optional<double> pickTime;  // the answer to PickTime
  std::vector<QString> pickTimeQuestions;
  std::vector<QString> warnings;
  std::optional<QString> openName;
  std::optional<QString> openProjectName;
  std::vector<QString> openProjectFolders;  // where each open project dialog started
  std::optional<QString> saveName;
  std::optional<QString> elevationName;
  // The file name answers start empty, so a test that sets none of them cancels those dialogs.
  std::optional<ExportChoice> exportChoice;
  std::optional<QString> exportCrs;
  std::optional<QString> savePicksName;
  std::optional<QStringList> recordNames;
  std::optional<QString> recordSettingsName;
  std::optional<QString> saveRecordSettingsName;
  struct RecordPicksQuestion {
    int changes;
    QString action;
  };
  std::vector<RecordPicksQuestion> recordPicksQuestions;
  bool discardRecordPicks = true;
  // Overwriting is refused by default, while both discard questions are agreed to.
  bool overwriteAnswer = false;
  int overwriteQuestions = 0;
  bool discardAnswer = true;
  int discardQuestions = 0;
  bool quitAnswer = false;
  int quitQuestions = 0;
  UnsavedPicksAnswer unsavedPicksAnswer = UnsavedPicksAnswer::Cancel;
  std::vector<int> unsavedPicksQuestions;  // the edit count of each
  struct SgtTimeUnitQuestion {
    QString path;
    TimeUnit offered;
    SgtAccess access;
  };
  // Starts as seconds whatever unit was offered; reset it to act out a cancelled question.
  std::optional<TimeUnit> sgtTimeUnit = TimeUnit::Seconds;
  std::vector<SgtTimeUnitQuestion> sgtTimeUnitQuestions;
  std::function<bool(QDialog&)> onModal;
};

}  // namespace stratovel::testing
