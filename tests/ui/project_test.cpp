// File > Save project... and Open project...: a session with a run, saved
// and reopened in a new window, shows the same survey, settings, known
// velocities, maps and RMS history without a new run.

#include <qcustomplot.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "fake_dialogs.h"
#include "survey_fixture.h"
#include "ui/main_window.h"
#include "ui/model_map_page.h"
#include "ui/session_store.h"
#include "write_file.h"

using stratovel::ModelMapPage;
using stratovel::TfrmMain;
using stratovel::testing::FakeDialogs;

namespace {

// The window owns the fake; dialogs only borrows it, so the pointer is good only while window
// lives. The unique_ptr member makes a Window movable but not copyable.
struct Window {
  FakeDialogs* dialogs = nullptr;
  std::unique_ptr<TfrmMain> window;
};

// Builds a shown main window whose dialogs are answered by a fake. The raw pointer is taken before
// the move, since afterwards fake is empty and the test could no longer set answers or read the
// recorded messages.
Window NewWindow() {
  auto fake = std::make_unique<FakeDialogs>();
  Window w;
  w.dialogs = fake.get();
  w.window = std::make_unique<TfrmMain>(std::move(fake));
  w.window->resize(1000, 700);
  w.window->show();
  return w;
}

// The map's readout of a quantity at node (ix, iy).
QString ReadoutOf(TfrmMain& window, const QString& quantity, int ix, int iy) {
  auto* page = window.findChild<ModelMapPage*>(QStringLiteral("tsModel"));
  window.findChild<QTabWidget*>(QStringLiteral("pcKnown"))->setCurrentWidget(page);
  // An unknown quantity comes back as text such as "no v1". It lacks the "v1 = " that the caller
  // looks for, so the test fails with a readable message.
  if (!page->SelectQuantity(quantity)) return QStringLiteral("no ") + quantity;
  auto* plot = page->findChild<QCustomPlot*>(QStringLiteral("mapPlot"));
  const stratovel::Model& model = window.CurrentModel();
  // The half step aims at the middle of the cell that starts at the node, away from its edges:
  // with XMin 0 and h 1, ix 5 gives x = 5.5. The axes of the window's own plot turn that into a
  // pixel.
  const double h = model.GridSpacing;
  return page->ReadoutAt(QPointF(plot->xAxis->coordToPixel(model.XMin + (ix + 0.5) * h),
                                 plot->yAxis->coordToPixel(model.YMin + (iy + 0.5) * h)));
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Every slot makes its own temporary folder
// and windows, so none depends on what another left behind.
class ProjectTest : public QObject {
  Q_OBJECT

 private slots:
  void savedSessionReopensInNewWindow() {
    QTemporaryDir dir;
    const QString surveyPath = dir.filePath(QStringLiteral("line1.csv"));
    QFile file(surveyPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
    // Closing writes out what is still buffered, so the window reads the whole survey.
    file.close();

    Window first = NewWindow();
    // The answer has to be in place before the action is triggered, because the file dialog is
    // asked for during the trigger.
    first.dialogs->openName = surveyPath;
    first.window->findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
    const QString groundPath = dir.filePath(QStringLiteral("ground.csv"));
    // Three points, the number expected in ElevationPoints after reopening.
    QVERIFY(
        stratovel::testing::WriteFile(groundPath, QStringLiteral("0 0 100\n30 0 103\n0 10 100\n")));
    first.dialogs->elevationName = groundPath;
    first.window->findChild<QAction*>(QStringLiteral("miLoadElevations"))->trigger();
    QVERIFY(first.dialogs->messages.empty());
    // A run that leaves this setting alone makes six iterations in result_pages_test.cpp, so
    // finding 3 in the second window shows that the value came from the project.
    first.window->CurrentSettings().IterationCount = 3;
    auto* known = first.window->findChild<QTableWidget*>(QStringLiteral("SgKnownVel"));
    // The table takes ownership of each item. Column 2 holds the velocity, which is read back
    // below as the text "3".
    known->setItem(0, 0, new QTableWidgetItem(QStringLiteral("14")));
    known->setItem(0, 1, new QTableWidgetItem(QStringLiteral("0")));
    known->setItem(0, 2, new QTableWidgetItem(QStringLiteral("3")));
    known->setItem(0, 3, new QTableWidgetItem(QStringLiteral("2")));
    first.window->findChild<QAction*>(QStringLiteral("miRun"))->trigger();
    // The model's history may be compared only once the run has ended.
    first.window->WaitForRun();
    QVERIFY(first.dialogs->messages.empty());
    QCOMPARE(first.window->CurrentModel().RmsHistory.size(), std::size_t{3});
    const QString projectPath = dir.filePath(QStringLiteral("line1.stratovel"));
    QVERIFY(first.window->SaveProject(projectPath));

    // The first window stays open, so that both sessions can be compared side by side.
    Window second = NewWindow();
    QVERIFY(second.window->OpenProject(projectPath));
    QVERIFY(second.dialogs->messages.empty());
    QCOMPARE(second.window->CurrentSurvey().ArrivalCount,
             first.window->CurrentSurvey().ArrivalCount);
    QCOMPARE(second.window->CurrentSurvey().InputPath, surveyPath.toStdString());
    QCOMPARE(second.window->CurrentSettings().IterationCount, 3);
    // The elevation file's points come back with the survey, and with them
    // the stations' elevations, without loading the file again.
    QCOMPARE(second.window->CurrentSurvey().ElevationPoints.size(), std::size_t{3});
    // Two empty lists would also compare equal, so the first window must have elevations for the
    // next two checks to mean something.
    QVERIFY(!first.window->CurrentSurvey().SourceZ.empty());
    QVERIFY(second.window->CurrentSurvey().SourceZ == first.window->CurrentSurvey().SourceZ);
    QVERIFY(second.window->CurrentSurvey().ReceiverZ == first.window->CurrentSurvey().ReceiverZ);
    QCOMPARE(second.window->KnownVelocityRows().size(), std::size_t{1});
    QCOMPARE(second.window->KnownVelocityRows()[0].Velocity, std::string("3"));
    // Saving is possible although this window has never run anything.
    QVERIFY(second.window->findChild<QAction*>(QStringLiteral("miSave"))->isEnabled());
    QCOMPARE(second.window->CurrentModel().RmsHistory, first.window->CurrentModel().RmsHistory);
    // The same values and the same notes on their coverage at the same
    // places, on the maps of the values and of the coverage.
    for (const QString& quantity : {QStringLiteral("v1"), QStringLiteral("rays1"),
                                    QStringLiteral("std_v1"), QStringLiteral("flag_v1")}) {
      const QString before = ReadoutOf(*first.window, quantity, 5, 1);
      // Without this check, two "no ..." answers from ReadoutOf would match each other and the
      // comparison would pass.
      QVERIFY2(before.contains(quantity + QStringLiteral(" = ")), qPrintable(before));
      QCOMPARE(ReadoutOf(*second.window, quantity, 5, 1), before);
    }
    // The misfits by kind and the coverage of every iteration, and the best
    // iteration, as the run left them.
    const stratovel::Model& a = first.window->CurrentModel();
    const stratovel::Model& b = second.window->CurrentModel();
    // A mismatch leaves the test here, before back() could be called on a list that came back
    // empty.
    QCOMPARE(b.MisfitHistory.size(), a.MisfitHistory.size());
    // On single floating-point numbers QCOMPARE allows a tiny relative difference.
    QCOMPARE(b.MisfitHistory.back().Forward.Rms, a.MisfitHistory.back().Forward.Rms);
    QCOMPARE(b.MisfitHistory.back().Refracted.Rms, a.MisfitHistory.back().Refracted.Rms);
    QCOMPARE(b.CoverageHistory.size(), a.CoverageHistory.size());
    QCOMPARE(b.CoverageHistory.back().SlownessesConstrained,
             a.CoverageHistory.back().SlownessesConstrained);
    QCOMPARE(b.Fit.size(), a.Fit.size());
    // Saving the best iteration needs more than the final model, so it shows that the reopened
    // session kept that iteration too.
    QVERIFY(second.window->findChild<QAction*>(QStringLiteral("miSaveBest"))->isEnabled());
    const QString bestPath = dir.filePath(QStringLiteral("best.csv"));
    second.dialogs->saveName = bestPath;
    second.window->findChild<QAction*>(QStringLiteral("miSaveBest"))->trigger();
    QVERIFY2(second.window->StatusText().startsWith(QStringLiteral("Saved iteration ")),
             qPrintable(second.window->StatusText()));
    QVERIFY(QFile::exists(bestPath));
  }

  // A project saved or opened is listed under File > Recent projects in the
  // next session, and opens from there. The open dialog starts in the
  // survey's folder, and without a survey in the last project's.
  void recentProjectsAndStartFolder() {
    QTemporaryDir dir;
    // Separate folders for survey and project let the recorded start folder tell which of the two
    // was used.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("survey")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("projects")));
    const QString surveyPath = dir.filePath(QStringLiteral("survey/line1.csv"));
    QFile file(surveyPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
    file.close();
    // A settings file in the temporary folder carries the session from window to window and leaves
    // the user's own settings alone.
    const QString ini = dir.filePath(QStringLiteral("session.ini"));
    // Each call makes a new store on the same file, as a new start of the program would.
    auto store = [&] {
      return std::make_unique<stratovel::SessionStore>(
          std::make_unique<QSettings>(ini, QSettings::IniFormat));
    };
    const QString projectPath = dir.filePath(QStringLiteral("projects/line1.stratovel"));
    {
      Window first = NewWindow();
      first.window->AttachSession(store());
      auto* recent = first.window->findChild<QMenu*>(QStringLiteral("miRecentProjects"));
      // The null check comes first, so a missing menu fails the test instead of crashing it.
      QVERIFY(recent && !recent->isEnabled());
      first.dialogs->openName = surveyPath;
      first.window->findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
      first.window->findChild<QAction*>(QStringLiteral("miOpenProject"))->trigger();
      QCOMPARE(first.dialogs->openProjectFolders.back(), QFileInfo(surveyPath).absolutePath());
      QVERIFY(first.window->SaveProject(projectPath));
      // The menu found before saving is enabled at once, without a new window.
      QVERIFY(recent->isEnabled());
    }
    Window second = NewWindow();
    second.window->AttachSession(store());
    second.window->findChild<QAction*>(QStringLiteral("miOpenProject"))->trigger();
    // No survey is loaded in this window, so the folder expected is "projects", not "survey".
    QCOMPARE(second.dialogs->openProjectFolders.back(), QFileInfo(projectPath).absolutePath());
    // The start hint links it too.
    auto* hint = second.window->findChild<QLabel*>(QStringLiteral("lbStartHint"));
    QVERIFY2(hint->text().contains(QStringLiteral(">line1.stratovel</a>")),
             qPrintable(hint->text()));
    QAction* entry = second.window->findChild<QAction*>(QStringLiteral("miRecentProject1"));
    QVERIFY(entry);
    QVERIFY(entry->text().endsWith(QFileInfo(projectPath).absoluteFilePath()));
    entry->trigger();
    QVERIFY(second.dialogs->messages.empty());
    QCOMPARE(second.window->CurrentSurvey().InputPath, surveyPath.toStdString());
    // The second window has a project loaded by now; a fresh one shows the start hint again.
    Window third = NewWindow();
    third.window->AttachSession(store());
    auto* thirdHint = third.window->findChild<QLabel*>(QStringLiteral("lbStartHint"));
    // The first section keeps what follows href="project: and the second cuts at the closing
    // quote, so href="project:1" would give 1. Without such a link the result is empty, which the
    // next check catches.
    const QString link =
        thirdHint->text().section(QStringLiteral("href=\"project:"), 1).section('"', 0, 0);
    QVERIFY(!link.isEmpty());
    // Emitting the signal stands in for a click; the prefix cut off above has to be put back.
    emit thirdHint->linkActivated(QStringLiteral("project:") + link);
    QVERIFY(third.dialogs->messages.empty());
    QCOMPARE(third.window->CurrentSurvey().InputPath, surveyPath.toStdString());
  }

  // A damaged project keeps the window as it was and says what is wrong.
  void damagedProjectIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.stratovel"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("stratovel-project 3\n[project]\n");
    file.close();
    Window w = NewWindow();
    QVERIFY(!w.window->OpenProject(path));
    // The count is checked first, because messages[0] needs an entry.
    QCOMPARE(w.dialogs->messages.size(), std::size_t{1});
    QVERIFY2(w.dialogs->messages[0].text.contains(QStringLiteral("version 3")),
             qPrintable(w.dialogs->messages[0].text));
    QVERIFY(w.window->CurrentSurvey().Empty());
  }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ProjectTest)
#include "project_test.moc"
