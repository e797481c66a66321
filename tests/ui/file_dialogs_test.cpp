// Where the window's file dialogs start: the filters of the open dialog, the
// folder and name each save and export proposes, and the elevation files
// that the open dialog leaves out.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

#include "fake_dialogs.h"
#include "survey_fixture.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/model_map_page.h"
#include "write_file.h"

using stratovel::TfrmMain;
using stratovel::testing::FakeDialogs;
using stratovel::testing::WriteFile;

namespace {}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The survey lies in a folder of its own, not the working directory.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("site")));
    folder_ = QDir(dir_->path()).filePath(QStringLiteral("site"));
    surveyPath_ = QDir(folder_).filePath(QStringLiteral("line1.csv"));
    QVERIFY(WriteFile(surveyPath_, stratovel::testing::TwoLayerSurveyText()));
    auto fake = std::make_unique<FakeDialogs>();
    dialogs_ = fake.get();
    window_ = std::make_unique<TfrmMain>(std::move(fake));
    window_->show();
  }

  void cleanup() {
    window_.reset();
    dir_.reset();
  }

  // The CSV filter leads (the dialog selects the first) and "All files"
  // follows before the additions; the combined survey filter is offered.
  void openFilters() {
    const QStringList filters = stratovel::OpenFileFilters();
    QCOMPARE(filters.front(), QStringLiteral("CSV file (*.csv)"));
    const auto all = filters.indexOf(QStringLiteral("All files (*)"));
    const auto surveys = filters.indexOf(QStringLiteral("All survey files (*.csv *.txt *.sgt)"));
    QVERIFY(all > 0);
    QVERIFY(surveys > all);
    QVERIFY(filters.contains(QStringLiteral("pyGIMLi unified data (*.sgt)")));
  }

  // Before any survey the toolkit chooses the folder; later the open dialog
  // starts in the survey's folder and leaves out the elevation files read.
  void openStartsBesideTheSurveyAndHidesElevations() {
    dialogs_->openName.reset();
    Action("miOpen")->trigger();
    QCOMPARE(dialogs_->openQuestions.size(), std::size_t{1});
    QCOMPARE(dialogs_->openQuestions[0].startFolder, QString());
    QVERIFY(dialogs_->openQuestions[0].hidden.isEmpty());

    Open();
    const QString ground = QDir(folder_).filePath(QStringLiteral("ground.csv"));
    QVERIFY(WriteFile(ground, QStringLiteral("0,0,100\n30,0,103\n0,2,100\n30,2,103\n")));
    dialogs_->elevationName = ground;
    Action("miLoadElevations")->trigger();
    QVERIFY(dialogs_->messages.empty());

    dialogs_->openName.reset();
    Action("miOpen")->trigger();
    const FakeDialogs::OpenQuestion& last = dialogs_->openQuestions.back();
    QCOMPARE(QFileInfo(last.startFolder).canonicalFilePath(),
             QFileInfo(folder_).canonicalFilePath());
    QCOMPARE(last.hidden, QStringList{QFileInfo(ground).absoluteFilePath()});
    // Opening the survey again keeps the elevation file hidden.
    Open();
    Action("miOpen")->trigger();
    QCOMPARE(dialogs_->openQuestions.back().hidden,
             QStringList{QFileInfo(ground).absoluteFilePath()});
  }

  // The open dialog itself lists the survey but not the elevation file
  // beside it, and starts in their folder with the CSV filter selected.
  void openDialogLeavesOutHiddenFiles() {
    const QString ground = QDir(folder_).filePath(QStringLiteral("ground.csv"));
    QVERIFY(WriteFile(ground, QStringLiteral("0,0,100\n")));
    QStringList listed;
    QString filter;
    QString folder;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      filter = dialog->selectedNameFilter();
      folder = dialog->directory().absolutePath();
      auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
      // The folder is read in the background; the dialog is closed in any
      // case so that a failure cannot leave it waiting.
      const bool shown = QTest::qWaitFor(
          [&] { return view && view->model()->rowCount(view->rootIndex()) > 0; }, 5000);
      for (int row = 0; shown && row < view->model()->rowCount(view->rootIndex()); ++row)
        listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
      dialog->reject();
    });
    stratovel::QtDialogs dialogs(window_.get());
    QCOMPARE(dialogs.OpenFileName(folder_, {ground}), std::optional<QString>());
    QCOMPARE(filter, QStringLiteral("CSV file (*.csv)"));
    QCOMPARE(QFileInfo(folder).canonicalFilePath(), QFileInfo(folder_).canonicalFilePath());
    QCOMPARE(listed, QStringList{QStringLiteral("line1.csv")});
  }

  // Each save and export starts in the survey's folder with a name made of
  // the survey's: the iteration for the model, _picks.sgt for the picks, the
  // quantity for a map. Cancelling writes nothing.
  void savesProposeTheSurveysFolderAndName() {
    Open();
    window_->CurrentSettings().IterationCount = 3;
    Action("miRun")->trigger();
    window_->WaitForRun();
    QVERIFY(dialogs_->messages.empty());
    const QStringList before = QDir(folder_).entryList(QDir::Files);

    Action("miSave")->trigger();
    QCOMPARE(dialogs_->saveProposals.size(), std::size_t{1});
    QCOMPARE(dialogs_->saveProposals[0], InFolder(QStringLiteral("line1_it3.csv")));

    std::vector<double> history;
    for (const stratovel::IterationMisfit& misfit : window_->CurrentModel().MisfitHistory)
      history.push_back(misfit.Forward.Rms);
    const auto best = std::min_element(history.begin(), history.end()) - history.begin() + 1;
    Action("miSaveBest")->trigger();
    QCOMPARE(dialogs_->saveProposals.size(), std::size_t{2});
    QCOMPARE(dialogs_->saveProposals[1], InFolder(QStringLiteral("line1_it%1.csv").arg(best)));

    Action("miExport")->trigger();
    QCOMPARE(dialogs_->exportProposals,
             std::vector<QString>{InFolder(QStringLiteral("line1_it3"))});

    Action("miSavePicks")->trigger();
    QCOMPARE(dialogs_->savePicksProposals,
             std::vector<QString>{InFolder(QStringLiteral("line1_picks.sgt"))});

    auto* map = window_->findChild<stratovel::ModelMapPage*>(QStringLiteral("tsModel"));
    QVERIFY(map);
    QVERIFY(map->SelectQuantity(QStringLiteral("v1")));
    QCOMPARE(map->ProposedFileName(), InFolder(QStringLiteral("line1_v1.png")));
    QVERIFY(map->SelectQuantity(QStringLiteral("d0")));
    QCOMPARE(map->ProposedFileName(), InFolder(QStringLiteral("line1_d0.png")));

    QCOMPARE(QDir(folder_).entryList(QDir::Files), before);
  }

 private:
  QAction* Action(const char* name) const {
    return window_->findChild<QAction*>(QString::fromLatin1(name));
  }
  void Open() {
    dialogs_->openName = surveyPath_;
    Action("miOpen")->trigger();
    QVERIFY(dialogs_->messages.empty());
  }
  QString InFolder(const QString& name) const {
    return QDir(QFileInfo(surveyPath_).absolutePath()).filePath(name);
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QString folder_;
  QString surveyPath_;
  FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<TfrmMain> window_;
};

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
