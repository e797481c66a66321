// The "Gathers" page on the offscreen platform: picks set with the mouse
// and moved, widened and deleted with keys, every change undone and redone;
// shot records opened from the File menu; predicted times matched to the
// traces; the thinning that keeps a large gather fluid.

#include "ui/gather_page.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "fake_dialogs.h"
#include "records/shot_record.h"
#include "survey/model.h"
#include "survey/setting_table.h"
#include "ui/gather_traces.h"
#include "ui/main_window.h"

using stratovel::GatherPage;
using stratovel::GatherPicks;
using stratovel::PickOrigin;
using stratovel::ShotGather;
using stratovel::TfrmMain;
using stratovel::TracePick;
using stratovel::testing::FakeDialogs;

namespace {

// A shot at x = 0 with receivers at x = 10, 20, ..., 10·traces (channels 1,
// 2, ...), 0.5 ms samples from 0 to 49.5 ms; shot number `number`.
ShotGather LineGather(int number, int traces, std::size_t samples = 100) {
  ShotGather gather;
  gather.Path = "/records/" + std::to_string(number) + ".dat";
  gather.Format = "SEG-2";
  gather.ShotNumber = number;
  for (int i = 0; i < traces; ++i) {
    stratovel::RecordTrace trace;
    trace.SampleIntervalMs = 0.5;
    trace.Channel = i + 1;
    trace.Receiver.X = 10.0 * (i + 1);
    trace.Samples.assign(samples, 0.0f);
    for (std::size_t k = 0; k < samples; ++k)
      trace.Samples[k] = static_cast<float>((k % 7) - 3.0) * (k > 20 ? 1.0f : 0.01f);
    gather.Traces.push_back(trace);
  }
  return gather;
}

std::optional<double> PickTime(const GatherPage& page, int gather, int trace) {
  const auto& pick = page.Picks(gather).PerTrace[static_cast<std::size_t>(trace)];
  if (!pick) return std::nullopt;
  return pick->TimeMs;
}

}  // namespace

class GatherPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs_ = fake.get();
    window_ = std::make_unique<TfrmMain>(std::move(fake));
    window_->resize(1000, 700);
    window_->show();
    page_ = window_->findChild<GatherPage*>(QStringLiteral("tsGathers"));
    QVERIFY(page_);
    window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"))->setCurrentWidget(page_);
    std::vector<ShotGather> gathers = {LineGather(1, 5), LineGather(2, 5)};
    page_->SetGathers(std::move(gathers));
    page_->SetNewPickUncertaintyMs(1.0);
    // Traces at offsets 10..50, times 0..50 ms over the whole plot.
    QCustomPlot* plot = page_->Plot();
    plot->xAxis2->setRange(5, 55);
    plot->yAxis->setRange(0, 50);
    plot->replot();
    QApplication::processEvents();
  }

  void cleanup() {
    page_ = nullptr;
    window_.reset();
  }

  // A click sets a manual pick on the nearest trace at the nearest sample;
  // the keys move it by 1, 10 and 100 samples (kept inside the record) and
  // widen its uncertainty; Delete removes it. Undo walks every step back,
  // redo forward again, each under its own caption.
  void clickKeysDeleteUndoAndRedo() {
    QTest::mouseClick(page_->Plot(), Qt::LeftButton, Qt::NoModifier, Pixel(21.0, 10.2));
    QCOMPARE(page_->CurrentTrace(), 1);  // x = 20
    QCOMPARE(PickTime(*page_, 0, 1), std::optional<double>(10.0));
    QCOMPARE(page_->Picks(0).PerTrace[1]->Origin, PickOrigin::Manual);
    QCOMPARE(page_->Picks(0).PerTrace[1]->UncertaintyMs, 1.0);

    struct Step {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      std::optional<double> time;  // of trace 2 after the key
      double uncertainty;
      const char* caption;
    };
    const Step steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 10.5, 1.0, "move the pick of trace 2 to 10.5 ms"},
        {Qt::Key_Down, Qt::ShiftModifier, 15.5, 1.0, "move the pick of trace 2 to 15.5 ms"},
        {Qt::Key_Up, Qt::NoModifier, 15.0, 1.0, "move the pick of trace 2 to 15 ms"},
        {Qt::Key_Up, Qt::ControlModifier, 0.0, 1.0, "move the pick of trace 2 to 0 ms"},
        {Qt::Key_Plus, Qt::NoModifier, 0.0, 1.5, "uncertainty of trace 2 to 1.5 ms"},
        {Qt::Key_Delete, Qt::NoModifier, std::nullopt, 0.0, "delete the pick of trace 2"},
    };
    for (const Step& step : steps) {
      QTest::keyClick(page_->Plot(), step.key, step.modifiers);
      QCOMPARE(PickTime(*page_, 0, 1), step.time);
      if (step.time) QCOMPARE(page_->Picks(0).PerTrace[1]->UncertaintyMs, step.uncertainty);
      QCOMPARE(page_->UndoStack()->undoText(), QString::fromUtf8(step.caption));
    }
    QCOMPARE(page_->UndoStack()->count(), 7);
    // Ctrl+Z / Ctrl+Shift+Z as the user presses them.
    for (int i = 6; i >= 1; --i) {
      QTest::keyClick(page_->Plot(), Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(page_->UndoStack()->index(), i);
      const std::optional<double> expected =
          i == 1 ? std::optional<double>(10.0) : steps[i - 2].time;
      QCOMPARE(PickTime(*page_, 0, 1), expected);
    }
    QTest::keyClick(page_->Plot(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PickTime(*page_, 0, 1), std::nullopt);
    for (int i = 1; i <= 7; ++i) {
      QTest::keyClick(page_->Plot(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      QCOMPARE(page_->UndoStack()->index(), i);
    }
    QCOMPARE(PickTime(*page_, 0, 1), std::nullopt);
    page_->UndoStack()->undo();
    QCOMPARE(PickTime(*page_, 0, 1), std::optional<double>(0.0));
    QCOMPARE(page_->Picks(0).PerTrace[1]->UncertaintyMs, 1.5);
  }

  // A drag from (10 m, 5 ms) to (50 m, 25 ms) picks all five traces on that
  // line, 5 ms per 10 m, in one command; one undo takes them all back.
  void dragPicksAlongALine() {
    QCustomPlot* plot = page_->Plot();
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, Pixel(10.0, 5.0));
    QTest::mouseMove(plot, Pixel(30.0, 15.0));
    QTest::mouseMove(plot, Pixel(50.0, 25.0));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, Pixel(50.0, 25.0));
    QCOMPARE(page_->UndoStack()->count(), 1);
    QCOMPARE(page_->UndoStack()->undoText(), QStringLiteral("pick 5 traces along a line"));
    for (int trace = 0; trace < 5; ++trace) {
      const std::optional<double> time = PickTime(*page_, 0, trace);
      QVERIFY(time);
      // A pixel of rounding may move the line by less than a sample.
      QVERIFY2(std::abs(*time - (5.0 + 5.0 * trace)) <= 0.5, qPrintable(QString::number(*time)));
    }
    page_->UndoStack()->undo();
    QCOMPARE(page_->Picks(0).PickCount(), std::size_t{0});
  }

  // Shift + drag along trace 3 from 20 to 30 ms: the pick in the middle
  // (25 ms) with half the range (5 ms) as its uncertainty.
  void shiftDragSetsTheUncertaintyRange() {
    QCustomPlot* plot = page_->Plot();
    QTest::mousePress(plot, Qt::LeftButton, Qt::ShiftModifier, Pixel(30.0, 20.0));
    QTest::mouseMove(plot, Pixel(30.0, 30.0));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ShiftModifier, Pixel(30.0, 30.0));
    const auto& pick = page_->Picks(0).PerTrace[2];
    QVERIFY(pick);
    QVERIFY(std::abs(pick->TimeMs - 25.0) <= 0.5);
    QVERIFY(std::abs(pick->UncertaintyMs - 5.0) <= 0.3);
  }

  // An automatic pick clicked again becomes a manual one; undo gives back
  // the automatic pick as it was. Undoing a change made on another shot
  // shows that shot again; Page Down/Up change the shot.
  void originAndShotsThroughUndo() {
    std::vector<GatherPicks> picks(2, GatherPicks(5));
    picks[1].PerTrace[0] = TracePick{12.5, 0.8, PickOrigin::Automatic};
    std::vector<ShotGather> gathers = {LineGather(1, 5), LineGather(2, 5)};
    page_->SetGathers(std::move(gathers), std::move(picks));
    QCOMPARE(page_->CurrentGather(), 0);
    QTest::keyClick(page_->Plot(), Qt::Key_PageDown);
    QCOMPARE(page_->CurrentGather(), 1);
    page_->SetPick(0, 12.6);
    QCOMPARE(page_->Picks(1).PerTrace[0]->Origin, PickOrigin::Manual);
    QCOMPARE(page_->Picks(1).PerTrace[0]->TimeMs, 12.5);
    QTest::keyClick(page_->Plot(), Qt::Key_PageUp);
    QCOMPARE(page_->CurrentGather(), 0);
    page_->UndoStack()->undo();
    QCOMPARE(page_->CurrentGather(), 1);
    QCOMPARE(page_->Picks(1).PerTrace[0]->Origin, PickOrigin::Automatic);
    QCOMPARE(page_->Picks(1).PerTrace[0]->UncertaintyMs, 0.8);
    QTest::keyClick(page_->Plot(), Qt::Key_PageDown);
    QCOMPARE(page_->CurrentGather(), 1);  // the last shot stays
  }

  // Predicted times are drawn where the model holds an arrival from the
  // trace's source to its receiver: here traces 2 and 4 only.
  void predictedTimesFollowTheModelsPositions() {
    stratovel::Model model;
    model.IterationNo = 1;
    model.Sources = {{0.0, 0.0}};
    model.Receivers = {{20.0, 0.0}, {40.0, 0.0}, {25.0, 0.0}};
    model.Fit = {{0, 0, 2, 20.0, 11.0, 10.5, true},
                 {0, 1, 2, 40.0, 19.0, 18.25, true},
                 {0, 2, 2, 25.0, 12.0, 12.0, true}};
    page_->ShowModel(model);
    QCOMPARE(page_->PredictedTime(1), std::optional<double>(10.5));
    QCOMPARE(page_->PredictedTime(3), std::optional<double>(18.25));
    QCOMPARE(page_->PredictedTime(0), std::nullopt);
    QCOMPARE(page_->PredictedTime(2), std::nullopt);
    page_->ShowGather(1);  // shot 2 stands at x = 0 too
    QCOMPARE(page_->PredictedTime(1), std::optional<double>(10.5));
  }

  // File > Open shot records reads the field line's first record; a damaged
  // file is named in the message and the readable ones are still shown.
  void opensRecordsFromTheFileMenu() {
    QTemporaryDir dir;
    const QString good =
        QStringLiteral(STRATOVEL_SOURCE_DIR "/tests/data/records/field_example_02/1.dat");
    QFile source(good);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.dat"));
    QFile damaged(cut);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes.left(3000));
    damaged.close();
    dialogs_->recordNames = QStringList{good, cut};
    window_->findChild<QAction*>(QStringLiteral("miOpenRecords"))->trigger();
    QCOMPARE(page_->GatherCount(), 1);
    QCOMPARE(page_->Gather(0).Traces.size(), std::size_t{24});
    QCOMPARE(page_->UndoStack()->count(), 0);
    QCOMPARE(dialogs_->messages.size(), std::size_t{1});
    QVERIFY2(dialogs_->messages[0].text.contains(QStringLiteral("cut.dat")),
             qPrintable(dialogs_->messages[0].text));
  }

  // On the field line's first shot the picker picks most traces; a manual
  // pick made before stays as it is, and one undo takes every automatic
  // pick back.
  void automaticPicksKeepManualOnesAndUndoAsOne() {
    dialogs_->recordNames = QStringList{
        QStringLiteral(STRATOVEL_SOURCE_DIR "/tests/data/records/field_example_02/1.dat")};
    window_->findChild<QAction*>(QStringLiteral("miOpenRecords"))->trigger();
    QCOMPARE(page_->GatherCount(), 1);
    page_->SetPick(3, 50.0);
    page_->PickAutomatically(false);
    QCOMPARE(page_->UndoStack()->count(), 2);
    QCOMPARE(page_->UndoStack()->undoText(), QStringLiteral("pick shot 1 automatically"));
    QCOMPARE(PickTime(*page_, 0, 3), std::optional<double>(50.0));
    QCOMPARE(page_->Picks(0).PerTrace[3]->Origin, PickOrigin::Manual);
    std::size_t automatic = 0;
    for (const auto& pick : page_->Picks(0).PerTrace)
      if (pick && pick->Origin == PickOrigin::Automatic) {
        ++automatic;
        QVERIFY(pick->UncertaintyMs > 0.0);
      }
    QVERIFY2(automatic >= 18, qPrintable(QString::number(automatic)));
    page_->UndoStack()->undo();
    QCOMPARE(page_->Picks(0).PickCount(), std::size_t{1});
  }

  // "Use picks" makes the picks of every shot the window's survey, each
  // pick one arrival at its trace's receiver; "Save picks..." writes them
  // as .sgt with their uncertainty and origin.
  void picksBecomeTheSurveyAndAFile() {
    page_->SetPick(0, 10.0);
    page_->SetPickRange(2, 14.0, 16.0);
    page_->ShowGather(1);
    page_->SetPick(4, 30.0);
    window_->findChild<QPushButton*>(QStringLiteral("btUsePicks"))->click();
    const stratovel::Survey& survey = window_->CurrentSurvey();
    QCOMPARE(survey.ArrivalCount, 3);
    QCOMPARE(survey.RawTime, (std::vector<double>{10.0, 15.0, 30.0}));
    QCOMPARE(survey.ReceiverXY[1].X, 30.0);
    QCOMPARE(survey.ReceiverXY[2].X, 50.0);
    QVERIFY(window_->findChild<QAction*>(QStringLiteral("miRun"))->isEnabled());
    // A survey is loaded now, so the hint to open one is gone.
    QVERIFY(window_->findChild<QLabel*>(QStringLiteral("lbStartHint"))->isHidden());

    QTemporaryDir dir;
    dialogs_->savePicksName = dir.filePath(QStringLiteral("line"));
    window_->findChild<QPushButton*>(QStringLiteral("btSaveRecordPicks"))->click();
    QFile file(dir.filePath(QStringLiteral("line.sgt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains(QStringLiteral("err")) && text.contains(QStringLiteral("origin")),
             qPrintable(text));
  }

  // "Read geometry file..." reads the records again with a record settings file: the
  // shot moves, channel 1 stands elsewhere, the file's times come 2 ms later
  // and a pick moves with its samples. A line it cannot read changes
  // nothing and is named.
  void recordSettingsMoveTheGeometryAndThePicks() {
    dialogs_->recordNames = QStringList{
        QStringLiteral(STRATOVEL_SOURCE_DIR "/tests/data/records/field_example_02/1.dat")};
    window_->findChild<QAction*>(QStringLiteral("miOpenRecords"))->trigger();
    const double delay = page_->Gather(0).Traces[1].DelayMs;
    page_->SetPick(1, 20.0);
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("geometry.txt"));
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    for (const auto& [path, text] :
         {std::pair{good, "source 1.dat 5 0 601\nreceiver 1 100 0 0\nshift 1.dat 2\n"},
          std::pair{bad, "source 1.dat five 0\n"}}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text);
    }
    dialogs_->recordSettingsName = bad;
    QVERIFY(!page_->LoadRecordSettingsCommand());
    QCOMPARE(dialogs_->messages.size(), std::size_t{1});
    QVERIFY2(dialogs_->messages[0].text.contains(QStringLiteral("bad.txt")),
             qPrintable(dialogs_->messages[0].text));
    QCOMPARE(PickTime(*page_, 0, 1), std::optional<double>(20.0));

    dialogs_->recordSettingsName = good;
    QVERIFY(page_->LoadRecordSettingsCommand());
    const stratovel::ShotGather& gather = page_->Gather(0);
    QCOMPARE(gather.Traces[0].Source.X, 5.0);
    QCOMPARE(gather.Traces[0].Source.Z, 601.0);
    QCOMPARE(gather.Traces[0].Receiver.X, 100.0);
    QCOMPARE(gather.Traces[1].DelayMs, delay + 2.0);
    QCOMPARE(PickTime(*page_, 0, 1), std::optional<double>(22.0));
    QCOMPARE(page_->UndoStack()->count(), 0);
  }

  // With room for one shot's samples, the second shot of a file opened
  // twice keeps only its headers until it is shown; then the first lets its
  // samples go. Picking every shot reads each one in turn.
  void shotsBeyondTheSampleBudgetAreReadWhenShown() {
    const QString record =
        QStringLiteral(STRATOVEL_SOURCE_DIR "/tests/data/records/field_example_02/1.dat");
    page_->SetSampleBudget(24 * 4000);
    QVERIFY(page_->OpenRecords({record, record}));
    QVERIFY(page_->SamplesLoaded(0));
    QVERIFY(!page_->SamplesLoaded(1));
    QCOMPARE(page_->Gather(1).Traces.size(), std::size_t{24});
    QCOMPARE(page_->Gather(1).Traces[0].Samples.size(), std::size_t{0});
    page_->ShowGather(1);
    QVERIFY(page_->SamplesLoaded(1));
    QVERIFY(!page_->SamplesLoaded(0));
    QCOMPARE(page_->Gather(1).Traces[5].Samples.size(), std::size_t{4000});
    page_->PickAutomatically(true);
    QCOMPARE(page_->Picks(0).PickCount(), page_->Picks(1).PickCount());
    QVERIFY(page_->Picks(0).PickCount() >= 18);
    QCOMPARE(page_->Picks(0).PerTrace[7]->TimeMs, page_->Picks(1).PerTrace[7]->TimeMs);
  }

  // Picks not yet saved are asked about before other records replace them
  // and before the window closes; after "Save picks..." nothing is asked.
  void unsavedPicksAreAskedAboutBeforeTheyAreDropped() {
    const QString record =
        QStringLiteral(STRATOVEL_SOURCE_DIR "/tests/data/records/field_example_02/1.dat");
    dialogs_->recordNames = QStringList{record};
    window_->findChild<QAction*>(QStringLiteral("miOpenRecords"))->trigger();
    page_->SetPick(2, 20.0);
    page_->SetPick(3, 21.0);
    QCOMPARE(page_->UnsavedChanges(), 2);
    dialogs_->discardRecordPicks = false;
    window_->findChild<QAction*>(QStringLiteral("miOpenRecords"))->trigger();
    QCOMPARE(dialogs_->recordPicksQuestions.size(), std::size_t{1});
    QCOMPARE(dialogs_->recordPicksQuestions[0].changes, 2);
    QCOMPARE(page_->Picks(0).PickCount(), std::size_t{2});
    QVERIFY(!window_->close());
    QCOMPARE(dialogs_->recordPicksQuestions.size(), std::size_t{2});
    QCOMPARE(dialogs_->recordPicksQuestions[1].action, QStringLiteral("Quit"));
    QCOMPARE(dialogs_->quitQuestions, 0);

    QTemporaryDir dir;
    dialogs_->savePicksName = dir.filePath(QStringLiteral("picks.sgt"));
    QVERIFY(page_->SavePicksCommand());
    // The dialog proposed picks.sgt beside the shot records.
    QCOMPARE(QFileInfo(dialogs_->savePicksProposals.back()).fileName(),
             QStringLiteral("picks.sgt"));
    QVERIFY(QFileInfo(dialogs_->savePicksProposals.back()).isAbsolute());
    QCOMPARE(page_->UnsavedChanges(), 0);
    QVERIFY(!window_->close());  // the usual question, answered Cancel
    QCOMPARE(dialogs_->recordPicksQuestions.size(), std::size_t{2});
    QCOMPARE(dialogs_->quitQuestions, 1);
  }

  // A gather of 1,000 traces of 2,000 samples draws at most one trace per
  // two pixel columns and two points per pixel row and trace as lines, and
  // one pixel per pixel as an image.
  void largeGatherIsThinnedToThePlot() {
    std::vector<ShotGather> gathers = {LineGather(1, 1000, 2000)};
    page_->SetGathers(std::move(gathers));
    page_->ShowWholeGather();
    for (const stratovel::GatherDisplay display :
         {stratovel::GatherDisplay::Wiggle, stratovel::GatherDisplay::VariableArea,
          stratovel::GatherDisplay::Image}) {
      page_->SetDisplay(display);
      page_->ReplotNow();
      const stratovel::GatherTraces* traces = page_->TracesPlottable();
      const QRect rect = page_->Plot()->axisRect()->rect();
      QVERIFY(traces->DrawnTraceCount() > 0);
      if (display == stratovel::GatherDisplay::Image) {
        QVERIFY(traces->DrawnTraceCount() <= rect.width());
        QCOMPARE(traces->DrawnPointCount(), static_cast<long long>(rect.width()) * rect.height());
        continue;
      }
      QVERIFY2(traces->DrawnTraceCount() <= rect.width() / 2 + 1,
               qPrintable(QString::number(traces->DrawnTraceCount())));
      QVERIFY(traces->DrawnPointCount() <=
              static_cast<long long>(traces->DrawnTraceCount()) * 2 * (rect.height() + 2));
    }
  }

  // "Save picks..." and then "Read picks..." on fresh copies of the records
  // give back every pick as it was: time, uncertainty and origin, as one
  // command that undo takes away and redo brings back. A file whose picks
  // lie elsewhere is refused; one with a stray pick warns of it.
  void picksReadBackOntoTheRecordsAsOneCommand() {
    auto records = [] {
      std::vector<ShotGather> gathers = {LineGather(1, 5), LineGather(2, 5)};
      for (auto& trace : gathers[1].Traces) trace.Source.X = 60.0;
      return gathers;
    };
    std::vector<GatherPicks> initial(2, GatherPicks(5));
    initial[1].PerTrace[1] = TracePick{20.25, 0.75, PickOrigin::Automatic};
    page_->SetGathers(records(), initial);
    page_->SetPick(0, 10.0);
    page_->SetPickRange(2, 14.0, 16.5);
    page_->ShowGather(1);
    page_->SetPick(4, 30.0);
    const std::vector<GatherPicks> saved = page_->AllPicks();
    QTemporaryDir dir;
    dialogs_->savePicksName = dir.filePath(QStringLiteral("picks.sgt"));
    QVERIFY(page_->SavePicksCommand());

    page_->SetGathers(records());
    dialogs_->openName = *dialogs_->savePicksName;
    window_->findChild<QPushButton*>(QStringLiteral("btReadRecordPicks"))->click();
    QVERIFY2(dialogs_->messages.empty(), qPrintable(Messages()));
    auto same = [](const std::vector<GatherPicks>& a, const std::vector<GatherPicks>& b) {
      for (std::size_t g = 0; g < a.size(); ++g)
        for (std::size_t t = 0; t < a[g].PerTrace.size(); ++t) {
          const auto &x = a[g].PerTrace[t], &y = b[g].PerTrace[t];
          if (x.has_value() != y.has_value()) return false;
          if (x && (x->TimeMs != y->TimeMs || x->UncertaintyMs != y->UncertaintyMs ||
                    x->Origin != y->Origin))
            return false;
        }
      return true;
    };
    QVERIFY(same(page_->AllPicks(), saved));
    QCOMPARE(page_->UndoStack()->undoText(), QStringLiteral("read 4 picks from picks.sgt"));
    page_->UndoStack()->undo();
    QCOMPARE(page_->Picks(0).PickCount() + page_->Picks(1).PickCount(), std::size_t{0});
    page_->UndoStack()->redo();
    QVERIFY(same(page_->AllPicks(), saved));

    const QString stray = dir.filePath(QStringLiteral("stray.sgt"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.sgt"));
    for (const auto& [path, text] :
         {std::pair{stray, "3\n#x y\n0 0\n10 0\n33 0\n2\n#s g t\n1 2 0.004\n1 3 0.009\n"},
          std::pair{elsewhere, "2\n#x y\n500 0\n510 0\n1\n#s g t\n1 2 0.004\n"}}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text);
    }
    QVERIFY(!page_->ReadPicks(elsewhere));
    QCOMPARE(dialogs_->messages.size(), std::size_t{1});
    QVERIFY2(dialogs_->messages[0].text.contains(QStringLiteral("1 of the 1 picks")),
             qPrintable(dialogs_->messages[0].text));
    QVERIFY(page_->ReadPicks(stray));
    QCOMPARE(dialogs_->warnings.size(), std::size_t{1});
    QVERIFY2(dialogs_->warnings[0].contains(QStringLiteral("1 of the 2 picks")),
             qPrintable(dialogs_->warnings[0]));
    // The person's pick is manual, with the uncertainty of new picks.
    QCOMPARE(PickTime(*page_, 0, 0), std::optional<double>(4.0));
    QCOMPARE(page_->Picks(0).PerTrace[0]->Origin, PickOrigin::Manual);
    QCOMPARE(page_->Picks(0).PerTrace[0]->UncertaintyMs, 1.0);
  }

  // A time shift of the shown shot's file and the delay sign of every file
  // move the traces' start times and, with them, the picks: a pick stays on
  // its sample. Each is a command; undone in turn, they and a pick moved
  // after them come back exactly.
  void timeShiftAndDelaySignMoveThePicksWithTheirTraces() {
    std::vector<ShotGather> gathers = {LineGather(1, 5), LineGather(2, 5)};
    for (ShotGather& gather : gathers)
      for (auto& trace : gather.Traces) trace.RecordedDelayMs = trace.DelayMs = 2.0;
    page_->SetGathers(std::move(gathers));
    page_->SetPick(1, 10.0);
    auto* shift = window_->findChild<QDoubleSpinBox*>(QStringLiteral("seTimeShift"));
    auto* sign = window_->findChild<QComboBox*>(QStringLiteral("cbDelaySign"));
    QVERIFY(shift && sign);
    struct Step {
      std::function<void()> act;
      double start0, start1, pick;  // start times of shots 1 and 2, the pick's time
      const char* caption;
    };
    // Two steps of the shift box in a row are one command.
    const Step steps[] = {
        {[&] {
           shift->setValue(-1.0);
           shift->setValue(-1.5);
         },
         0.5, 2.0, 8.5, "time shift of 1.dat to -1.5 ms"},
        {[&] { sign->setCurrentIndex(1); }, -3.5, -2.0, 4.5, "delay sign of every file negated"},
        {[&] { page_->MoveCurrentPick(1); }, -3.5, -2.0, 5.0, "move the pick of trace 2 to 5 ms"},
    };
    for (const Step& step : steps) {
      step.act();
      QCOMPARE(page_->Gather(0).Traces[1].DelayMs, step.start0);
      QCOMPARE(page_->Gather(1).Traces[1].DelayMs, step.start1);
      QCOMPARE(PickTime(*page_, 0, 1), std::optional<double>(step.pick));
      QCOMPARE(page_->UndoStack()->undoText(), QString::fromUtf8(step.caption));
    }
    page_->ShowGather(1);
    QCOMPARE(shift->value(), 0.0);
    page_->ShowGather(0);
    QCOMPARE(shift->value(), -1.5);
    for (int k = 0; k < 3; ++k) page_->UndoStack()->undo();
    QCOMPARE(page_->Gather(0).Traces[1].DelayMs, 2.0);
    QCOMPARE(PickTime(*page_, 0, 1), std::optional<double>(10.0));
    QCOMPARE(shift->value(), 0.0);
    QCOMPARE(sign->currentIndex(), 0);
    for (int k = 0; k < 3; ++k) page_->UndoStack()->redo();
    QCOMPARE(page_->Gather(0).Traces[1].DelayMs, -3.5);
    QCOMPARE(PickTime(*page_, 0, 1), std::optional<double>(5.0));
  }

  // The shift and sign set on the page are saved as a geometry file, which
  // gives the same start times when it is read again.
  void timingSetOnThePageIsSavedAsAGeometryFile() {
    QVERIFY(page_->OpenRecords(
        {QStringLiteral(STRATOVEL_SOURCE_DIR "/tests/data/records/field_example_02/1.dat")}));
    const double start = page_->Gather(0).Traces[3].DelayMs;
    page_->SetTimeShift(page_->Gather(0).Path, -2.0);
    page_->SetPick(3, 20.0);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("line.geo"));
    dialogs_->saveRecordSettingsName = saved;
    window_->findChild<QAction*>(QStringLiteral("miSaveRecordGeometry"))->trigger();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("shift 1.dat -2\n"));
    const QString none = dir.filePath(QStringLiteral("none.geo"));
    QFile empty(none);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(page_->LoadRecordSettings(none));
    QCOMPARE(page_->Gather(0).Traces[3].DelayMs, start);
    QCOMPARE(PickTime(*page_, 0, 3), std::optional<double>(22.0));
    QVERIFY(page_->LoadRecordSettings(saved));
    QCOMPARE(page_->Gather(0).Traces[3].DelayMs, start - 2.0);
    QCOMPARE(PickTime(*page_, 0, 3), std::optional<double>(20.0));
  }

  // Positions from the survey loaded in the window: the two shots (given
  // in the survey's order of shot numbers) and their receivers, shown in
  // the plan view before any pick; the picks stay on their traces. A survey
  // that is one pick short is refused with its counts, and nothing moves.
  void positionsFromTheLoadedSurvey() {
    QTemporaryDir dir;
    auto write = [&](const QString& name, int secondShotPicks) {
      QString text = QStringLiteral("7\n#x y z\n100 7 600\n200 7 600\n");
      for (int k = 0; k < 5; ++k) text += QStringLiteral("%1 8 601\n").arg(110 + 10 * k);
      text += QStringLiteral("%1\n#s g t\n").arg(5 + secondShotPicks);
      for (int k = 0; k < 5; ++k) text += QStringLiteral("1 %1 0.01\n").arg(k + 3);
      for (int k = 0; k < secondShotPicks; ++k) text += QStringLiteral("2 %1 0.01\n").arg(k + 3);
      QFile file(dir.filePath(name));
      if (!file.open(QIODevice::WriteOnly)) return QString();
      file.write(text.toUtf8());
      return file.fileName();
    };
    const QString line = write(QStringLiteral("line.sgt"), 5);
    const QString shortLine = write(QStringLiteral("short.sgt"), 4);
    std::vector<ShotGather> gathers = {LineGather(2, 5), LineGather(1, 5)};
    page_->SetGathers(std::move(gathers));
    page_->SetPick(0, 10.0);
    QVERIFY(!page_->TakePositionsFromLoadedSurvey());
    QCOMPARE(dialogs_->messages.size(), std::size_t{1});
    QCOMPARE(dialogs_->messages[0].text, QStringLiteral("No survey is loaded (File > Open...)."));
    dialogs_->messages.clear();
    // From a file: the .sgt file's time unit is asked, as for File > Open.
    dialogs_->openName = line;
    window_->findChild<QAction*>(QStringLiteral("miPositionsFromSurveyFile"))->trigger();
    QCOMPARE(dialogs_->sgtTimeUnitQuestions.size(), std::size_t{1});
    QCOMPARE(page_->Gather(1).Traces[0].Source.X, 100.0);
    page_->SetGathers({LineGather(2, 5), LineGather(1, 5)});
    page_->SetPick(0, 10.0);
    QVERIFY(window_->OpenFile(line));
    window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"))->setCurrentWidget(page_);
    window_->findChild<QAction*>(QStringLiteral("miPositionsFromLoadedSurvey"))->trigger();
    QVERIFY2(dialogs_->messages.empty(), qPrintable(Messages()));
    const stratovel::RecordTrace& trace = page_->Gather(0).Traces[4];  // shot 2
    QCOMPARE(trace.Source.X, 200.0);
    QCOMPARE(trace.Source.Y, 7.0);
    QCOMPARE(trace.Receiver.X, 150.0);
    QCOMPARE(trace.Receiver.Z, 601.0);
    QCOMPARE(page_->Gather(1).Traces[0].Source.X, 100.0);
    QCOMPARE(PickTime(*page_, 0, 0), std::optional<double>(10.0));
    auto* plan = window_->findChild<QCustomPlot*>(QStringLiteral("gatherPlanPlot"));
    QCPGraph* shown = nullptr;
    for (int i = 0; i < plan->graphCount(); ++i)
      if (plan->graph(i)->name() == QStringLiteral("shown shot")) shown = plan->graph(i);
    QVERIFY(shown && shown->dataCount() == 1);
    QCOMPARE(shown->data()->begin()->key, 200.0);
    QCOMPARE(shown->data()->begin()->value, 7.0);

    QVERIFY(!page_->TakePositionsFromSurveyFile(shortLine));
    QCOMPARE(dialogs_->messages.size(), std::size_t{1});
    QVERIFY2(dialogs_->messages[0].text.contains(QStringLiteral("5 traces")) &&
                 dialogs_->messages[0].text.contains(QStringLiteral("which has 4 picks")) &&
                 dialogs_->messages[0].text.contains(QStringLiteral("short.sgt")),
             qPrintable(dialogs_->messages[0].text));
    QCOMPARE(page_->Gather(0).Traces[4].Source.X, 200.0);
  }

  // "Picker..." shows a control for every picker setting of the setting
  // table; OK takes its values into the window's settings, "Restore
  // defaults" puts the defaults back.
  void pickerSettingsDialogEditsTheWindowsSettings() {
    QStringList missing;
    dialogs_->onModal = [&](QDialog& dialog) {
      for (const stratovel::SettingDescription& setting : stratovel::SettingTable())
        if (setting.Editor.Page == stratovel::SettingPage::Picking &&
            !dialog.findChild<QWidget*>(QString::fromUtf8(setting.Editor.ObjectName)))
          missing << QString::fromUtf8(setting.Name);
      dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sePickWindow"))->setValue(3.0);
      dialog.findChild<QDoubleSpinBox*>(QStringLiteral("sePickAlignMaxShift"))->setValue(0.0);
      return true;
    };
    window_->findChild<QPushButton*>(QStringLiteral("btPickerSettings"))->click();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    QCOMPARE(window_->CurrentSettings().PickWindowMs, 3.0);
    QCOMPARE(window_->CurrentSettings().PickAlignMaxShiftMs, 0.0);
    QCOMPARE(window_->CurrentSettings().PickHighPassHz, stratovel::Settings{}.PickHighPassHz);

    dialogs_->onModal = [](QDialog& dialog) {
      dialog.findChild<QPushButton*>(QStringLiteral("btPickerDefaults"))->click();
      return true;
    };
    QVERIFY(page_->EditPickerSettingsCommand());
    QCOMPARE(window_->CurrentSettings().PickWindowMs, stratovel::Settings{}.PickWindowMs);
    QCOMPARE(window_->CurrentSettings().PickAlignMaxShiftMs,
             stratovel::Settings{}.PickAlignMaxShiftMs);
  }

  // "Check picks" checks every shot, not only the shown one. Both line
  // gathers hold the same wave on every trace (a saw of 7 samples, 3.5 ms,
  // longer than the 3 ms the lag is sought): picked on the same sample,
  // their 4 + 4 neighbouring pairs are alike with lag 0. Both shots stand
  // at x = 0, so there is no second shot for a reciprocal time. A change of
  // the picks, or of the records, takes the checks away.
  void checkPicksCoversEveryShotUntilThePicksChange() {
    QVERIFY(!window_->findChild<QPushButton*>(QStringLiteral("btCheckPicks"))->isEnabled());
    for (int g : {1, 0}) {
      page_->ShowGather(g);
      for (int t = 0; t < 5; ++t) page_->SetPick(t, 20.0);
    }
    auto* button = window_->findChild<QPushButton*>(QStringLiteral("btCheckPicks"));
    QVERIFY(button->isEnabled());
    button->click();
    auto* label = window_->findChild<QLabel*>(QStringLiteral("lbPickChecks"));
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(),
             QStringLiteral("Neighbour phase: 8 of 8 neighbouring pairs alike, median |lag| 0.00 "
                            "ms, 0 % over 1 ms\nReciprocal times: no two shots inside each "
                            "other's spread"));
    // Without the pick of trace 2, the shown shot has three pairs left.
    page_->SetCurrentTrace(2);
    page_->DeleteCurrentPick();
    QVERIFY(label->isHidden());
    QCOMPARE(page_->CheckPicks().front(),
             QStringLiteral("Neighbour phase: 7 of 7 neighbouring pairs alike, median |lag| 0.00 "
                            "ms, 0 % over 1 ms"));
    QVERIFY(label->isVisible());
    // New records take the checks away too.
    page_->SetGathers({LineGather(3, 5)});
    QVERIFY(label->isHidden());
  }

 private:
  // Every error shown so far, for a failure's text.
  QString Messages() const {
    QStringList texts;
    for (const auto& message : dialogs_->messages) texts << message.text;
    return texts.join(QLatin1Char('\n'));
  }

  QPoint Pixel(double position, double timeMs) const {
    QCustomPlot* plot = page_->Plot();
    return QPoint(qRound(plot->xAxis2->coordToPixel(position)),
                  qRound(plot->yAxis->coordToPixel(timeMs)));
  }

  FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<TfrmMain> window_;
  GatherPage* page_ = nullptr;
};

QTEST_MAIN(GatherPageTest)
#include "gather_page_test.moc"
