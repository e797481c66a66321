// The "Picks" page of the main window on the offscreen platform: selection
// by rectangle, edits with undo, saving and loading the edited picks, and
// results marked stale by an edit.

#include "ui/picks_page.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "fake_dialogs.h"
#include "support/same_survey.h"
#include "survey/layer_assignment.h"
#include "survey/sgt_file.h"
#include "survey/travel_time_reader.h"
#include "survey_fixture.h"
#include "ui/assignment_overlay.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

using stratovel::PicksPage;
using stratovel::Survey;
using stratovel::TfrmMain;
using stratovel::testing::FakeDialogs;
using stratovel::testing::SurveyDifference;

Q_DECLARE_METATYPE(stratovel::Dialogs::UnsavedPicksAnswer)

namespace {

// Records of the fixture as the file lists them: offset from their shot
// (all on lines parallel to x) and time, worked out from the text alone.
struct FixturePick {
  double offset;
  double time;
};

std::vector<FixturePick> FixturePicks(const QString& text) {
  std::vector<FixturePick> picks;
  double shotX = 0;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(' ');
    if (f[3].toDouble() == 0) {
      shotX = f[0].toDouble();
      continue;
    }
    picks.push_back({std::abs(f[0].toDouble() - shotX), f[2].toDouble()});
  }
  return picks;
}

std::set<std::size_t> Inside(const std::vector<FixturePick>& picks, double x0, double x1, double t0,
                             double t1) {
  std::set<std::size_t> inside;
  for (std::size_t i = 0; i < picks.size(); ++i)
    if (picks[i].offset >= x0 && picks[i].offset <= x1 && picks[i].time >= t0 &&
        picks[i].time <= t1)
      inside.insert(i);
  return inside;
}

}  // namespace

class PicksPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("line1.csv"));
    QFile file(path_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
    file.close();
    auto fake = std::make_unique<FakeDialogs>();
    dialogs_ = fake.get();
    window_ = std::make_unique<TfrmMain>(std::move(fake));
    window_->resize(1000, 700);
    window_->show();
    dialogs_->openName = path_;
    Action("miOpen")->trigger();
    page_ = window_->findChild<PicksPage*>(QStringLiteral("tsPicks"));
    QVERIFY(page_);
    window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"))->setCurrentWidget(page_);
    page_->ShowAllShots();
    QApplication::processEvents();
  }

  void cleanup() {
    page_ = nullptr;
    window_.reset();
  }

  // A rectangle dragged with the mouse selects exactly the picks whose offset
  // and time lie inside it; Ctrl adds a second rectangle. The bounds lie
  // midway between picks (offsets are even; the times chosen in gaps), so a
  // pixel of rounding cannot change the answer.
  void rectangleSelectsExactlyThePicksInside() {
    const std::vector<FixturePick> picks = FixturePicks(stratovel::testing::TwoLayerSurveyText());
    QCustomPlot* plot = page_->TimePlot();
    plot->xAxis->setRange(0, 30);
    plot->yAxis->setRange(0, 30);
    plot->replot();
    auto pixel = [&](double x, double t) {
      return QPoint(qRound(plot->xAxis->coordToPixel(x)), qRound(plot->yAxis->coordToPixel(t)));
    };
    // Times of the fixture near 10 and 17 ms: 10 (direct at 10 m) and the
    // refracted 14.761 at 16 m; gaps at 10.5 and 15.5.
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, pixel(5, 10.5));
    QTest::mouseMove(plot, pixel(13, 3));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, pixel(13, 3));
    std::set<std::size_t> expected = Inside(picks, 5, 13, 3, 10.5);
    QVERIFY(!expected.empty());
    std::set<std::size_t> got(page_->SelectedRecords().begin(), page_->SelectedRecords().end());
    QCOMPARE(got, expected);

    QTest::mousePress(plot, Qt::LeftButton, Qt::ControlModifier, pixel(21, 15.5));
    QTest::mouseMove(plot, pixel(29, 25));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ControlModifier, pixel(29, 25));
    const std::set<std::size_t> second = Inside(picks, 21, 29, 15.5, 25);
    QVERIFY(!second.empty());
    expected.insert(second.begin(), second.end());
    got = std::set<std::size_t>(page_->SelectedRecords().begin(), page_->SelectedRecords().end());
    QCOMPARE(got, expected);

    // The same in plot units through the page, without Ctrl: replaces.
    QCOMPARE(page_->SelectRectangle(QRectF(QPointF(21, 15.5), QPointF(29, 25)), false),
             second.size());
  }

  // Shift + drag draws a lasso: the triangle (5, 2), (29, 2), (29, 26)
  // holds the picks with t >= 2, x <= 29 and t <= x - 3, that is the
  // refracted ones from 20 m on (t = x / 3 + 9.428; at 18 m 15.43 > 15).
  void lassoSelectsThePicksInsideThePolygon() {
    const std::vector<FixturePick> picks = FixturePicks(stratovel::testing::TwoLayerSurveyText());
    QCustomPlot* plot = page_->TimePlot();
    plot->xAxis->setRange(0, 30);
    plot->yAxis->setRange(0, 30);
    plot->replot();
    auto pixel = [&](double x, double t) {
      return QPoint(qRound(plot->xAxis->coordToPixel(x)), qRound(plot->yAxis->coordToPixel(t)));
    };
    QTest::mousePress(plot, Qt::LeftButton, Qt::ShiftModifier, pixel(5, 2));
    QTest::mouseMove(plot, pixel(29, 2));
    QTest::mouseMove(plot, pixel(29, 26));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ShiftModifier, pixel(29, 26));
    std::set<std::size_t> expected;
    for (std::size_t i = 0; i < picks.size(); ++i)
      if (picks[i].time >= 2 && picks[i].offset <= 29 && picks[i].time <= picks[i].offset - 3)
        expected.insert(i);
    QCOMPARE(expected.size(), std::size_t{20});  // 5 offsets on each of the 4 shots' lines
    const std::set<std::size_t> got(page_->SelectedRecords().begin(),
                                    page_->SelectedRecords().end());
    QCOMPARE(got, expected);
  }

  // Layer changes by key and menu, deletions, a restore and an automatic
  // assignment, all undone: the survey is the loaded one bit for bit; all
  // redone: the edited one again.
  void editsAndUndoRestoreTheSurveyBitForBit() {
    const Survey loaded = stratovel::ReadTravelTimeFile(path_.toStdString());
    QCOMPARE(QString::fromStdString(SurveyDifference(page_->EditedSurvey(), loaded)), QString());

    page_->SelectRectangle(QRectF(QPointF(0, 0), QPointF(9, 100)), false);
    QVERIFY(!page_->SelectedRecords().empty());
    // The key reaches the page from the plot, which a click gives the focus.
    QTest::mouseClick(page_->TimePlot(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(page_->TimePlot(), Qt::Key_2);
    page_->SelectRectangle(QRectF(QPointF(20, 0), QPointF(30, 100)), false);
    page_->findChild<QAction*>(QStringLiteral("miLayer3"))->trigger();
    page_->SelectRectangle(QRectF(QPointF(25, 0), QPointF(30, 100)), false);
    QTest::keyClick(page_, Qt::Key_Delete);
    page_->SelectRectangle(QRectF(QPointF(27, 0), QPointF(30, 100)), false);
    page_->RestoreDeleted();
    QVERIFY(page_->AssignLayers(stratovel::LayerAssignmentOptions{}));
    QCOMPARE(page_->UndoStack()->count(), 5);
    QCOMPARE(window_->windowTitle(),
             QStringLiteral("Stratovel - ") + path_ + QStringLiteral(" (5 unsaved edits)"));
    const Survey edited = page_->EditedSurvey();
    QVERIFY(!SurveyDifference(edited, loaded).empty());
    QCOMPARE(edited.ArrivalCount + static_cast<int>(page_->Edits().DeletedCount()),
             loaded.ArrivalCount);

    while (page_->UndoStack()->canUndo()) page_->UndoStack()->undo();
    QCOMPARE(QString::fromStdString(SurveyDifference(page_->Edits().Edited(), loaded)), QString());
    QCOMPARE(QString::fromStdString(SurveyDifference(page_->EditedSurvey(), loaded)), QString());
    QCOMPARE(window_->windowTitle(), QStringLiteral("Stratovel - ") + path_);
    while (page_->UndoStack()->canRedo()) page_->UndoStack()->redo();
    QCOMPARE(QString::fromStdString(SurveyDifference(page_->EditedSurvey(), edited)), QString());
  }

  // After an assignment the shown shot's crossover is drawn; dragging it
  // renumbers that side at once as one command and locks it, so the next
  // assignment keeps it; undo takes back the picks and the line together.
  void crossoverDraggedRenumbersTheSideAndLocksIt() {
    page_->ShowShots({0});
    QVERIFY(page_->AssignLayers(stratovel::LayerAssignmentOptions{}));
    const stratovel::AssignmentOverlay& overlay = page_->Overlay();
    const double crossover = 10 * std::sqrt(2.0);  // 14.14 m; the file rounds times to 0.1 us
    QCOMPARE(overlay.DrawnCrossovers().size(), std::size_t{1});
    QVERIFY(std::abs(overlay.DrawnCrossovers()[0] - crossover) < 1e-3);
    // Shot 0 stands at x = 0 and records towards +x: sector 4 of 8.
    QVERIFY(!overlay.Locked(0, 4));
    auto layerAt = [&](double x) {
      const Survey& survey = page_->Edits().Original();
      for (std::size_t i = 0; i < survey.TimeData.size(); ++i)
        if (survey.TimeData[i].Source == 0 && survey.ReceiverXY[i].X == x)
          return page_->Edits().Layer(i);
      return 0.0;
    };
    QCOMPARE(layerAt(14), 1.0);
    QCOMPARE(layerAt(16), 2.0);

    QCustomPlot* plot = page_->TimePlot();
    plot->xAxis->setRange(0, 30);
    plot->yAxis->setRange(0, 30);
    plot->replot();
    const int y = qRound(plot->yAxis->coordToPixel(20));
    const int commands = page_->UndoStack()->count();
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier,
                      QPoint(qRound(plot->xAxis->coordToPixel(crossover)), y));
    QTest::mouseMove(plot, QPoint(qRound(plot->xAxis->coordToPixel(19)), y));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier,
                        QPoint(qRound(plot->xAxis->coordToPixel(21)), y));
    QCOMPARE(page_->UndoStack()->count(), commands + 1);
    QCOMPARE(layerAt(16), 1.0);
    QCOMPARE(layerAt(20), 1.0);
    QCOMPARE(layerAt(22), 2.0);
    QVERIFY(overlay.Locked(0, 4));
    QVERIFY(std::abs(overlay.DrawnCrossovers()[0] - 21) < 0.2);
    QVERIFY(page_->SelectedRecords().empty());  // the drag selected nothing

    page_->UndoStack()->undo();
    QCOMPARE(layerAt(16), 2.0);
    QVERIFY(!overlay.Locked(0, 4));
    QVERIFY(std::abs(overlay.DrawnCrossovers()[0] - crossover) < 1e-3);
    page_->UndoStack()->redo();
    QCOMPARE(layerAt(16), 1.0);

    // The locked side survives a new assignment; unlocked, it follows it.
    QVERIFY(page_->AssignLayers(stratovel::LayerAssignmentOptions{}));
    QCOMPARE(layerAt(20), 1.0);
    page_->SetSideLocked(0, 4, false);
    QVERIFY(page_->AssignLayers(stratovel::LayerAssignmentOptions{}));
    QCOMPARE(layerAt(20), 2.0);
    // A typed crossover does the same as a dragged one.
    QVERIFY(page_->SetSideCrossovers(0, 4, {25}));
    QCOMPARE(layerAt(24), 1.0);
    QCOMPARE(layerAt(26), 2.0);
    QVERIFY(overlay.Locked(0, 4));
  }

  // The undo button names each edit with the number of picks it changed.
  void undoCaptionsCountThePicks() {
    QToolButton* undo = nullptr;
    for (QToolButton* button : page_->findChildren<QToolButton*>())
      if (button->defaultAction() && button->defaultAction()->text().startsWith("Undo"))
        undo = button;
    QVERIFY(undo);
    const std::size_t selected =
        page_->SelectRectangle(QRectF(QPointF(20, 0), QPointF(30, 100)), false);
    QVERIFY(selected > 1);
    const QString n = QString::number(selected);

    page_->SetLayerOfSelection(3);
    QCOMPARE(undo->text(), QStringLiteral("Undo set layer 3 of %1 picks").arg(n));
    page_->DeleteSelection();
    QCOMPARE(undo->text(), QStringLiteral("Undo delete %1 picks").arg(n));
    page_->RestoreDeleted();
    QCOMPARE(undo->text(), QStringLiteral("Undo restore %1 picks").arg(n));
  }

  // File > Save picks writes the edited survey; opening the file gives the
  // same survey (travel-time file and .sgt). The opened file is written over
  // only when the user agrees.
  void saveAndLoadGiveTheSameSurvey() {
    page_->SelectRectangle(QRectF(QPointF(0, 0), QPointF(5, 100)), false);
    page_->SetLayerOfSelection(3);
    page_->SelectRectangle(QRectF(QPointF(26, 0), QPointF(30, 100)), false);
    page_->DeleteSelection();
    const Survey edited = page_->EditedSurvey();

    for (const QString& name : {QStringLiteral("edited.csv"), QStringLiteral("edited.sgt")}) {
      dialogs_->savePicksName = dir_->filePath(name);
      Action("miSavePicks")->trigger();
      QCOMPARE(dialogs_->messages.empty() ? QString() : dialogs_->messages.front().text, QString());
      QCOMPARE(window_->windowTitle(), QStringLiteral("Stratovel - ") + path_);
      Survey read = name.endsWith(QStringLiteral(".sgt"))
                        ? stratovel::ReadSgtFile(dialogs_->savePicksName->toStdString())
                        : stratovel::ReadTravelTimeFile(dialogs_->savePicksName->toStdString());
      read.SourceZ.clear();
      read.ReceiverZ.clear();
      QCOMPARE(QString::fromStdString(SurveyDifference(read, edited)), QString());
    }
    // Saved: opening another survey asks nothing.
    dialogs_->openName = dir_->filePath(QStringLiteral("edited.csv"));
    Action("miOpen")->trigger();
    QCOMPARE(dialogs_->discardQuestions, 0);
    QCOMPARE(QString::fromStdString(SurveyDifference(window_->CurrentSurvey(), edited)), QString());

    // Over the opened file: refused, then agreed.
    const QByteArray before = ReadBytes(*dialogs_->openName);
    page_->SelectRectangle(QRectF(QPointF(0, 0), QPointF(3, 100)), false);
    page_->SetLayerOfSelection(2);
    dialogs_->savePicksName = dialogs_->openName;
    dialogs_->overwriteAnswer = false;
    Action("miSavePicks")->trigger();
    QCOMPARE(dialogs_->overwriteQuestions, 1);
    QCOMPARE(ReadBytes(*dialogs_->openName), before);
    dialogs_->overwriteAnswer = true;
    Action("miSavePicks")->trigger();
    QCOMPARE(dialogs_->overwriteQuestions, 2);
    const QByteArray replaced = ReadBytes(*dialogs_->openName);
    QVERIFY(replaced != before);
    // The replaced file is still the opened one: asked again, kept on Cancel.
    page_->SelectRectangle(QRectF(QPointF(0, 0), QPointF(3, 100)), false);
    page_->SetLayerOfSelection(3);
    dialogs_->overwriteAnswer = false;
    Action("miSavePicks")->trigger();
    QCOMPARE(dialogs_->overwriteQuestions, 3);
    QCOMPARE(ReadBytes(*dialogs_->openName), replaced);
  }

  // Opening another survey with unsaved pick edits asks first; Cancel keeps
  // the edited picks.
  void openingAnotherSurveyAsksBeforeDroppingEdits() {
    page_->SelectRectangle(QRectF(QPointF(0, 0), QPointF(5, 100)), false);
    page_->SetLayerOfSelection(3);
    const Survey edited = page_->EditedSurvey();
    dialogs_->discardAnswer = false;
    Action("miOpen")->trigger();
    QCOMPARE(dialogs_->discardQuestions, 1);
    QCOMPARE(page_->EditCount(), 1);
    QCOMPARE(QString::fromStdString(SurveyDifference(page_->EditedSurvey(), edited)), QString());
    dialogs_->discardAnswer = true;
    Action("miOpen")->trigger();
    QCOMPARE(dialogs_->discardQuestions, 2);
    QCOMPARE(page_->EditCount(), 0);
  }

  // A .sgt file's times are in the unit the user names when saving and when
  // opening it; the unit chosen last is offered first. Cancelling the
  // question writes or opens nothing.
  void sgtTimeUnitWhenSavingAndOpening_data() {
    QTest::addColumn<bool>("milliseconds");
    QTest::newRow("seconds") << false;
    QTest::newRow("milliseconds") << true;
  }

  void sgtTimeUnitWhenSavingAndOpening() {
    QFETCH(bool, milliseconds);
    using stratovel::TimeUnit;
    using Access = stratovel::Dialogs::SgtAccess;
    const TimeUnit unit = milliseconds ? TimeUnit::Milliseconds : TimeUnit::Seconds;
    const TimeUnit other = milliseconds ? TimeUnit::Seconds : TimeUnit::Milliseconds;
    page_->SelectRectangle(QRectF(QPointF(0, 0), QPointF(5, 100)), false);
    page_->SetLayerOfSelection(3);
    const Survey edited = page_->EditedSurvey();
    const QString path = dir_->filePath(QStringLiteral("edited.sgt"));

    dialogs_->savePicksName = path;
    dialogs_->sgtTimeUnit = std::nullopt;
    Action("miSavePicks")->trigger();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(page_->EditCount(), 1);

    dialogs_->sgtTimeUnit = unit;
    Action("miSavePicks")->trigger();
    QCOMPARE(dialogs_->sgtTimeUnitQuestions.size(), std::size_t{2});
    QCOMPARE(dialogs_->sgtTimeUnitQuestions[1].path, path);
    QVERIFY(dialogs_->sgtTimeUnitQuestions[1].offered == TimeUnit::Seconds);
    QVERIFY(dialogs_->sgtTimeUnitQuestions[1].access == Access::Write);
    QCOMPARE(page_->EditCount(), 0);
    Survey read = stratovel::ReadSgtFile(path.toStdString(), {unit});
    read.SourceZ.clear();
    read.ReceiverZ.clear();
    QCOMPARE(QString::fromStdString(SurveyDifference(read, edited)), QString());
    // Read in the other unit, every time is 1000 times larger or smaller.
    const Survey misread = stratovel::ReadSgtFile(path.toStdString(), {other});
    const double factor = milliseconds ? 1e3 : 1e-3;
    for (std::size_t i = 0; i < read.RawTime.size(); ++i)
      QVERIFY(std::abs(misread.RawTime[i] - read.RawTime[i] * factor) <=
              1e-12 * std::abs(read.RawTime[i] * factor));

    dialogs_->openName = path;
    dialogs_->sgtTimeUnit = std::nullopt;
    Action("miOpen")->trigger();
    QCOMPARE(window_->windowTitle(), QStringLiteral("Stratovel - ") + path_);
    QVERIFY(dialogs_->sgtTimeUnitQuestions.back().offered == unit);
    QVERIFY(dialogs_->sgtTimeUnitQuestions.back().access == Access::Read);
    dialogs_->sgtTimeUnit = unit;
    Action("miOpen")->trigger();
    QCOMPARE(dialogs_->sgtTimeUnitQuestions.size(), std::size_t{4});
    QCOMPARE(window_->windowTitle(), QStringLiteral("Stratovel - ") + path);
    Survey opened = window_->CurrentSurvey();
    opened.SourceZ.clear();
    opened.ReceiverZ.clear();
    QCOMPARE(QString::fromStdString(SurveyDifference(opened, read)), QString());
    QVERIFY(dialogs_->messages.empty());
  }

  // Reading asks the unit the times are in, saving the unit to write them in.
  void sgtTimeUnitQuestionText() {
    using Access = stratovel::Dialogs::SgtAccess;
    QCOMPARE(stratovel::SgtTimeUnitQuestion(QStringLiteral("/data/line 1.sgt"), Access::Read),
             QStringLiteral("The times in \"line 1.sgt\" are in:"));
    QCOMPARE(stratovel::SgtTimeUnitQuestion(QStringLiteral("/data/line 1.sgt"), Access::Write),
             QStringLiteral("Write the times in \"line 1.sgt\" in:"));
  }

  // Closing the window with unsaved pick edits asks about them instead of
  // "Really want to quit?": saving first (the window stays open when the
  // save is cancelled), quitting without them, or staying.
  void quitWithUnsavedPickEdits_data() {
    using Answer = stratovel::Dialogs::UnsavedPicksAnswer;
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("saveName");
    QTest::addColumn<bool>("closes");
    QTest::newRow("save picks") << Answer::SavePicks << true << true;
    QTest::newRow("save picks, save dialog cancelled") << Answer::SavePicks << false << false;
    QTest::newRow("discard") << Answer::Discard << false << true;
    QTest::newRow("cancel") << Answer::Cancel << true << false;
  }

  void quitWithUnsavedPickEdits() {
    using Answer = stratovel::Dialogs::UnsavedPicksAnswer;
    QFETCH(Answer, answer);
    QFETCH(bool, saveName);
    QFETCH(bool, closes);
    page_->SelectRectangle(QRectF(QPointF(0, 0), QPointF(5, 100)), false);
    page_->SetLayerOfSelection(3);
    page_->SelectRectangle(QRectF(QPointF(26, 0), QPointF(30, 100)), false);
    page_->DeleteSelection();
    const Survey edited = page_->EditedSurvey();
    const QString path = dir_->filePath(QStringLiteral("edited.csv"));
    if (saveName) dialogs_->savePicksName = path;
    dialogs_->unsavedPicksAnswer = answer;
    dialogs_->quitAnswer = true;

    QCOMPARE(window_->close(), closes);
    QCOMPARE(window_->isVisible(), !closes);
    QCOMPARE(dialogs_->unsavedPicksQuestions, std::vector<int>{2});
    QCOMPARE(dialogs_->quitQuestions, 0);
    const bool saved = answer == Answer::SavePicks && saveName;
    QCOMPARE(QFile::exists(path), saved);
    QCOMPARE(page_->EditCount(), saved ? 0 : 2);
    if (saved) {
      const Survey read = stratovel::ReadTravelTimeFile(path.toStdString());
      QCOMPARE(QString::fromStdString(SurveyDifference(read, edited)), QString());
    }
    if (closes) return;
    // Still open with the edits: a second close asks again.
    dialogs_->unsavedPicksAnswer = Answer::Discard;
    QVERIFY(window_->close());
    QCOMPARE(dialogs_->unsavedPicksQuestions.size(), std::size_t{2});
  }

  // The plan view marks the receivers of the shown shot's remaining picks
  // and of the selected ones; an edit of layers alone leaves it as it is.
  void planViewFollowsSelectionAndDeletion() {
    page_->ShowShots({0});
    auto* plan = window_->findChild<QCustomPlot*>(QStringLiteral("pickPlanPlot"));
    QVERIFY(plan);
    auto points = [&](const QString& name) {
      for (int g = 0; g < plan->graphCount(); ++g)
        if (plan->graph(g)->name() == name) return plan->graph(g)->dataCount();
      return -1;
    };
    const QString picks = QStringLiteral("picks of the shown shots");
    const QString selected = QStringLiteral("selected picks");
    const auto& data = page_->Edits().Original().TimeData;
    // One pick per receiver and shot in the fixture.
    const auto shotPicks = static_cast<int>(std::count_if(
        data.begin(), data.end(), [](const stratovel::TTimeRecord& r) { return r.Source == 0; }));
    QCOMPARE(points(picks), shotPicks);
    QCOMPARE(points(selected), 0);
    const auto chosen =
        static_cast<int>(page_->SelectRectangle(QRectF(QPointF(0, 0), QPointF(10, 100)), false));
    QVERIFY(chosen > 0 && chosen < shotPicks);
    QCOMPARE(points(selected), chosen);
    page_->SetLayerOfSelection(3);
    QCOMPARE(points(picks), shotPicks);
    QCOMPARE(points(selected), chosen);
    page_->DeleteSelection();
    QCOMPARE(points(picks), shotPicks - chosen);
    QCOMPARE(points(selected), 0);
    page_->UndoStack()->undo();
    QCOMPARE(points(picks), shotPicks);
    QCOMPARE(points(selected), chosen);
  }

  // After a run, an edit marks the shown results stale until the next run.
  void anEditMarksTheResultsStale() {
    window_->CurrentSettings().IterationCount = 1;
    Action("miRun")->trigger();
    window_->WaitForRun();
    auto* pages = window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"));
    auto tabText = [&](const char* name) {
      return pages->tabText(pages->indexOf(window_->findChild<QWidget*>(QLatin1String(name))));
    };
    QCOMPARE(tabText("tsModel"), QStringLiteral("Model"));
    auto* predicted = page_->TimePlot()->findChild<QCPGraph*>(QStringLiteral("predicted"));
    QVERIFY(predicted && predicted->dataCount() > 0);

    page_->SelectRectangle(QRectF(QPointF(20, 0), QPointF(30, 100)), false);
    page_->SetLayerOfSelection(1);
    QCOMPARE(tabText("tsModel"), QStringLiteral("Model (stale)"));
    QCOMPARE(tabText("tsFit"), QStringLiteral("Fit (stale)"));
    QVERIFY(page_->findChild<QLabel*>(QStringLiteral("lbStale"))->isVisible());
    QCOMPARE(predicted->dataCount(), 0);

    Action("miRun")->trigger();
    window_->WaitForRun();
    QCOMPARE(tabText("tsModel"), QStringLiteral("Model"));
    QVERIFY(!page_->findChild<QLabel*>(QStringLiteral("lbStale"))->isVisible());
    // The run took the edited picks.
    QCOMPARE(
        QString::fromStdString(SurveyDifference(window_->CurrentSurvey(), page_->EditedSurvey())),
        QString());
    QVERIFY(!SurveyDifference(window_->CurrentSurvey(), page_->Edits().Original()).empty());
  }

 private:
  QAction* Action(const char* name) { return window_->findChild<QAction*>(QLatin1String(name)); }
  static QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
  FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<TfrmMain> window_;
  PicksPage* page_ = nullptr;
};

QTEST_MAIN(PicksPageTest)
#include "picks_page_test.moc"
