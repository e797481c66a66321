// The travel-time curves of the "Picks" page on the offscreen platform, on
// the two-layer fixture (two lines, y = 0 and 2, shots at x = 0 and 30,
// geophones every 2 m from 2 to 28): one curve per side of each shown shot,
// deleted picks left out, the predicted times of a run, and what hovering a
// pick shows; a pick's time typed or dragged, and undone.

#include <qcustomplot.h>

#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "fake_dialogs.h"
#include "survey_fixture.h"
#include "ui/main_window.h"
#include "ui/picks_page.h"
#include "ui/travel_time_curves_view.h"

using stratovel::PicksPage;
using stratovel::TfrmMain;
using stratovel::TravelTimeCurve;
using stratovel::TravelTimeCurvesView;
using stratovel::testing::FakeDialogs;

namespace {

std::vector<double> Positions(const TravelTimeCurve& curve) {
  std::vector<double> positions;
  for (const auto& point : curve.Points) positions.push_back(point.Position);
  return positions;
}

class TravelTimeCurvesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath(QStringLiteral("lines.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
    file.close();
    auto fake = std::make_unique<FakeDialogs>();
    dialogs_ = fake.get();
    window_ = std::make_unique<TfrmMain>(std::move(fake));
    window_->resize(1000, 700);
    window_->show();
    dialogs_->openName = path;
    window_->findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
    picks_ = window_->findChild<PicksPage*>(QStringLiteral("tsPicks"));
    QVERIFY(picks_);
    window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"))->setCurrentWidget(picks_);
    picks_->ShowCurves(true);
    curves_ = picks_->Curves();
  }
  void cleanup() { window_.reset(); }

  // The shot at x = 0 has all its geophones on its right, the one at 30 on
  // its left, each sorted by position; "All shots" gives the four shots'
  // four curves.
  void oneCurvePerSideOfEachShot() {
    picks_->ShowShots({0, 1});
    const std::vector<double> geophones = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
    const auto& curves = curves_->ObservedCurves();
    QCOMPARE(curves.size(), std::size_t{2});
    QCOMPARE(curves[0].Shot, 0);
    QCOMPARE(curves[0].Side, 1);
    QCOMPARE(Positions(curves[0]), geophones);
    QCOMPARE(curves[1].Shot, 1);
    QCOMPARE(curves[1].Side, -1);
    QCOMPARE(Positions(curves[1]), geophones);
    // Times as read: the direct wave at 2 m is 2 ms, the refraction at 28 m
    // 28 / 3 + 9.4281 ms.
    QCOMPARE(curves[0].Points.front().Time, 2.0);
    QCOMPARE(curves[0].Points.back().Layer, 2);
    QVERIFY(std::abs(curves[0].Points.back().Time - (28.0 / 3 + 9.4281)) < 1e-3);
    picks_->ShowAllShots();
    QCOMPARE(curves_->ObservedCurves().size(), std::size_t{4});
  }

  // Deleted picks leave the curve; undo brings them back.
  void deletedPicksLeaveTheCurve() {
    picks_->ShowShots({0});
    QVERIFY(picks_->SelectRectangle(QRectF(QPointF(1, 0), QPointF(5, 100)), false) == 2);
    picks_->DeleteSelection();
    QCOMPARE(curves_->ObservedCurves().at(0).Points.size(), std::size_t{12});
    QCOMPARE(curves_->ObservedCurves().at(0).Points.front().Position, 6.0);
    picks_->UndoStack()->undo();
    QCOMPARE(curves_->ObservedCurves().at(0).Points.size(), std::size_t{14});
  }

  // The time of the one selected pick typed, refused when not above 0, and
  // undone; with two picks selected nothing is asked.
  void typedPickTimeIsAnUndoableEdit() {
    picks_->ShowShots({0});
    QCOMPARE(picks_->SelectRectangle(QRectF(QPointF(1, 0), QPointF(3, 100)), false),
             std::size_t{1});
    const std::size_t record = picks_->SelectedRecords().front();
    QCOMPARE(picks_->Edits().Time(record), 2.0);
    dialogs_->pickTime = 2.5;
    picks_->SetTimeCommand();
    QCOMPARE(dialogs_->pickTimeQuestions.size(), std::size_t{1});
    QVERIFY(dialogs_->pickTimeQuestions[0].startsWith(QStringLiteral("shot 1 at (0, 0)")));
    QCOMPARE(picks_->Edits().Time(record), 2.5);
    QCOMPARE(picks_->EditCount(), 1);
    QCOMPARE(curves_->ObservedCurves().at(0).Points.front().Time, 2.5);
    QCOMPARE(picks_->EditedSurvey().RawTime.at(record), 2.5);
    QCOMPARE(picks_->UndoStack()->undoText(), QStringLiteral("set the time of 1 pick"));
    dialogs_->pickTime = -1.0;
    picks_->SetTimeCommand();
    QCOMPARE(dialogs_->messages.size(), std::size_t{1});
    QCOMPARE(picks_->Edits().Time(record), 2.5);
    picks_->UndoStack()->undo();
    QCOMPARE(picks_->Edits().Time(record), 2.0);
    QCOMPARE(picks_->EditCount(), 0);
    picks_->SelectRectangle(QRectF(QPointF(1, 0), QPointF(5, 100)), false);
    picks_->SetTimeCommand();
    QCOMPARE(dialogs_->pickTimeQuestions.size(), std::size_t{2});
  }

  // A pick dragged up on the curves by the pixels of 3 ms gets 3 ms more
  // (to a pixel's worth of time); undo puts it back.
  void draggedPickTimeIsAnUndoableEdit() {
    picks_->ShowShots({0});
    const auto point = curves_->ObservedCurves().at(0).Points.at(5);  // x = 12, 12 ms
    QCustomPlot* plot = curves_->Plot();
    const QPoint from(static_cast<int>(plot->xAxis->coordToPixel(point.Position)),
                      static_cast<int>(plot->yAxis->coordToPixel(point.Time)));
    const QPoint to(from.x(), static_cast<int>(plot->yAxis->coordToPixel(point.Time + 3.0)));
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(plot, to);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    const double pixel = std::abs(plot->yAxis->pixelToCoord(0) - plot->yAxis->pixelToCoord(1));
    QVERIFY2(std::abs(picks_->Edits().Time(point.Record) - (point.Time + 3.0)) <= 2 * pixel,
             qPrintable(QString::number(picks_->Edits().Time(point.Record))));
    QCOMPARE(picks_->EditCount(), 1);
    picks_->UndoStack()->undo();
    QCOMPARE(picks_->Edits().Time(point.Record), point.Time);
  }

  // After a run the refracted picks of each shown side have a predicted
  // curve, whose times are the run's; hovering a pick names its shot,
  // receiver, time, layer and residual.
  void predictedCurvesAndHoverAfterARun() {
    window_->CurrentSettings().GridSpacing = 2.0;
    window_->findChild<QAction*>(QStringLiteral("miRun"))->trigger();
    window_->WaitForRun();
    QVERIFY(dialogs_->messages.empty());
    picks_->ShowShots({0});
    const auto& predicted = curves_->PredictedCurves();
    QCOMPARE(predicted.size(), std::size_t{1});
    QCOMPARE(predicted[0].Side, 1);
    const stratovel::Model& model = window_->CurrentModel();
    int refracted = 0;
    for (const stratovel::ArrivalFit& fit : model.Fit)
      if (fit.Source == 0 && fit.Modelled) ++refracted;
    QCOMPARE(static_cast<int>(predicted[0].Points.size()), refracted);
    for (const auto& point : predicted[0].Points)
      QCOMPARE(point.Time, model.Fit[point.Record].Predicted);

    const auto& last = curves_->ObservedCurves().at(0).Points.back();  // x = 28, layer 2
    QCustomPlot* plot = curves_->Plot();
    const QPoint pixel(static_cast<int>(plot->xAxis->coordToPixel(last.Position)),
                       static_cast<int>(plot->yAxis->coordToPixel(last.Time)));
    QTest::mouseMove(plot, pixel);
    const QString text = curves_->HoverText();
    QVERIFY2(text.startsWith(QStringLiteral("shot 1 at (0, 0), receiver at (28, 0)")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("layer 2")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("residual")), qPrintable(text));
  }

 private:
  QTemporaryDir dir_;
  FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<TfrmMain> window_;
  PicksPage* picks_ = nullptr;
  TravelTimeCurvesView* curves_ = nullptr;
};

}  // namespace

QTEST_MAIN(TravelTimeCurvesTest)
#include "travel_time_curves_test.moc"
