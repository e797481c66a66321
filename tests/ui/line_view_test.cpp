// The "Section" page on the offscreen platform: after a run on one line of
// the two-layer fixture (a 1 km/s layer 5 m thick over 3 km/s) it must show
// the line's stations with the refractor below the ground where the model's
// nodes put it, follow
// a profile typed through a survey of two lines, and save what it shows.

#include <qcustomplot.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "fake_dialogs.h"
#include "survey_fixture.h"
#include "ui/line_view_page.h"
#include "ui/main_window.h"

using stratovel::LineViewPage;
using stratovel::TfrmMain;
using stratovel::testing::FakeDialogs;

namespace {

class LineViewTest : public QObject {
  Q_OBJECT

 private:
  // Runs the fixture's records whose y is in `lines` at 2 m cells.
  void Run(const QStringList& lines) {
    QString text;
    for (const QString& record :
         stratovel::testing::TwoLayerSurveyText().split('\n', Qt::SkipEmptyParts))
      if (lines.contains(record.section(' ', 1, 1))) text += record + '\n';
    path_ = dir_.filePath(QStringLiteral("line.csv"));
    QFile file(path_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    auto fake = std::make_unique<FakeDialogs>();
    dialogs_ = fake.get();
    window_ = std::make_unique<TfrmMain>(std::move(fake));
    window_->resize(1000, 700);
    window_->show();
    dialogs_->openName = path_;
    window_->findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
    window_->CurrentSettings().GridSpacing = 2.0;
    window_->findChild<QAction*>(QStringLiteral("miRun"))->trigger();
    window_->WaitForRun();
    QVERIFY(dialogs_->messages.empty());
    page_ = window_->findChild<LineViewPage*>(QStringLiteral("tsSection"));
    QVERIFY(page_);
    window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"))->setCurrentWidget(page_);
    QApplication::processEvents();
  }

 private slots:
  void init() { QVERIFY(dir_.isValid()); }
  void cleanup() { window_.reset(); }

  // Two shots at x = 0 and 30 and 14 geophones from 2 to 28 m: the section
  // runs from 0 to 30 m along y = 0 (no elevations: ground 0).
  void followsTheLineOfALineSurvey() {
    Run({QStringLiteral("0")});
    QVERIFY(page_->StationsLieOnLine());
    const stratovel::LineSection& section = page_->Section();
    QCOMPARE(section.Stations.size(), std::size_t{16});
    QVERIFY(!section.HasElevations);
    QCOMPARE(section.Profile.Start.X, 0.0);
    QCOMPARE(section.Profile.End.X, 30.0);
    // Each geophone stands on a node (x = 2 ix), so its refractor lies at
    // minus the thickness the result table holds there (two shots leave the
    // depths to the prior in part, so they are not the true 5 m).
    const stratovel::Model& model = window_->CurrentModel();
    std::vector<double> depths;
    for (const stratovel::SectionStation& station : section.Stations) {
      QCOMPARE(station.Ground, 0.0);
      const auto& z0 = station.Refractors.at(0);
      if (station.Kind != stratovel::StationKind::Receiver || !z0.Elevation) continue;
      const int ix = static_cast<int>(std::lround(station.Distance / 2.0));
      QVERIFY(std::abs(*z0.Elevation + 2.0 * model.Depth.At(0, ix, 0)) < 1e-9);
      if (z0.Constrained) depths.push_back(-*z0.Elevation);
    }
    QVERIFY(depths.size() >= 8);
    for (double depth : depths) QVERIFY(depth > 0.0);
    // The cells under the line, one after the other, with their velocities.
    QCOMPARE(section.Spans.size(), std::size_t{15});
    for (std::size_t i = 0; i < section.Spans.size(); ++i) {
      const stratovel::CellSpan& span = section.Spans[i];
      QCOMPARE(span.IX, static_cast<int>(i));
      QCOMPARE(span.IY, 0);
      for (int layer = 0; layer < 2; ++layer) {
        const double v = model.Velocity.At(layer, span.IX, 0);
        QCOMPARE(span.Velocity.at(static_cast<std::size_t>(layer)).value_or(-1.0), v);
      }
    }
    QVERIFY(page_->TitleText().contains(QStringLiteral("line.csv")));
    QVERIFY(page_->TitleText().contains(QStringLiteral("iteration 6")));
    auto* plot = page_->findChild<QCustomPlot*>(QStringLiteral("sectionPlot"));
    QVERIFY(plot);
    bool drawnZ0 = false;
    for (int i = 0; i < plot->graphCount(); ++i)
      if (plot->graph(i)->objectName() == QStringLiteral("z0"))
        drawnZ0 = plot->graph(i)->dataCount() == 16;
    QVERIFY(drawnZ0);
  }

  // Two parallel lines 2 m apart are no line; a profile typed along y = 0
  // with a half width of 0.5 m takes only that line's stations.
  void takesTheStationsNearATypedProfile() {
    Run({QStringLiteral("0"), QStringLiteral("2")});
    QVERIFY(!page_->StationsLieOnLine());
    QCOMPARE(page_->Section().Stations.size(), std::size_t{32});
    auto set = [this](const char* name, double value) {
      auto* field = page_->findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
      QVERIFY(field);
      field->setValue(value);
      emit field->editingFinished();
    };
    set("seStartX", 0.0);
    set("seStartY", 0.0);
    set("seEndX", 30.0);
    set("seEndY", 0.0);
    set("seHalfWidth", 0.5);
    QCOMPARE(page_->Section().Stations.size(), std::size_t{16});
    for (const stratovel::SectionStation& station : page_->Section().Stations)
      QVERIFY(std::abs(station.Offset) < 1e-9);
    QVERIFY(page_->TitleText().startsWith(QStringLiteral("Section from (0, 0) to (30, 0)")));
  }

  // PNG, SVG and PDF as shown, in the survey's folder by default; another
  // extension is refused.
  void savesTheSectionAsAnImage() {
    Run({QStringLiteral("0")});
    QCOMPARE(page_->ProposedFileName(), dir_.filePath(QStringLiteral("line_section.png")));
    for (const char* extension : {"png", "svg", "pdf"}) {
      const QString path = dir_.filePath(QStringLiteral("section.") + extension);
      page_->SaveSection(path, 1200);
      QVERIFY2(QFileInfo(path).size() > 1000, extension);
    }
    QImage image(dir_.filePath(QStringLiteral("section.png")));
    QCOMPARE(image.width(), 1200);
    QVERIFY_THROWS_EXCEPTION(std::exception, page_->SaveSection(dir_.filePath("section.bmp")));
  }

 private:
  QTemporaryDir dir_;
  QString path_;
  FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<TfrmMain> window_;
  LineViewPage* page_ = nullptr;
};

}  // namespace

QTEST_MAIN(LineViewTest)
#include "line_view_test.moc"
