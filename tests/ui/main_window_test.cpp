// The main window on the offscreen platform, with scripted dialogs.

#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "fake_dialogs.h"
#include "session/run_session.h"
#include "session/survey_file.h"
#include "support/filled_model.h"
#include "survey/sgt_file.h"
#include "survey_fixture.h"
#include "ui/about_box.h"
#include "ui/model_map_page.h"
#include "ui/session_store.h"
#include "ui/startup.h"
#include "ui/station_thicknesses.h"
#include "write_file.h"

using stratovel::Model;
using stratovel::TfrmMain;
using stratovel::testing::FakeDialogs;
using stratovel::testing::WriteFile;

namespace {

// A file that cannot be opened reads as empty, the same as a file without content. Comparing two
// reads therefore proves something only when one side is known to hold data; runAndSave checks the
// header of the last iteration's table before it compares other files with it.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window with scripted dialogs.
struct Session {
  // The window takes ownership of the scripted dialogs, so the raw pointer is fetched before the
  // move empties `fake`. The window is shown because several tests look at isVisible(), at laid
  // out geometry or at key and mouse input.
  Session() {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    window = std::make_unique<TfrmMain>(std::move(fake));
    window->show();
  }

  template <typename T>
  T* Find(const char* name) const {
    // findChild() returns null when either the object name or the type does not match. Most
    // callers use the result at once, so renaming a widget or action in the window crashes a test
    // here and does not merely fail a check.
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  QAction* Action(const char* name) const { return Find<QAction>(name); }
  QPushButton* InvertButton() const { return Find<QPushButton>("btRunInversion"); }
  QTableWidget* KnownVelocities() const { return Find<QTableWidget>("SgKnownVel"); }

  void SetCell(int row, int column, const QString& text) {
    // The table takes ownership of the new item and deletes the one it replaces, so a cell may be
    // set again freely, as errorInsideRun does to mend its velocity.
    KnownVelocities()->setItem(row, column, new QTableWidgetItem(text));
  }

  // Loads a file through File > Open.
  void Open(const QString& path) {
    // The answer must be in place before the trigger, since the dialog is asked for while the
    // action runs. The tests read title, status and survey straight after Open() returns, so they
    // rely on the load being over by then.
    dialogs->openName = path;
    Action("miOpen")->trigger();
  }

  // Not owned: it points into the object handed to `window` and is valid only as long as that
  // window lives.
  FakeDialogs* dialogs;
  std::unique_ptr<TfrmMain> window;
};

}  // namespace

// Qt Test runs the private slots as tests, except init() and the _data slots, which supply the
// rows for the test of the same name. init() runs before each test and again before each row, so
// no row sees files of another. The windows are local to the tests; the members hold just the
// folder and the survey's path.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Assigning a new folder deletes the previous one with its content. Runs write their tables
    // beside the survey, so a shared folder would leave an old line1_it1.csv or line1_it7.csv
    // behind and break the checks that such a table does not exist.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    surveyPath_ = dir_->filePath(QStringLiteral("line1.csv"));
    QVERIFY(WriteFile(surveyPath_, stratovel::testing::TwoLayerSurveyText()));
  }

  // The texts are compared with their ampersands, which mark the keyboard mnemonics, so moving a
  // mnemonic fails a row too. Run needs a survey and Save needs a model; a new window has neither,
  // which is why these two start disabled.
  void startUpCommands_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("open") << "miOpen"
                          << "&Open" << true;
    QTest::newRow("save") << "miSave"
                          << "&Save" << false;
    QTest::newRow("exit") << "miExit"
                          << "E&xit" << true;
    QTest::newRow("run") << "miRun"
                         << "&Run" << false;
    QTest::newRow("configure") << "miConfigure"
                               << "&Configure" << true;
    QTest::newRow("about") << "miAbout"
                           << "&About" << true;
  }

  void startUpCommands() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Session session;
    QAction* action = session.window->findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->isEnabled(), enabled);
  }

  void startUpState() {
    Session session;
    TfrmMain& window = *session.window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Stratovel"));
    // The two leading spaces belong to the expected text. The greeting has letters outside ASCII,
    // so its bytes are decoded as UTF-8 explicitly.
    QCOMPARE(window.StatusText(), QString::fromUtf8("  Tož vitaj, strýcu!"));
    QCOMPARE(window.size(), QSize(487, 312));
    // pixelSize() gives -1 for a font whose size was set in points, so this also demands that the
    // size be set in pixels, which keeps the layout independent of the screen's resolution.
    QCOMPARE(window.font().pixelSize(), 12);
    QVERIFY(window.font().fixedPitch());

    QPushButton* invert = session.InvertButton();
    QVERIFY(invert);
    QCOMPARE(invert->text(), QStringLiteral("&Invert"));
    QVERIFY(!invert->isEnabled());
    // At (27, 24) in the 130 pixel side bar; the style may make the button
    // wider than 75, never smaller.
    QCOMPARE(invert->pos(), QPoint(27, 24));
    QVERIFY2(invert->width() >= 75, qPrintable(QString::number(invert->width())));
    QCOMPARE(invert->height(), 25);
    QCOMPARE(session.Find<QFrame>("Panel2")->width(), 130);

    // Enter with the Invert button disabled starts nothing.
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(window.StatusText(), QString::fromUtf8("  Tož vitaj, strýcu!"));
    QVERIFY(session.dialogs->messages.empty());

    auto* pages = session.Find<QTabWidget>("pcKnown");
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsKnownVel"));
    QCOMPARE(pages->tabText(0), QStringLiteral("Known Velocities"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Known Depths"));
    QVERIFY(pages->isTabVisible(1));
    QVERIFY(pages->isTabEnabled(1));
  }

  // The window resizes by its layouts: the table's page takes the change,
  // the side bar and its button keep their place and size, the status bar
  // stays at the bottom; a narrow window keeps the button whole.
  void resizesByLayout() {
    Session session;
    TfrmMain& window = *session.window;
    QPushButton* invert = session.InvertButton();
    auto* table = session.KnownVelocities();
    auto* sideBar = session.Find<QFrame>("Panel2");
    auto* status = session.Find<QStatusBar>("StatusBar1");
    // Layout requests are carried out through the event loop. Without this the geometry taken as
    // the reference below could be the one from before the first layout, and the differences would
    // come out wrong. The same holds after each resize.
    QApplication::processEvents();
    const QRect button = invert->geometry();
    const QSize tableBefore = table->size();

    window.resize(974, 624);
    QApplication::processEvents();
    QCOMPARE(invert->geometry(), button);
    QCOMPARE(sideBar->width(), 130);
    // QRect::right() is left + width - 1, not the edge behind the last pixel, hence the - 1; the
    // same goes for bottom() below. The side bar thus ends flush with the right edge of the
    // central widget.
    QCOMPARE(sideBar->geometry().right(), window.centralWidget()->width() - 1);
    // The table must take the whole change: 974 - 487 = 487 pixels more in width and 624 - 312 =
    // 312 more in height. If the side bar or the status bar took a share, the sums would not
    // match.
    QCOMPARE(table->width(), tableBefore.width() + 974 - 487);
    QCOMPARE(table->height(), tableBefore.height() + 624 - 312);
    QCOMPARE(status->geometry().bottom(), window.height() - 1);

    // The layouts may hold the window above the requested size, so the checks that follow ask for
    // bounds and not for exactly 200 by 150.
    window.resize(200, 150);
    QApplication::processEvents();
    QVERIFY(window.width() >= 130);
    QVERIFY(sideBar->rect().contains(invert->geometry()));
  }

  void knownVelocityTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("velocities") << "SgKnownVel"
                                << QStringList{"x [m]", "y [m]", "v [km/s]", "layer"};
    QTest::newRow("depths") << "sgKnownDepths"
                            << QStringList{"x [m]", "y [m]", "depth [m]", "layer", "std [m]"};
  }

  void knownVelocityTable() {
    QFETCH(QString, name);
    QFETCH(QStringList, headers);
    Session session;
    auto* table = session.window->findChild<QTableWidget*>(name);
    QVERIFY(table);
    QVERIFY(table->isEnabled());
    QCOMPARE(table->rowCount(), 999);
    QCOMPARE(table->columnCount(), headers.size());
    for (int column = 0; column < headers.size(); ++column)
      QCOMPARE(table->horizontalHeaderItem(column)->text(), headers[column]);
    // verticalHeaderItem() returns null for a row whose header was never set, even though the view
    // paints a number there, so the window has to create these items itself. Labels count from 1
    // and rows from 0: row 998 carries "999".
    QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("1"));
    QCOMPARE(table->verticalHeaderItem(998)->text(), QStringLiteral("999"));
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), 24);
    QVERIFY(table->editTriggers() != QAbstractItemView::NoEditTriggers);
  }

  void openSurvey() {
    Session session;
    session.Open(surveyPath_);
    QVERIFY(session.dialogs->messages.empty());
    QCOMPARE(session.window->windowTitle(), QStringLiteral("Stratovel - ") + surveyPath_);
    QCOMPARE(session.window->StatusText(), QStringLiteral("File read successfully."));
    QVERIFY(session.InvertButton()->isEnabled());
    QVERIFY(session.Action("miRun")->isEnabled());
    QVERIFY(!session.Action("miSave")->isEnabled());
    // The fixture has two parallel lines with two shots and 14 geophones on each: 2 x 2 = 4
    // sources, and 4 x 14 = 56 arrivals. Other tests use the 56 to tell that this survey is still
    // the loaded one.
    QCOMPARE(session.window->CurrentSurvey().SourceCount, 4);
    QCOMPARE(session.window->CurrentSurvey().ArrivalCount, 56);
    // The override cursor belongs to the application and not to the window, so a busy cursor left
    // set would outlast this session and show up in the tests that follow.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  // A legal but suspicious file loads; the warning is shown once and the
  // "Survey" page holds the summary with it.
  void openWithWarningShowsItAndTheSummary() {
    Session session;
    const QString path = dir_->filePath(QStringLiteral("merged.csv"));
    QVERIFY(WriteFile(path, "0 0 0 0\n10 0 12.5 1\n20 0 25\n0 10 12.5 1\n10 10 17.7 1\n"));
    session.Open(path);
    QVERIFY(session.dialogs->messages.empty());
    QCOMPARE(session.window->StatusText(), QStringLiteral("File read successfully."));
    QCOMPARE(session.dialogs->warnings.size(), std::size_t{1});
    const QString warning = session.dialogs->warnings[0];
    QVERIFY2(warning.contains(QStringLiteral("1 record runs over a line break")) &&
                 warning.contains(QStringLiteral("(first on line 3)")),
             qPrintable(warning));
    const QString summary = session.window->SurveySummaryText();
    QVERIFY2(summary.contains(QStringLiteral("  sources:            2\n")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("    layer 1: 2 arrivals\n")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("(first on line 3)")), qPrintable(summary));

    // A plain file afterwards: no warning, its own summary.
    session.Open(surveyPath_);
    // The list of warnings is not cleared between the two loads, so a count that stays at 1 means
    // the second file added none.
    QCOMPARE(session.dialogs->warnings.size(), std::size_t{1});
    QVERIFY(
        session.window->SurveySummaryText().contains(QStringLiteral("warnings:           none")));
  }

  // File > Save onto the loaded survey is refused and the survey kept.
  void saveOverTheSurveyIsRefused() {
    Session session;
    session.Open(surveyPath_);
    // Save is disabled until there is a model, and triggering a disabled action does nothing. The
    // run has to come first for the save to get as far as checking the file name.
    QTest::mouseClick(session.InvertButton(), Qt::LeftButton);
    session.window->WaitForRun();
    const QByteArray before = ReadFile(surveyPath_);
    session.dialogs->saveName = surveyPath_;
    session.Action("miSave")->trigger();
    QCOMPARE(session.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(session.dialogs->messages[0].text,
             QStringLiteral("Would overwrite the survey file: \"%1\"").arg(surveyPath_));
    QCOMPARE(ReadFile(surveyPath_), before);
  }

  void openCancelled() {
    Session session;
    // An unset name stands for a dialog left with Cancel, as opposed to a name that is set but
    // cannot be read.
    session.dialogs->openName.reset();
    session.Action("miOpen")->trigger();
    QCOMPARE(session.window->windowTitle(), QStringLiteral("Stratovel"));
    QVERIFY(!session.InvertButton()->isEnabled());
    QVERIFY(session.dialogs->messages.empty());
  }

  // A failed load shows its message, says so in the status bar and keeps the
  // survey loaded before it.
  void openFailure_data() {
    // The %1 in a message is filled with the full path when the row runs, since the folder is new
    // each time. An empty fileName means that no file is written at all, and an empty message
    // means that the exact wording is not checked, only that some text appears.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("abortBox");
    QTest::addColumn<QString>("message");
    QTest::newRow("first line") << "bad.csv"
                                << "10 0 5 1\n0 0 0 0\n"
                                << true
                                << "Error in file \"%1\". Source coordinate line must be the "
                                   "first one in the file.";
    // The survey reader does not split at commas, so the whole "0,0,0,0" is one word that fails to
    // parse as a number, reported at column 1 where it begins.
    QTest::newRow("comma")
        << "comma.csv"
        << "0,0,0,0\n"
        << false << "Invalid input in \"%1\", line 1, column 1: \"0,0,0,0\" is not a number";
    QTest::newRow("missing file") << ""
                                  << "" << false << "";
  }

  void openFailure() {
    QFETCH(QString, fileName);
    QFETCH(QString, content);
    QFETCH(bool, abortBox);
    QFETCH(QString, message);
    Session session;
    // A good survey is loaded first so that the failure has something to keep: title, arrival
    // count and the enabled Invert button must all still be those of this survey afterwards.
    session.Open(surveyPath_);
    const QString path = fileName.isEmpty() ? dir_->filePath(QStringLiteral("missing.csv"))
                                            : dir_->filePath(fileName);
    if (!fileName.isEmpty()) QVERIFY(WriteFile(path, content));
    session.Open(path);

    QCOMPARE(session.dialogs->messages.size(), std::size_t{1});
    const FakeDialogs::Message& shown = session.dialogs->messages[0];
    QCOMPARE(shown.abortBox, abortBox);
    if (message.isEmpty())
      QVERIFY(!shown.text.isEmpty());
    else
      QCOMPARE(shown.text, message.arg(path));
    QCOMPARE(session.window->windowTitle(), QStringLiteral("Stratovel - ") + surveyPath_);
    QCOMPARE(session.window->StatusText(),
             QStringLiteral("File not read: \"%1\". The survey read before stays loaded.")
                 .arg(QFileInfo(path).fileName()));
    QCOMPARE(session.window->CurrentSurvey().ArrivalCount, 56);
    QVERIFY(session.InvertButton()->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // With no survey loaded before, the status must leave out the sentence about the survey that
    // stays loaded, so the same bad file is opened again in a new window.
    Session fresh;
    fresh.Open(path);
    QCOMPARE(fresh.window->StatusText(),
             QStringLiteral("File not read: \"%1\".").arg(QFileInfo(path).fileName()));
  }

  // A whole run from the Invert button with the default six iterations; the
  // saved model equals the table the run wrote after its last iteration.
  void runAndSave() {
    Session session;
    session.Open(surveyPath_);
    QTest::mouseClick(session.InvertButton(), Qt::LeftButton);
    session.window->WaitForRun();

    // The description may be evaluated even when the check passes, so messages[0] is read only if
    // there is a message. Without the condition a passing test would index an empty list.
    QVERIFY2(session.dialogs->messages.empty(),
             qPrintable(session.dialogs->messages.empty() ? QString()
                                                          : session.dialogs->messages[0].text));
    QVERIFY(session.window->StatusText().startsWith(QStringLiteral("Iteration 6, RMS: ")));
    for (int iteration = 1; iteration <= 6; ++iteration)
      QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("line1_it%1.csv").arg(iteration))));
    // The default count is six, so tables 1 to 6 must exist and a seventh must not, which would
    // mean that the run went one iteration too far.
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("line1_it7.csv"))));
    QVERIFY(session.Action("miSave")->isEnabled());
    QVERIFY(session.InvertButton()->isEnabled());
    QVERIFY(session.Action("miOpen")->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    const QString lastIteration = dir_->filePath(QStringLiteral("line1_it6.csv"));
    // Two layers give two velocities and one thickness between them, hence v0, v1 and d0. The
    // header ends in a tab before the line break. This check also makes sure the file has content,
    // which the comparisons with it below depend on.
    QVERIFY(ReadFile(lastIteration).startsWith("x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n"));

    const QString saved = dir_->filePath(QStringLiteral("saved.csv"));
    session.dialogs->saveName = saved;
    session.Action("miSave")->trigger();
    QVERIFY(session.dialogs->messages.empty());
    QCOMPARE(ReadFile(saved), ReadFile(lastIteration));

    // A name typed without an extension gets ".csv"; one with an extension
    // is kept.
    session.dialogs->saveName = dir_->filePath(QStringLiteral("model"));
    session.Action("miSave")->trigger();
    QCOMPARE(ReadFile(dir_->filePath(QStringLiteral("model.csv"))), ReadFile(lastIteration));
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("model"))));
    session.dialogs->saveName = dir_->filePath(QStringLiteral("model.txt"));
    session.Action("miSave")->trigger();
    QCOMPARE(ReadFile(dir_->filePath(QStringLiteral("model.txt"))), ReadFile(lastIteration));
    QVERIFY(session.dialogs->messages.empty());

    // A save that cannot be written reports the error; the window goes on.
    session.dialogs->saveName = dir_->filePath(QStringLiteral("no/such/dir/out.csv"));
    session.Action("miSave")->trigger();
    QCOMPARE(session.dialogs->messages.size(), std::size_t{1});
    QVERIFY(!session.dialogs->messages[0].abortBox);
    QVERIFY(session.Action("miSave")->isEnabled());
  }

  // File > Save best iteration writes the table of the iteration with the
  // lowest RMS (the first of equal ones), which the run wrote as _itN.csv.
  // Elevations z = 100 + x/10 from the corners of the two lines: the model
  // shown gets its ground at once, the next run keeps it, the summary shows
  // the stations' range (sources at x = 0 and 30: 100 .. 103), and opening
  // another survey drops them. A bad file is refused naming its line.
  void loadElevations() {
    Session session;
    QVERIFY(!session.Action("miLoadElevations")->isEnabled());
    session.Open(surveyPath_);
    QVERIFY(session.Action("miLoadElevations")->isEnabled());
    QTest::mouseClick(session.InvertButton(), Qt::LeftButton);
    session.window->WaitForRun();
    auto* page = session.Find<stratovel::ModelMapPage>("tsModel");
    // SelectQuantity() returns false for a quantity the shown model does not offer. Elevation
    // becomes available only when a ground has been loaded, so the same call is expected to
    // succeed further down.
    QVERIFY(!page->SelectQuantity(QStringLiteral("elevation")));

    const QString ground = dir_->filePath(QStringLiteral("ground.csv"));
    // The elevation file separates its values by commas, which the survey reader refuses. The
    // height depends on x alone: 100 at x = 0 and 103 at x = 30 on both lines, so that a point at
    // x = 10 must come out at 100 + 10/10 = 101.
    QVERIFY(WriteFile(ground, QStringLiteral("0,0,100\n30,0,103\n0,2,100\n30,2,103\n")));
    session.dialogs->elevationName = ground;
    session.Action("miLoadElevations")->trigger();
    QVERIFY(session.dialogs->messages.empty());
    QVERIFY(page->SelectQuantity(QStringLiteral("elevation")));
    QVERIFY(session.window->SurveySummaryText().contains(
        QStringLiteral("elevation range:    100 .. 103 (from 4 points of an elevation file)")));
    const stratovel::Model& shown = session.window->CurrentModel();
    QVERIFY(std::abs(shown.SurfaceElevation.At(0, 10, 0) - 101) < 1e-9);  // node x = 10

    QTest::mouseClick(session.InvertButton(), Qt::LeftButton);
    session.window->WaitForRun();
    // The model is asked for again after the run, so that the check does not depend on whether the
    // run filled the old object or put a new one in its place.
    const stratovel::Model& model = session.window->CurrentModel();
    QVERIFY(std::abs(model.SurfaceElevation.At(0, 10, 0) - 101) < 1e-9);
    QVERIFY(page->SelectQuantity(QStringLiteral("z0")));
    // One height per source, in the order of the survey: x = 0 and 30 on the first line, then the
    // same on the second.
    QCOMPARE(session.window->CurrentSurvey().SourceZ, (std::vector<double>{100, 103, 100, 103}));
    // Picks saved as .sgt carry the loaded elevations.
    const QString saved = dir_->filePath(QStringLiteral("with-ground.sgt"));
    session.dialogs->savePicksName = saved;
    session.Action("miSavePicks")->trigger();
    QVERIFY2(session.dialogs->messages.empty(),
             qPrintable(session.dialogs->messages.empty() ? QString()
                                                          : session.dialogs->messages[0].text));
    // Reading the saved file back shows that the heights reached the file itself and not just the
    // survey in memory. encodeName() gives the path in the file system's own encoding, which the
    // reader expects as a std::string.
    QCOMPARE(stratovel::ReadSgtFile(QFile::encodeName(saved).toStdString(), {}).SourceZ,
             (std::vector<double>{100, 103, 100, 103}));

    const QString bad = dir_->filePath(QStringLiteral("bad.csv"));
    // The second line holds two values where three are needed. "30 0" is four characters long, so
    // the missing third value is reported at column 5, just behind the end of the line.
    QVERIFY(WriteFile(bad, QStringLiteral("0 0 100\n30 0\n")));
    session.dialogs->elevationName = bad;
    session.Action("miLoadElevations")->trigger();
    QCOMPARE(session.dialogs->messages.size(), std::size_t{1});
    QVERIFY2(session.dialogs->messages[0].text.contains(QStringLiteral("line 2, column 5")),
             qPrintable(session.dialogs->messages[0].text));

    // Opening the very same file still counts as a new survey: the elevations loaded for it are
    // dropped and have to be loaded again.
    session.Open(surveyPath_);
    QVERIFY(!session.window->SurveySummaryText().contains(QStringLiteral("elevation")));
    QVERIFY(session.window->CurrentSurvey().SourceZ.empty());
  }

  void saveBestIteration() {
    Session session;
    session.Open(surveyPath_);
    QVERIFY(!session.Action("miSaveBest")->isEnabled());
    session.window->CurrentSettings().IterationCount = 4;
    QTest::mouseClick(session.InvertButton(), Qt::LeftButton);
    session.window->WaitForRun();
    QVERIFY(session.Action("miSaveBest")->isEnabled());
    // By default the best iteration is the one whose tabulated model fits best.
    std::vector<double> history;
    // The history holds one entry per completed iteration in the order they ran, so the position
    // in it identifies the iteration.
    for (const stratovel::IterationMisfit& misfit : session.window->CurrentModel().MisfitHistory)
      history.push_back(misfit.Forward.Rms);
    QCOMPARE(history.size(), std::size_t{4});
    // min_element() returns the first of equal minima, the same choice as the command has to make,
    // and + 1 turns the index into an iteration number. With RMS values 3, 2, 2, 4 the index is 1
    // and the table expected is line1_it2.csv.
    const auto best = std::min_element(history.begin(), history.end()) - history.begin() + 1;
    session.dialogs->saveName = dir_->filePath(QStringLiteral("best"));
    session.Action("miSaveBest")->trigger();
    QVERIFY(session.dialogs->messages.empty());
    QCOMPARE(ReadFile(dir_->filePath(QStringLiteral("best.csv"))),
             ReadFile(dir_->filePath(QStringLiteral("line1_it%1.csv").arg(best))));
  }

  // A known velocity that is not a number ends the run with its message;
  // after the cell is mended the next run succeeds.
  void errorInsideRun() {
    Session session;
    session.Open(surveyPath_);
    session.SetCell(0, 0, QStringLiteral("10"));
    session.SetCell(0, 1, QStringLiteral("0"));
    // Cells hold plain text and are not checked while they are typed, so the bad number comes to
    // light only when a run reads the table.
    session.SetCell(0, 2, QStringLiteral("abc"));
    session.SetCell(0, 3, QStringLiteral("2"));
    session.Action("miRun")->trigger();
    session.window->WaitForRun();

    QCOMPARE(session.dialogs->messages.size(), std::size_t{1});
    QVERIFY(!session.dialogs->messages[0].abortBox);
    QVERIFY2(session.dialogs->messages[0].text.contains(QStringLiteral("abc")),
             qPrintable(session.dialogs->messages[0].text));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(session.InvertButton()->isEnabled());
    QVERIFY(session.Action("miOpen")->isEnabled());
    QVERIFY(session.Action("miConfigure")->isEnabled());

    session.SetCell(0, 2, QStringLiteral("3"));
    // The list keeps growing through a session, so the first run's message has to be cleared for
    // the check below to speak of the second run alone.
    session.dialogs->messages.clear();
    session.window->CurrentSettings().IterationCount = 2;
    session.Action("miRun")->trigger();
    session.window->WaitForRun();
    QVERIFY(session.dialogs->messages.empty());
    QVERIFY(session.window->StatusText().startsWith(QStringLiteral("Iteration 2, RMS: ")));
  }

  // A run of the window takes the lock of its tables as the batch tool's
  // runs do: while another run holds it, Invert is refused with a message
  // naming that run, and no table is written; once it has ended, the window
  // runs, and a second run of the window right after the first is not
  // refused by the first's lock.
  void runIsRefusedWhileAnotherRunWritesTheTables() {
    Session session;
    session.Open(surveyPath_);
    session.window->CurrentSettings().IterationCount = 1;
    {
      // This session stands in for a run of another program on the same survey. Check() takes the
      // lock, and `other` holds it until the block ends and destroys it; the runs after the block
      // would be refused if it lived any longer.
      stratovel::RunSession other(stratovel::ReadSurveyFile(surveyPath_.toStdString()),
                                  session.window->CurrentSettings(), {});
      other.Check();
      session.Action("miRun")->trigger();
      session.window->WaitForRun();
      QCOMPARE(session.dialogs->messages.size(), std::size_t{1});
      QVERIFY2(session.dialogs->messages[0].text.contains(QStringLiteral("Another run is writing")),
               qPrintable(session.dialogs->messages[0].text));
      QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("line1_it1.csv"))));
    }
    session.dialogs->messages.clear();
    for (int run = 0; run < 2; ++run) {
      session.Action("miRun")->trigger();
      session.window->WaitForRun();
    }
    QVERIFY(session.dialogs->messages.empty());
    QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("line1_it1.csv"))));
  }

  // The rows carry the cell texts unconverted. A missing y, velocity or layer leaves an empty
  // string in its row, while an empty x ends the list, so x is the cell that decides whether a row
  // counts.
  void knownVelocityRowsStopAtFirstEmptyX() {
    Session session;
    session.SetCell(0, 0, QStringLiteral("1"));
    session.SetCell(0, 2, QStringLiteral("2.5"));
    session.SetCell(1, 0, QStringLiteral("2"));
    session.SetCell(3, 0, QStringLiteral("4"));  // after the empty row 3: not used
    const auto rows = session.window->KnownVelocityRows();
    QCOMPARE(rows.size(), std::size_t{2});
    QCOMPARE(rows[0].X, std::string("1"));
    QCOMPARE(rows[0].Velocity, std::string("2.5"));
    QCOMPARE(rows[1].X, std::string("2"));
    QCOMPARE(rows[1].Y, std::string());
  }

  // While a run is in progress the commands that would change its state
  // are disabled; confirming quit then stops the run and closes the window.
  void commandsDuringRun() {
    Session session;
    session.Open(surveyPath_);
    session.dialogs->quitAnswer = true;
    QMap<QString, bool> enabledDuringRun;
    // Starts as true, and the map above starts empty, so that a timer that never fired would fail
    // the checks below and not pass unnoticed.
    bool closedDuringRun = true;
    // A timer of zero length fires as soon as events are processed again, which happens in
    // WaitForRun() once the click has started the run. It therefore has to be set up before that
    // call. The window is its context object, so the callback is dropped if the window goes first.
    QTimer::singleShot(0, session.window.get(), [&] {
      for (const char* name : {"miOpen", "miRun", "miSave", "miConfigure"})
        enabledDuringRun[name] = session.Action(name)->isEnabled();
      enabledDuringRun["btRunInversion"] = session.InvertButton()->isEnabled();
      session.window->close();
      closedDuringRun = !session.window->isVisible();
    });
    // Far more iterations than the run should complete, so that the callback falls inside it. The
    // absence of line1_it100.csv at the end then shows that the run was stopped and did not simply
    // finish.
    session.window->CurrentSettings().IterationCount = 100;
    session.InvertButton()->click();
    session.window->WaitForRun();

    // Four actions and the Invert button. The count is checked first because the loop below would
    // pass on an empty map.
    QCOMPARE(enabledDuringRun.size(), 5);
    for (auto it = enabledDuringRun.cbegin(); it != enabledDuringRun.cend(); ++it)
      QVERIFY2(!it.value(), qPrintable(it.key()));
    // The close request was accepted in the middle of the run but must not hide the window at
    // once: the window waits for the worker to stop and closes afterwards, which the checks of
    // isVisible() and RunInProgress() below confirm.
    QVERIFY(!closedDuringRun);
    QCOMPARE(session.dialogs->quitQuestions, 1);
    QVERIFY(!session.window->isVisible());
    QVERIFY(!session.window->RunInProgress());
    QVERIFY(session.dialogs->messages.empty());
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("line1_it100.csv"))));
  }

  // The run works on a worker thread: the window keeps processing events
  // (the timer fires during the run), shows the progress bar, and the Cancel
  // button stops the run after the iteration in progress. The model is that
  // of the last completed iteration, its table is written, no later one is,
  // and the status says so.
  void cancelRun() {
    Session session;
    session.Open(surveyPath_);
    session.window->CurrentSettings().IterationCount = 100;
    int progressMaximum = -1;
    bool progressShown = false;
    QTimer::singleShot(0, session.window.get(), [&] {
      progressShown = session.Find<QProgressBar>("runProgress")->isVisible();
      progressMaximum = session.Find<QProgressBar>("runProgress")->maximum();
      session.Find<QPushButton>("btCancelRun")->click();
    });
    session.InvertButton()->click();
    session.window->WaitForRun();

    QVERIFY(progressShown);
    // The bar has one step more than there are iterations: 100 + 1.
    QCOMPARE(progressMaximum, 101);
    QCOMPARE(session.window->StatusText(), QStringLiteral("Run cancelled."));
    QVERIFY(session.dialogs->messages.empty());
    QVERIFY(!session.Find<QProgressBar>("runProgress")->isVisible());
    QVERIFY(!session.Find<QPushButton>("btCancelRun")->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // How far the run gets before the click takes effect depends on the machine, so what to expect
    // is derived from the model. Zero is possible too: then there is nothing to save, and not even
    // line1_it1.csv may exist.
    const int completed = session.window->CurrentModel().IterationNo;
    QVERIFY(completed < 100);
    QCOMPARE(session.Action("miSave")->isEnabled(), completed > 0);
    if (completed > 0) {
      QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("line1_it%1.csv").arg(completed))));
    }
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("line1_it%1.csv").arg(completed + 1))));
    QVERIFY(session.InvertButton()->isEnabled());
  }

  // Everything the run reads is taken when it starts: settings and known
  // velocities changed during the run do not reach it.
  void runWorksOnASnapshot() {
    Session session;
    session.Open(surveyPath_);
    session.window->CurrentSettings().IterationCount = 3;
    // Both changes would show if the run read them: a count of 1 would end it before iteration 3,
    // and "abc" as an x would stop it with a message, as a bad velocity does in errorInsideRun.
    QTimer::singleShot(0, session.window.get(), [&] {
      session.window->CurrentSettings().IterationCount = 1;
      session.SetCell(0, 0, QStringLiteral("abc"));
    });
    session.InvertButton()->click();
    session.window->WaitForRun();

    QVERIFY(session.dialogs->messages.empty());
    QCOMPARE(session.window->CurrentModel().IterationNo, 3);
    QVERIFY(session.window->StatusText().startsWith(QStringLiteral("Iteration 3, RMS: ")));
  }

  // File > Export writes the model after a run in the chosen format; the
  // extension typed with the name is not doubled.
  void exportModel_data() {
    // `written` names one file that must appear, which need not be the only one. For some formats
    // a suffix goes between the typed name and the extension, as in model_cells.tif; the row
    // without an extension shows that it is then added.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("written");
    QTest::newRow("GeoTIFF") << "model.tif"
                             << "tif"
                             << "model_cells.tif";
    QTest::newRow("XYZ without extension") << "model"
                                           << "xyz"
                                           << "model_nodes.xyz";
    QTest::newRow("VTK") << "model.vtk"
                         << "vtk"
                         << "model.vtk";
    QTest::newRow("ESRI grids") << "model.asc"
                                << "asc"
                                << "model_v1.asc";
  }

  void exportModel() {
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, written);
    Session session;
    QVERIFY(!session.Action("miExport")->isEnabled());
    session.Open(surveyPath_);
    session.window->CurrentSettings().IterationCount = 1;
    session.Action("miRun")->trigger();
    session.window->WaitForRun();
    QVERIFY(session.Action("miExport")->isEnabled());

    session.dialogs->exportChoice = stratovel::Dialogs::ExportChoice{dir_->filePath(name), format};
    session.Action("miExport")->trigger();
    QVERIFY2(session.dialogs->messages.empty(),
             qPrintable(session.dialogs->messages.empty() ? QString()
                                                          : session.dialogs->messages[0].text));
    QVERIFY(QFile::exists(dir_->filePath(written)));
    QVERIFY(session.window->StatusText().startsWith(QStringLiteral("Exported ")));
  }

  // The reference system given for a GeoTIFF export is written into it and
  // kept as a setting; one that GDAL does not know is reported and nothing
  // is written.
  void exportCoordinateSystem() {
    Session session;
    session.Open(surveyPath_);
    session.window->CurrentSettings().IterationCount = 1;
    session.Action("miRun")->trigger();
    session.window->WaitForRun();

    session.dialogs->exportChoice =
        stratovel::Dialogs::ExportChoice{dir_->filePath(QStringLiteral("bad.tif")), "tif"};
    session.dialogs->exportCrs = QStringLiteral("EPSG:999999");
    session.Action("miExport")->trigger();
    QCOMPARE(session.dialogs->messages.size(), std::size_t{1});
    QVERIFY(session.dialogs->messages[0].text.contains(QStringLiteral("EPSG:999999")));
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("bad_cells.tif"))));
    // The system must become a setting only after it has been accepted; otherwise the unknown code
    // would be offered again with the next export.
    QCOMPARE(session.window->CurrentSettings().CoordinateSystem, std::string());

    session.dialogs->exportChoice =
        stratovel::Dialogs::ExportChoice{dir_->filePath(QStringLiteral("utm.asc")), "asc"};
    // The blanks around the code are deliberate: they must be trimmed before the code is used and
    // kept. EPSG:32633 is UTM zone 33 north, which is what the .prj file beside the grid has to
    // name.
    session.dialogs->exportCrs = QStringLiteral(" EPSG:32633 ");
    session.Action("miExport")->trigger();
    // Still the one message from the refused export, so the second export reported nothing.
    QCOMPARE(session.dialogs->messages.size(), std::size_t{1});
    QCOMPARE(session.window->CurrentSettings().CoordinateSystem, std::string("EPSG:32633"));
    QVERIFY(ReadFile(dir_->filePath(QStringLiteral("utm_v1.prj"))).contains("UTM_Zone_33N"));
  }

  // Settings, known velocities and recent files come back in the next
  // session, from a store of the test's own.
  void sessionPersists() {
    const QString ini = dir_->filePath(QStringLiteral("session.ini"));
    // Each call opens the same ini file through a new store, and AttachSession() takes ownership
    // of it. The second session therefore gets what was kept under that path and nothing handed
    // over in memory.
    auto store = [&] {
      return std::make_unique<stratovel::SessionStore>(
          std::make_unique<QSettings>(ini, QSettings::IniFormat));
    };
    {
      Session first;
      first.window->AttachSession(store());
      first.Open(surveyPath_);
      stratovel::Settings& settings = first.window->CurrentSettings();
      settings.GridSpacing = 2.5;
      // Checks that numbers are stored with their full digits. QCOMPARE lets doubles differ by
      // about 1e-12 of their size, here 1e-13, so a value rounded to 0.1 would be off by 1e-12 and
      // fail.
      settings.VelocityUncertainty = 0.1 + 1e-12;
      settings.IterationCount = 9;
      settings.SmoothVelocities = true;
      settings.DirectWaveVelocity = stratovel::DirectWaveVelocityMode::AllEstimates;
      settings.CoordinateSystem = "EPSG:25833";
      first.SetCell(0, 0, QStringLiteral("10"));
      first.SetCell(0, 1, QStringLiteral("20"));
      first.SetCell(0, 2, QStringLiteral("1,5"));
      first.SetCell(0, 3, QStringLiteral("2"));
      first.dialogs->quitAnswer = true;
      // close() returns false when the window refuses the close event, so the scripted answer has
      // to be set before it. The block then destroys the first window before the second one
      // attaches to the same file.
      QVERIFY(first.window->close());
    }
    Session second;
    second.window->AttachSession(store());
    const stratovel::Settings& settings = second.window->CurrentSettings();
    QCOMPARE(settings.GridSpacing, 2.5);
    QCOMPARE(settings.VelocityUncertainty, 0.1 + 1e-12);
    QCOMPARE(settings.IterationCount, 9);
    QVERIFY(settings.SmoothVelocities);
    QVERIFY(settings.DirectWaveVelocity == stratovel::DirectWaveVelocityMode::AllEstimates);
    QCOMPARE(settings.CoordinateSystem, std::string("EPSG:25833"));
    // A setting the first session left alone must still have its default, so storing and reading
    // back may not disturb the values that were not changed.
    QCOMPARE(settings.MinArrivalTime, stratovel::Settings{}.MinArrivalTime);
    const std::vector<stratovel::KnownVelocityRow> rows = second.window->KnownVelocityRows();
    QCOMPARE(rows.size(), std::size_t{1});
    QCOMPARE(rows[0].Velocity, std::string("1,5"));  // kept as typed
    QCOMPARE(rows[0].Layer, std::string("2"));

    QAction* recent = second.Action("miRecent1");
    QVERIFY(recent);
    // The recent list keeps the absolute path, so that an entry works whatever the current
    // directory is; the title after opening it shows that path as well.
    QVERIFY(recent->text().endsWith(QFileInfo(surveyPath_).absoluteFilePath()));
    recent->trigger();
    QCOMPARE(second.window->windowTitle(),
             QStringLiteral("Stratovel - ") + QFileInfo(surveyPath_).absoluteFilePath());
    QVERIFY(second.InvertButton()->isEnabled());
  }

  // The station table holds one line per source and receiver with the
  // thickness the run solved under it; where a station is alone in its
  // cell, that is the value of its node in the result table.
  void exportStationTable() {
    Session session;
    session.Open(surveyPath_);
    session.Action("miRun")->trigger();
    session.window->WaitForRun();
    const stratovel::Model& model = session.window->CurrentModel();
    const QString path = dir_->filePath(QStringLiteral("stations"));
    session.dialogs->exportChoice =
        stratovel::Dialogs::ExportChoice{path, QString::fromLatin1(stratovel::kStationTableFormat)};
    session.Action("miExport")->trigger();
    QVERIFY(session.dialogs->messages.empty());
    const QStringList lines =
        QString::fromUtf8(ReadFile(path + QStringLiteral(".csv"))).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + static_cast<int>(model.Sources.size() + model.Receivers.size()));
    QCOMPARE(lines[0], QStringLiteral("kind\tnumber\tx\ty\tz\td0\tstd_d0"));
    int compared = 0;
    for (int i = 1; i < lines.size(); ++i) {
      const QStringList f = lines[i].split('\t');
      QCOMPARE(f.size(), 7);
      const stratovel::TCoord at{f[2].toDouble(), f[3].toDouble()};
      // Counts the stations in the same cell, this one included, so the result is at least 1.
      // Rounding down to whole metres finds the cell because the run uses the default spacing of
      // 1. Where several share a cell, the node is not the value of one station and the line is
      // skipped.
      int sharing = 0;
      for (const auto* points : {&model.Sources, &model.Receivers})
        for (const stratovel::TCoord& p : *points)
          if (std::floor(p.X) == std::floor(at.X) && std::floor(p.Y) == std::floor(at.Y)) ++sharing;
      QVERIFY(sharing >= 1);
      if (sharing > 1) continue;
      // The model holds thicknesses in units of the grid spacing, so the node's value is
      // multiplied by it to give metres as in the table.
      const double node = model.Depth.At(0, static_cast<int>(at.X - model.XMin),
                                         static_cast<int>(at.Y - model.YMin)) *
                          model.GridSpacing;
      // The tolerance is relative for values above 1 and absolute below: a thickness of 5 m may
      // differ by 5e-12, one of 0.2 m by 1e-12. That allows for rounding and nothing more.
      QVERIFY2(std::abs(f[5].toDouble() - node) <= 1e-12 * std::max(1.0, std::abs(node)),
               qPrintable(lines[i]));
      ++compared;
    }
    // Guards against a test that passes by skipping: if nearly all stations shared their cells,
    // the loop would compare next to nothing.
    QVERIFY(compared > 20);
  }

  // A source tied to a receiver shares its thickness: the station table
  // writes it once, on the receiver's line. Two layers, sources 0 (tied to
  // the receiver) and 1, one receiver, one cell: unknowns s1, r0, cell.
  void tiedStationWrittenOnce() {
    Model model;
    model.LayerCount = 2;
    model.GridNX = model.GridNY = 1;
    model.GridSpacing = 10;
    model.IterationNo = 1;
    model.Sources = {{1, 0}, {5, 5}};
    model.Receivers = {{0, 0}};
    // One entry per source: the index of the receiver it is tied to, or -1 for none. The first
    // source is tied to receiver 0 and so has no unknown of its own, which is why three values are
    // enough for three stations and a cell.
    model.SourceTies = {0, -1};
    model.Solution = {0.3, 0.8, 0.4};
    model.SolutionStd = {0.01, 0.02, 0.03};
    const std::vector<stratovel::StationThickness> stations =
        stratovel::StationThicknesses(model, {});
    QCOMPARE(stations.size(), std::size_t{2});
    QCOMPARE(stations[0].Kind, stratovel::StationKind::Source);
    // Numbers count from 1 and are not closed up: the source left in the list is the second one
    // and keeps its number 2 though the tied one before it is left out.
    QCOMPARE(stations[0].Number, 2);
    // Unknowns are in units of the grid spacing of 10 m: 0.3 gives 3 m for the free source, and
    // 0.8 gives 8 m for the receiver with a deviation of 0.02 x 10 = 0.2 m. The cell's own 0.4
    // belongs to no station.
    QCOMPARE(stations[0].Thickness, std::vector<double>{3.0});
    QCOMPARE(stations[1].Kind, stratovel::StationKind::Receiver);
    QCOMPARE(stations[1].Thickness, std::vector<double>{8.0});
    QCOMPARE(stations[1].ThicknessStd, std::vector<double>{0.2});
  }

  // The map's display choices on the "Model" page come back in the next
  // session as the user left them, the colour limits with the quantity they
  // were set for.
  void mapDisplayPersists() {
    const QString ini = dir_->filePath(QStringLiteral("map.ini"));
    auto store = [&] {
      return std::make_unique<stratovel::SessionStore>(
          std::make_unique<QSettings>(ini, QSettings::IniFormat));
    };
    Model model = stratovel::testing::FilledModel(2, 3, 2, {1.0, 0.1, 2.0, 0.5});
    model.IterationNo = 1;
    for (int ix = 0; ix < 3; ++ix)
      for (int iy = 0; iy < 2; ++iy) {
        // The values vary from node to node, v1 from 2 to 5 and its deviation from 0.1 to 0.4, so
        // the two quantities have different ranges. The limits of 0.75 and 2.5 set below match
        // neither, and cannot be mistaken for an automatic range.
        model.Velocity.At(1, ix, iy) = 2.0 + ix + iy;
        model.VelocityStd.At(1, ix, iy) = 0.1 * (1 + ix + iy);
      }
    {
      Session first;
      first.window->AttachSession(store());
      auto* page = first.window->findChild<stratovel::ModelMapPage*>(QStringLiteral("tsModel"));
      page->ShowModel(model);
      QVERIFY(page->SelectQuantity(QStringLiteral("v1")));
      first.window->findChild<QCheckBox*>(QStringLiteral("cbShowUnconstrained"))->setChecked(true);
      first.window->findChild<QCheckBox*>(QStringLiteral("cbAutoRange"))->setChecked(false);
      first.window->findChild<QDoubleSpinBox*>(QStringLiteral("seColourMin"))->setValue(0.75);
      first.window->findChild<QDoubleSpinBox*>(QStringLiteral("seColourMax"))->setValue(2.5);
      // Switching away after the limits were set leaves std_v1 as the quantity on show, with its
      // automatic range untouched. The second session can then tell limits kept per quantity from
      // one pair used for both.
      QVERIFY(page->SelectQuantity(QStringLiteral("std_v1")));
      first.dialogs->quitAnswer = true;
      QVERIFY(first.window->close());
    }
    Session second;
    auto* page = second.window->findChild<stratovel::ModelMapPage*>(QStringLiteral("tsModel"));
    auto* show = second.window->findChild<QCheckBox*>(QStringLiteral("cbShowUnconstrained"));
    auto* automatic = second.window->findChild<QCheckBox*>(QStringLiteral("cbAutoRange"));
    auto* lower = second.window->findChild<QDoubleSpinBox*>(QStringLiteral("seColourMin"));
    auto* upper = second.window->findChild<QDoubleSpinBox*>(QStringLiteral("seColourMax"));
    QVERIFY(!show->isChecked() && automatic->isChecked());  // before the store is attached
    second.window->AttachSession(store());
    page->ShowModel(model);
    QVERIFY(show->isChecked());
    QVERIFY(page->SelectQuantity(QStringLiteral("std_v1")));
    // The state of the box follows the quantity: std_v1 never had limits of its own and is
    // automatic, while going back to v1 must clear the box and bring its limits back.
    QVERIFY(automatic->isChecked());
    QVERIFY(page->SelectQuantity(QStringLiteral("v1")));
    QVERIFY(!automatic->isChecked());
    QVERIFY(lower->isEnabled() && upper->isEnabled());
    QCOMPARE(lower->value(), 0.75);
    QCOMPARE(upper->value(), 2.5);
  }

  // The time unit chosen for a .sgt file is offered first in the next
  // session; a travel-time file is opened without the question.
  void sgtTimeUnitPersists() {
    const QString ini = dir_->filePath(QStringLiteral("units.ini"));
    auto store = [&] {
      return std::make_unique<stratovel::SessionStore>(
          std::make_unique<QSettings>(ini, QSettings::IniFormat));
    };
    const QString sgt = dir_->filePath(QStringLiteral("line.sgt"));
    // Measurements refer to the points by number from 1: shot at point 1, geophones at points 2
    // and 3, with times 5.5 and 9.25 in a unit the file does not tell. That is why the window has
    // to ask.
    QVERIFY(WriteFile(sgt, QStringLiteral("3 # shot/geophone points\n#x y\n0 0\n10 0\n20 0\n"
                                          "2 # measurements\n#s g t\n1 2 5.5\n1 3 9.25\n")));
    {
      Session first;
      first.window->AttachSession(store());
      first.dialogs->sgtTimeUnit = stratovel::TimeUnit::Milliseconds;
      first.Open(sgt);
      QCOMPARE(first.dialogs->sgtTimeUnitQuestions.size(), std::size_t{1});
      QVERIFY(first.dialogs->sgtTimeUnitQuestions[0].offered == stratovel::TimeUnit::Seconds);
      // Times are kept in milliseconds. Taken as milliseconds they stay 5.5 and 9.25; taken as
      // seconds, as in the second session, they become 5500 and 9250.
      QCOMPARE(first.window->CurrentSurvey().RawTime, (std::vector<double>{5.5, 9.25}));
      first.Open(surveyPath_);
      QCOMPARE(first.dialogs->sgtTimeUnitQuestions.size(), std::size_t{1});
    }
    Session second;
    second.window->AttachSession(store());
    // The answer differs from the unit that should be offered, so the checks can tell the stored
    // unit, which is only a proposal, from the answer, which decides the times.
    second.dialogs->sgtTimeUnit = stratovel::TimeUnit::Seconds;
    second.Open(sgt);
    QCOMPARE(second.dialogs->sgtTimeUnitQuestions.size(), std::size_t{1});
    QVERIFY(second.dialogs->sgtTimeUnitQuestions[0].offered == stratovel::TimeUnit::Milliseconds);
    QCOMPARE(second.window->CurrentSurvey().RawTime, (std::vector<double>{5500, 9250}));
  }

  // A store with values that are not valid settings gives the defaults for
  // them; a file named on the command line opens once the event loop runs.
  void startWithStoreAndCommandLine() {
    const QString ini = dir_->filePath(QStringLiteral("odd.ini"));
    {
      // The block matters: QSettings writes pending changes to the file at the latest when it is
      // destroyed, which has to happen before the session's store reads that file.
      QSettings odd(ini, QSettings::IniFormat);
      odd.setValue(QStringLiteral("settings/GridSpacing"), 0);
      odd.setValue(QStringLiteral("settings/VelocityPrior"), QStringLiteral("fast"));
      odd.setValue(QStringLiteral("settings/DirectWaveVelocity"), QStringLiteral("median"));
      odd.setValue(QStringLiteral("settings/MaxVelocity"), 7.5);
      odd.setValue(QStringLiteral("settings/IterationCount"), 1000);
      // One bad limit spoils the pair: v1 has a usable Max, but with an unreadable Min the whole
      // range must be dropped. The pair for v0 beside it is good and must survive.
      odd.setValue(QStringLiteral("modelMap/colourRanges/v1/Min"), QStringLiteral("low"));
      odd.setValue(QStringLiteral("modelMap/colourRanges/v1/Max"), 4.5);
      odd.setValue(QStringLiteral("modelMap/colourRanges/v0/Min"), 1.5);
      odd.setValue(QStringLiteral("modelMap/colourRanges/v0/Max"), 4.5);
    }
    Session session;
    stratovel::StartSession(*session.window,
                            std::make_unique<stratovel::SessionStore>(
                                std::make_unique<QSettings>(ini, QSettings::IniFormat)),
                            {surveyPath_});
    const stratovel::Settings& settings = session.window->CurrentSettings();
    // Bad entries are replaced one at a time: a spacing of 0, two unknown words and 1000
    // iterations give way to the defaults 1, 2, the last estimate and 6, while the valid
    // MaxVelocity of 7.5 among them is kept.
    QCOMPARE(settings.GridSpacing, 1.0);
    QCOMPARE(settings.VelocityPrior, 2.0);
    QVERIFY(settings.DirectWaveVelocity == stratovel::DirectWaveVelocityMode::LastEstimate);
    QCOMPARE(settings.MaxVelocity, 7.5);
    QCOMPARE(settings.IterationCount, 6);
    const stratovel::MapDisplayChoices map =
        session.window->findChild<stratovel::ModelMapPage*>(QStringLiteral("tsModel"))
            ->DisplayChoices();
    QCOMPARE(map.ColourRanges.count("v1"), std::size_t{0});
    QCOMPARE(map.ColourRanges.at("v0").Min, 1.5);
    QCOMPARE(map.ColourRanges.at("v0").Max, 4.5);
    // The file must not be open yet when StartSession() returns, since opening waits for the event
    // loop. The QTRY macro below processes events while it waits, and that is what gets the file
    // opened here.
    QVERIFY(!session.InvertButton()->isEnabled());
    // The survey is read on a worker thread: give a loaded machine time.
    QTRY_VERIFY_WITH_TIMEOUT(session.InvertButton()->isEnabled(), 60000);
    QCOMPARE(session.window->windowTitle(), QStringLiteral("Stratovel - ") + surveyPath_);
    QVERIFY(session.dialogs->messages.empty());
  }

  void quitConfirmation_data() {
    QTest::addColumn<bool>("viaMenu");
    QTest::addColumn<bool>("answer");
    QTest::newRow("exit, OK") << true << true;
    QTest::newRow("exit, Cancel") << true << false;
    QTest::newRow("close button, OK") << false << true;
    QTest::newRow("close button, Cancel") << false << false;
  }

  void quitConfirmation() {
    QFETCH(bool, viaMenu);
    QFETCH(bool, answer);
    Session session;
    session.Open(surveyPath_);
    session.dialogs->quitAnswer = answer;
    if (viaMenu)
      session.Action("miExit")->trigger();
    else
      session.window->close();
    // Both ways out must ask exactly once; an exit command that asked and then closed the window
    // through the same question would count two.
    QCOMPARE(session.dialogs->quitQuestions, 1);
    QCOMPARE(session.window->isVisible(), !answer);
    // The window object has to outlive its closing, which may only hide it. If it deleted itself
    // on close, this line and the unique_ptr in Session would both use a dead object.
    QCOMPARE(session.window->CurrentSurvey().ArrivalCount, 56);
  }

  void aboutBox() {
    Session session;
    QString caption, label;
    QSize size;
    bool okIsDefault = false;
    int result = -1;
    // The callback stands in for the modal loop, which would otherwise wait for a user. What the
    // checks need is copied out here, because the dialog need not exist any longer once the
    // trigger returns.
    session.dialogs->onModal = [&](QDialog& dialog) {
      caption = dialog.windowTitle();
      label = dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text();
      size = dialog.size();
      auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btOK"));
      okIsDefault = ok->isDefault() && ok->text() == QStringLiteral("&OK");
      ok->click();
      // Read after the click, so it shows that the button itself accepts the dialog; the -1 it
      // starts from is neither Accepted nor Rejected.
      result = dialog.result();
      return result == QDialog::Accepted;
    };
    session.Action("miAbout")->trigger();
    QCOMPARE(caption, QStringLiteral("About"));
    QCOMPARE(label, QStringLiteral("Stratovel - version 0.2"));
    QCOMPARE(size, QSize(204, 106));
    QVERIFY(okIsDefault);
    QCOMPARE(result, int(QDialog::Accepted));
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  // The run names its tables after this file and puts them in the same folder, as line1_it1.csv
  // and so on, so the names expected in the tests change with this one.
  QString surveyPath_;
};

// Supplies main() with the application object that widgets need. The class is declared in a source
// file and not in a header, so the moc output has to be included below, after the class, for its
// slots to be found.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
#include "survey/known_velocity_row.h"
