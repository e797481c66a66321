// The "Model" and "Fit" pages of the main window on the offscreen platform:
// after a run on the two-layer fixture they must show what the run wrote and
// computed, checked against the result table, the status texts and a hand
// recomputation of the predicted times.

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "fake_dialogs.h"
#include "output/model_export.h"
#include "support/filled_model.h"
#include "survey/settings.h"
#include "survey_fixture.h"
#include "ui/cell_hatching.h"
#include "ui/coloured_scatter.h"
#include "ui/fit_page.h"
#include "ui/main_window.h"
#include "ui/model_map_page.h"

using stratovel::ColouredScatter;
using stratovel::FitPage;
using stratovel::Model;
using stratovel::ModelMapPage;
using stratovel::TfrmMain;
using stratovel::testing::FakeDialogs;
using stratovel::testing::FilledModel;

namespace {

constexpr double kTableTolerance = 1e-9;  // the table holds 15 significant digits
constexpr double kSumTolerance = 1e-9;    // ms, sums of some 30 products

// The window, recording every iteration's model, every status text and how
// many points the RMS plot showed right after each iteration.
class RecordingWindow : public TfrmMain {
 public:
  explicit RecordingWindow(std::unique_ptr<FakeDialogs> dialogs) : TfrmMain(std::move(dialogs)) {}

  void SetStatusText(const std::string& text) override {
    statusTexts.push_back(QString::fromStdString(text));
    TfrmMain::SetStatusText(text);
  }
  void IterationCompleted(const Model& model) override {
    TfrmMain::IterationCompleted(model);
    models.push_back(model);
    auto* plot = findChild<QCustomPlot*>(QStringLiteral("rmsPlot"));
    rmsPointsShown.push_back(plot ? plot->graph(0)->dataCount() : -1);
  }

  std::vector<QString> statusTexts;
  std::vector<Model> models;
  std::vector<int> rmsPointsShown;
};

// The result table as written: column name -> values, by row.
struct Table {
  std::map<QString, std::vector<double>> columns;
  std::size_t rows = 0;

  // Row of the node at (x, y), or -1.
  int RowAt(double x, double y) const {
    const auto& xs = columns.at(QStringLiteral("x"));
    const auto& ys = columns.at(QStringLiteral("y"));
    for (std::size_t i = 0; i < rows; ++i)
      if (xs[i] == x && ys[i] == y) return static_cast<int>(i);
    return -1;
  }
};

Table ReadTable(const QString& path) {
  Table table;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return table;
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  const QStringList names = lines[0].split('\t', Qt::SkipEmptyParts);
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split('\t', Qt::SkipEmptyParts);
    for (int c = 0; c < names.size(); ++c) table.columns[names[c]].push_back(fields[c].toDouble());
    ++table.rows;
  }
  return table;
}

// The table column whose -1 means "no value" for a quantity: the value
// column of a deviation, else the column itself.
QString ValueColumn(const QString& name) {
  return name.startsWith(QStringLiteral("std_")) ? name.mid(4) : name;
}

bool Near(double a, double b, double tolerance) {
  return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

// Delay coefficient of the fixture's one interface: (1/v0)·sqrt(1 − (v0/v1)²)
// when v1 is faster, else 0.
double DelayCoefficient(double v0, double v1) {
  if (v0 == 0.0 || std::abs(v1) <= std::abs(v0)) return 0.0;
  return std::sqrt(1.0 - (v0 / v1) * (v0 / v1)) / v0;
}

std::vector<std::pair<double, double>> GraphPoints(const QCPGraph* graph) {
  std::vector<std::pair<double, double>> points;
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
    points.emplace_back(it->key, it->value);
  std::sort(points.begin(), points.end());
  return points;
}

}  // namespace

class ResultPagesTest : public QObject {
  Q_OBJECT

 private slots:
  // One run of six iterations on the two-layer fixture at grid spacing 1,
  // with the Fit page in front so that it redraws after every iteration.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath(QStringLiteral("line1.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
    file.close();

    auto fake = std::make_unique<FakeDialogs>();
    dialogs_ = fake.get();
    window_ = std::make_unique<RecordingWindow>(std::move(fake));
    window_->resize(1000, 700);
    window_->show();
    pages_ = window_->findChild<QTabWidget*>(QStringLiteral("pcKnown"));
    modelPage_ = window_->findChild<ModelMapPage*>(QStringLiteral("tsModel"));
    fitPage_ = window_->findChild<FitPage*>(QStringLiteral("tsFit"));
    QVERIFY(pages_ && modelPage_ && fitPage_);
    pages_->setCurrentWidget(fitPage_);

    dialogs_->openName = path;
    window_->findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
    window_->findChild<QAction*>(QStringLiteral("miRun"))->trigger();
    window_->WaitForRun();
    QVERIFY(dialogs_->messages.empty());
    QCOMPARE(window_->models.size(), std::size_t{6});
    table_ = ReadTable(dir_.filePath(QStringLiteral("line1_it6.csv")));
    QVERIFY(table_.rows > 0);
  }

  // A hand-made 3 x 2 grid at spacing 2 from (10, 20): -1 cells are blank
  // (NaN), the deviation of a -1 value too; a receiver whose thickness is -1
  // gets a hollow marker; cells are drawn over the area they stand for.
  void blankWhereModelHasNoValue() {
    Model model = FilledModel(2, 3, 2, {1.0, 0.1, -1.0, 0.5});
    model.XMin = 10;
    model.YMin = 20;
    model.GridSpacing = 2;
    model.GridXMin = 5;
    model.GridYMin = 10;
    model.IterationNo = 1;
    for (int ix = 0; ix < 3; ++ix)
      for (int iy = 0; iy < 2; ++iy) model.Velocity.At(1, ix, iy) = 2.0 + ix + iy;
    model.Velocity.At(0, 1, 0) = -1.0;
    model.Velocity.At(1, 2, 1) = -1.0;
    model.Sources = {{10.0, 20.0}};                  // cell (0, 0)
    model.Receivers = {{12.5, 20.5}, {14.9, 22.1}};  // cells (1, 0) and (2, 1)
    model.Depth.At(0, 0, 0) = 3.0;                   // grid units: 6 m
    model.Depth.At(0, 1, 0) = 4.0;                   // 8 m; cell (2, 1) keeps -1

    ModelMapPage page;
    page.resize(600, 500);
    page.show();
    page.ShowModel(model);
    auto* map = page.findChild<QCPColorMap*>(QStringLiteral("modelColourMap"));
    auto* scale = page.findChild<QCPColorScale*>(QStringLiteral("modelColourScale"));

    const struct {
      const char* name;
      int blankX, blankY;
      double lower, upper;
    } grids[] = {{"v1", 2, 1, 2.0, 4.0}, {"std_v1", 2, 1, 0.1, 0.1}, {"v0", 1, 0, 1.0, 1.0}};
    for (const auto& quantity : grids) {
      QVERIFY(page.SelectQuantity(QString::fromLatin1(quantity.name)));
      for (int ix = 0; ix < 3; ++ix)
        for (int iy = 0; iy < 2; ++iy)
          QCOMPARE(std::isnan(map->data()->cell(ix, iy)),
                   ix == quantity.blankX && iy == quantity.blankY);
      bool found = false;
      const QCPRange range = page.ValueRange(found);
      QVERIFY(found);
      QCOMPARE(range.lower, quantity.lower);
      QCOMPARE(range.upper, quantity.upper);
    }
    QCOMPARE(scale->dataRange(), QCPRange(0.99, 1.01));  // one value: widened by 1 %
    double x = 0, y = 0;
    map->data()->cellToCoord(0, 0, &x, &y);
    QCOMPARE(x, 11.0);
    QCOMPARE(y, 21.0);
    map->data()->cellToCoord(2, 1, &x, &y);
    QCOMPARE(x, 15.0);
    QCOMPARE(y, 23.0);

    QVERIFY(page.SelectQuantity(QStringLiteral("d0")));
    QVERIFY(!map->visible());
    auto* sources = page.findChild<ColouredScatter*>(QStringLiteral("sourceValues"));
    auto* receivers = page.findChild<ColouredScatter*>(QStringLiteral("receiverValues"));
    QCOMPARE(sources->Points().size(), std::size_t{1});
    QCOMPARE(sources->Points()[0].Value, 6.0);
    QCOMPARE(receivers->Points()[0].Value, 8.0);
    QVERIFY(std::isnan(receivers->Points()[1].Value));
    // the 2nd and 98th percentiles of 6 and 8: 6 + 0.02 * 2 and 6 + 0.98 * 2
    QVERIFY(qFuzzyCompare(scale->dataRange().lower, 6.04));
    QVERIFY(qFuzzyCompare(scale->dataRange().upper, 7.96));
    QVERIFY(page.SelectQuantity(QStringLiteral("std_d0")));
    QCOMPARE(receivers->Points()[0].Value, 1.0);
    QVERIFY(std::isnan(receivers->Points()[1].Value));
    QVERIFY(!page.SelectQuantity(QStringLiteral("d1")));

    // With a ground of 100 + ix + 10 iy the ground fills pixels centred on
    // the nodes, and z0 = ground - d0 stands at the sources and receivers:
    // 100 - 6 at the source, 101 - 8 at the first receiver, none at the
    // second.
    QVERIFY(!page.SelectQuantity(QStringLiteral("elevation")));
    model.SurfaceElevation = stratovel::Grid3(1, 3, 2, 0.0);
    for (int ix = 0; ix < 3; ++ix)
      for (int iy = 0; iy < 2; ++iy) model.SurfaceElevation.At(0, ix, iy) = 100 + ix + 10 * iy;
    page.ShowModel(model);
    QVERIFY(page.SelectQuantity(QStringLiteral("elevation")));
    QVERIFY(map->visible());
    map->data()->cellToCoord(0, 0, &x, &y);
    QCOMPARE(x, 10.0);
    QCOMPARE(y, 20.0);
    QCOMPARE(map->data()->cell(2, 1), 112.0);
    QVERIFY(page.SelectQuantity(QStringLiteral("z0")));
    QVERIFY(!map->visible());
    QCOMPARE(sources->Points()[0].Value, 94.0);
    QCOMPARE(receivers->Points()[0].Value, 93.0);
    QVERIFY(std::isnan(receivers->Points()[1].Value));
  }

  // A hand-made 3 x 2 grid at spacing 2 from (0, 0) with coverage. v1 is
  // 2, 3, 4, 5 in the crossed cells (0,0), (1,0), (2,0), (0,1); cell (1,1)
  // has no ray and the prior 50; cell (2,1) is crossed but rejected (prior
  // 2, deviation 100). std_v1 is 0.1 .. 0.4 in the crossed cells.
  // The receiver in cell (2,0) has d0 with delay equations; the one in cell
  // (0,1) has none (its thickness is the prior).
  void unconstrainedValuesBlankedOrHatched() {
    Model model = FilledModel(2, 3, 2, {1.0, 0.0, -1.0, 0.5});
    model.GridSpacing = 2;
    model.IterationNo = 1;
    model.RaysPerCell = stratovel::Grid3(1, 3, 2, 1.0);
    model.RayLengthPerCell = stratovel::Grid3(1, 3, 2, 1.0);
    model.DelayEquationsPerNode = stratovel::Grid3(1, 3, 2, 0.0);
    const double v1[3][2] = {{2, 5}, {3, 50}, {4, 2}};  // [ix][iy]
    const double std1[3][2] = {{0.1, 0.4}, {0.2, 1.0}, {0.3, 100}};
    for (int ix = 0; ix < 3; ++ix)
      for (int iy = 0; iy < 2; ++iy) {
        model.Velocity.At(1, ix, iy) = v1[ix][iy];
        model.VelocityStd.At(1, ix, iy) = std1[ix][iy];
      }
    model.RaysPerCell.At(0, 1, 1) = 0;
    model.RayLengthPerCell.At(0, 1, 1) = 0;
    model.Receivers = {{5.0, 1.0}, {1.0, 3.0}};  // cells (2, 0) and (0, 1)
    model.Depth.At(0, 2, 0) = 1.0;               // 2 m
    model.Depth.At(0, 0, 1) = 1.5;               // 3 m, the prior
    model.DelayEquationsPerNode.At(0, 2, 0) = 4;

    ModelMapPage page;
    page.resize(700, 500);
    page.show();
    page.ShowModel(model);
    auto* map = page.findChild<QCPColorMap*>(QStringLiteral("modelColourMap"));
    auto* scale = page.findChild<QCPColorScale*>(QStringLiteral("modelColourScale"));
    auto* hatching =
        page.findChild<stratovel::CellHatching*>(QStringLiteral("unconstrainedHatching"));
    auto* show = page.findChild<QCheckBox*>(QStringLiteral("cbShowUnconstrained"));
    auto* automatic = page.findChild<QCheckBox*>(QStringLiteral("cbAutoRange"));
    auto* lowest = page.findChild<QDoubleSpinBox*>(QStringLiteral("seColourMin"));
    auto* highest = page.findChild<QDoubleSpinBox*>(QStringLiteral("seColourMax"));
    auto* receivers = page.findChild<ColouredScatter*>(QStringLiteral("receiverValues"));
    QVERIFY(map && scale && hatching && show && automatic && lowest && highest && receivers);
    QVERIFY(!show->isChecked());
    QVERIFY(automatic->isChecked());
    QVERIFY(!lowest->isEnabled());

    // Percentiles of the four constrained values: 2 % at position 0.06 and
    // 98 % at 2.94 of the sorted 2, 3, 4, 5 (resp. 0.1 .. 0.4); neither the
    // prior 50 nor the fallback deviation 100 stretches the scale.
    const struct {
      const char* name;
      double lower, upper;
    } grids[] = {{"v1", 2.06, 4.94}, {"std_v1", 0.106, 0.394}};
    for (const auto& quantity : grids) {
      QVERIFY(page.SelectQuantity(QString::fromLatin1(quantity.name)));
      for (int ix = 0; ix < 3; ++ix)
        for (int iy = 0; iy < 2; ++iy)
          QCOMPARE(std::isnan(map->data()->cell(ix, iy)), iy == 1 && ix >= 1);
      QVERIFY(!hatching->visible());
      QVERIFY(qFuzzyCompare(scale->dataRange().lower, quantity.lower));
      QVERIFY(qFuzzyCompare(scale->dataRange().upper, quantity.upper));
      bool found = false;
      const QCPRange range = page.ValueRange(found);
      QVERIFY(found);
      QCOMPARE(range.upper, quantity.name == std::string("v1") ? 5.0 : 0.4);
    }

    // Shown: the two cells get their values back, hatched; the scale stays.
    show->setChecked(true);
    QCOMPARE(map->data()->cell(1, 1), 1.0);
    QCOMPARE(map->data()->cell(2, 1), 100.0);
    QVERIFY(hatching->visible());
    QCOMPARE(hatching->Squares().size(), std::size_t{2});
    for (const stratovel::HatchedSquare& square : hatching->Squares()) {
      QCOMPARE(square.Y, 3.0);  // centre of the northern row of cells
      QVERIFY(square.X == 3.0 || square.X == 5.0);
      QCOMPARE(square.Side, 2.0);
    }
    QVERIFY(qFuzzyCompare(scale->dataRange().upper, 0.394));

    // The receiver without a delay term: blank (a grey cross) unless shown.
    QVERIFY(page.SelectQuantity(QStringLiteral("d0")));
    QCOMPARE(receivers->Points()[0].Value, 2.0);
    QVERIFY(!receivers->Points()[0].Hatched);
    QCOMPARE(receivers->Points()[1].Value, 3.0);
    QVERIFY(receivers->Points()[1].Hatched);
    show->setChecked(false);
    QVERIFY(std::isnan(receivers->Points()[1].Value));
    QVERIFY(qFuzzyCompare(scale->dataRange().lower, 1.98));  // the one value 2, widened by 1 %

    // The user's limits replace the percentiles, for the quantity they are
    // set for.
    QVERIFY(page.SelectQuantity(QStringLiteral("v1")));
    QVERIFY(qFuzzyCompare(lowest->value(), 2.06));  // the automatic limits to start from
    automatic->setChecked(false);
    QVERIFY(lowest->isEnabled());
    lowest->setValue(1.0);
    highest->setValue(10.0);
    QCOMPARE(scale->dataRange(), QCPRange(1.0, 10.0));
    QCOMPARE(map->dataRange(), QCPRange(1.0, 10.0));
    // They are v1's own: std_v1 keeps its automatic scale, and v1 gets its
    // limits back when chosen again.
    QVERIFY(page.SelectQuantity(QStringLiteral("std_v1")));
    QVERIFY(automatic->isChecked());
    QVERIFY(!lowest->isEnabled());
    QVERIFY(qFuzzyCompare(scale->dataRange().lower, 0.106));
    QVERIFY(qFuzzyCompare(scale->dataRange().upper, 0.394));
    QVERIFY(qFuzzyCompare(lowest->value(), 0.106));
    QVERIFY(page.SelectQuantity(QStringLiteral("v1")));
    QVERIFY(!automatic->isChecked());
    QVERIFY(lowest->isEnabled());
    QCOMPARE(lowest->value(), 1.0);
    QCOMPARE(highest->value(), 10.0);
    QCOMPARE(scale->dataRange(), QCPRange(1.0, 10.0));
    const stratovel::MapDisplayChoices choices = page.DisplayChoices();
    QCOMPARE(choices.ColourRanges.size(), std::size_t{1});
    QCOMPARE(choices.ColourRanges.at("v1").Min, 1.0);
    QCOMPARE(choices.ColourRanges.at("v1").Max, 10.0);
    automatic->setChecked(true);
    QVERIFY(qFuzzyCompare(scale->dataRange().upper, 4.94));
    QVERIFY(page.DisplayChoices().ColourRanges.empty());

    // The readout says why a value is the prior's.
    auto* plot = page.findChild<QCustomPlot*>(QStringLiteral("mapPlot"));
    const QPointF pixel(plot->xAxis->coordToPixel(3.0), plot->yAxis->coordToPixel(3.0));
    QVERIFY2(page.ReadoutAt(pixel).contains(QStringLiteral("(no ray crosses the cell in layer 2)")),
             qPrintable(page.ReadoutAt(pixel)));
  }

  // A hand-made row of four cells at spacing 2 with coverage, v0 = 1: v1 is
  // 2.5 (data) in cell 0, 0.7 (a velocity inversion) in cell 1, the prior 2
  // with deviation 100 in cell 2 (rejected, though 400 rays cross it) and
  // 2 in cell 3, which no ray crosses. The receiver in cell 0 has a delay
  // term whose coefficient is 0 (a hidden layer). Each flagged value is
  // masked and the readout and the map's tooltip say why; flag_v1 maps the
  // codes themselves.
  void flaggedValuesMaskedWithTheirReason() {
    Model model = FilledModel(2, 4, 1, {1.0, 0.02, -1.0, 0.3});
    model.GridSpacing = 2;
    model.IterationNo = 1;
    model.RaysPerCell = stratovel::Grid3(1, 4, 1, 400.0);
    model.RayLengthPerCell = stratovel::Grid3(1, 4, 1, 800.0);
    model.DelayTermsPerNode = stratovel::Grid3(1, 4, 1, 0.0);
    model.DelayEquationsPerNode = stratovel::Grid3(1, 4, 1, 0.0);
    model.SeparatedPerNode = stratovel::Grid3(1, 4, 1, 0.0);
    const double v1[4] = {2.5, 0.7, 2.0, 2.0};
    for (int ix = 0; ix < 4; ++ix) model.Velocity.At(1, ix, 0) = v1[ix];
    model.VelocityStd.At(1, 2, 0) = stratovel::Settings::RejectedVelocityStd;
    model.RaysPerCell.At(0, 3, 0) = 0;
    model.Receivers = {{1.0, 1.0}};  // cell 0
    model.Depth.At(0, 0, 0) = 1.5;
    model.DelayTermsPerNode.At(0, 0, 0) = 6;

    ModelMapPage page;
    page.resize(700, 500);
    page.show();
    page.ShowModel(model);
    auto* map = page.findChild<QCPColorMap*>(QStringLiteral("modelColourMap"));
    auto* plot = page.findChild<QCustomPlot*>(QStringLiteral("mapPlot"));
    auto* receivers = page.findChild<ColouredScatter*>(QStringLiteral("receiverValues"));
    QVERIFY(map && plot && receivers);
    auto pixelOf = [&](double x) {
      return QPointF(plot->xAxis->coordToPixel(x), plot->yAxis->coordToPixel(1.0));
    };

    QVERIFY(page.SelectQuantity(QStringLiteral("v1")));
    const struct {
      const char* reason;  // empty: not flagged
    } cells[] = {{""},
                 {"velocity inversion: layer 2 is not faster than layer 1"},
                 {"outside the velocity bounds: rays cross the cell"},
                 {"no ray crosses the cell in layer 2"}};
    for (int ix = 0; ix < 4; ++ix) {
      const QString reason = QString::fromLatin1(cells[ix].reason);
      QCOMPARE(std::isnan(map->data()->cell(ix, 0)), !reason.isEmpty());
      const QString text = page.ReadoutAt(pixelOf(2.0 * ix + 1.0));
      if (reason.isEmpty())
        QVERIFY2(text.endsWith(QStringLiteral("km/s")), qPrintable(text));
      else
        QVERIFY2(text.contains(reason), qPrintable(text));
    }
    // Hovering shows the same text as a tooltip.
    QMouseEvent move(QEvent::MouseMove, pixelOf(3.0), plot->mapToGlobal(pixelOf(3.0)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QVERIFY2(plot->toolTip().contains(QStringLiteral("velocity inversion")),
             qPrintable(plot->toolTip()));

    QVERIFY(page.SelectQuantity(QStringLiteral("flag_v1")));
    const double codes[4] = {0, 3, 2, 4};
    for (int ix = 0; ix < 4; ++ix) QCOMPARE(map->data()->cell(ix, 0), codes[ix]);
    // Every code keeps its colour, whichever codes occur.
    QCOMPARE(page.findChild<QCPColorScale*>(QStringLiteral("modelColourScale"))->dataRange(),
             QCPRange(0.0, 4.0));

    QVERIFY(page.SelectQuantity(QStringLiteral("d0")));
    QVERIFY(std::isnan(receivers->Points()[0].Value));
    // The marker stands at the node of the receiver's cell.
    const stratovel::ValuePoint& marker = receivers->Points()[0];
    const QString text = page.ReadoutAt(
        QPointF(plot->xAxis->coordToPixel(marker.X), plot->yAxis->coordToPixel(marker.Y)));
    QVERIFY2(text.contains(QStringLiteral("no delay: layer 2 is not faster than layer 1")),
             qPrintable(text));
  }

  // A line survey gives a grid one cell high (all positions at y = 0) or
  // one cell wide (x = 0); each cell must be drawn in its value's colour
  // over the whole square it stands for.
  void gridOfOneRowOrColumnDraws_data() {
    QTest::addColumn<int>("nx");
    QTest::addColumn<int>("ny");
    QTest::newRow("one row") << 4 << 1;
    QTest::newRow("one column") << 1 << 3;
    QTest::newRow("one cell") << 1 << 1;
  }

  void gridOfOneRowOrColumnDraws() {
    QFETCH(int, nx);
    QFETCH(int, ny);
    Model model = FilledModel(2, nx, ny, {1.0, 0.1, 2.0, 0.5});
    model.XMin = -4.5;
    model.YMin = 0;
    model.GridSpacing = 2;
    model.IterationNo = 1;
    for (int ix = 0; ix < nx; ++ix)
      for (int iy = 0; iy < ny; ++iy) model.Velocity.At(1, ix, iy) = 2.0 + 0.5 * (ix + iy);
    // On the southern edge, clear of the pixels looked at below.
    model.Sources = {{-3.5, 0.0}};
    model.Receivers = {{-3.5, 0.0}};
    ModelMapPage page;
    page.resize(600, 500);
    page.show();
    page.ShowModel(model);
    QVERIFY(page.SelectQuantity(QStringLiteral("v1")));
    auto* plot = page.findChild<QCustomPlot*>(QStringLiteral("mapPlot"));
    auto* map = page.findChild<QCPColorMap*>(QStringLiteral("modelColourMap"));
    plot->replot();
    const QImage image = plot->toPixmap(plot->width(), plot->height()).toImage();
    const double h = model.GridSpacing;
    for (int ix = 0; ix < nx; ++ix) {
      for (int iy = 0; iy < ny; ++iy) {
        const QRgb expected = map->gradient().color(model.Velocity.At(1, ix, iy), map->dataRange());
        // The centre and points near the corners of the cell's square.
        for (const auto& [fx, fy] :
             {std::pair{0.5, 0.5}, std::pair{0.1, 0.1}, std::pair{0.9, 0.9}, std::pair{0.1, 0.9}}) {
          const int px = qRound(plot->xAxis->coordToPixel(model.XMin + (ix + fx) * h));
          const int py = qRound(plot->yAxis->coordToPixel(model.YMin + (iy + fy) * h));
          QVERIFY2(image.pixel(px, py) == expected,
                   qPrintable(QStringLiteral("cell (%1, %2) at %3, %4: %5 instead of %6")
                                  .arg(ix)
                                  .arg(iy)
                                  .arg(fx)
                                  .arg(fy)
                                  .arg(image.pixel(px, py), 0, 16)
                                  .arg(expected, 0, 16)));
        }
      }
    }
    // Outside the grid nothing is drawn in a value's colour.
    const int px = qRound(plot->xAxis->coordToPixel(model.XMin + (nx + 0.3) * h));
    const int py = qRound(plot->yAxis->coordToPixel(model.YMin + 0.5 * h));
    if (px < image.width())
      QVERIFY(image.pixel(px, py) !=
              map->gradient().color(model.Velocity.At(1, nx - 1, 0), map->dataRange()));
    QVERIFY(page.SelectQuantity(QStringLiteral("d0")));
    QVERIFY(!page.grab().isNull());
  }

  // A grid that starts at the first shot, with geophones on whole metres
  // between its nodes: each thickness marker stands where the node export
  // puts that value, and the readout names every station whose value the
  // node holds (a shot and a geophone sharing a cell share its node).
  void thicknessMarkersOverlayTheExports() {
    Model model = FilledModel(2, 20, 1, {1.0, 0.1, -1.0, 0.5});
    model.XMin = -4.5;
    model.GridXMin = -4.5;
    model.GridSpacing = 1;
    model.IterationNo = 1;
    model.Sources = {{-4.5, 0.0}, {11.5, 0.0}};    // nodes -4.5 and 11.5
    model.Receivers = {{10.0, 0.0}, {12.0, 0.0}};  // nodes 9.5 and 11.5, with the shot
    model.Depth.At(0, 0, 0) = 4.0;
    model.Depth.At(0, 14, 0) = 5.25851;
    model.Depth.At(0, 16, 0) = 6.5;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string base = dir.filePath(QStringLiteral("line")).toStdString();
    const std::vector<std::string> written =
        stratovel::ExportModel(model, stratovel::ExportFormat::XyzTable, base, {"d0"});
    QCOMPARE(written.size(), std::size_t{1});
    // The export's points with a value: (x, y) -> d0.
    std::map<std::pair<double, double>, double> exported;
    QFile file(QString::fromStdString(written[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines[0], QStringLiteral("x y d0"));
    for (int i = 1; i < lines.size(); ++i) {
      const QStringList f = lines[i].split(' ');
      if (f[2].toDouble() < 1e30) exported[{f[0].toDouble(), f[1].toDouble()}] = f[2].toDouble();
    }
    QCOMPARE(exported.size(), std::size_t{3});

    ModelMapPage page;
    page.resize(900, 400);
    page.show();
    page.ShowModel(model);
    QVERIFY(page.SelectQuantity(QStringLiteral("d0")));
    for (const char* name : {"sourceValues", "receiverValues"}) {
      for (const stratovel::ValuePoint& point :
           page.findChild<ColouredScatter*>(QString::fromLatin1(name))->Points()) {
        const auto at = exported.find({point.X, point.Y});
        QVERIFY2(at != exported.end(),
                 qPrintable(QStringLiteral("%1 at %2, %3").arg(name).arg(point.X).arg(point.Y)));
        QCOMPARE(point.Value, at->second);
      }
    }

    auto* plot = page.findChild<QCustomPlot*>(QStringLiteral("mapPlot"));
    auto pixel = [&](double x) {
      return QPointF(plot->xAxis->coordToPixel(x), plot->yAxis->coordToPixel(0.0));
    };
    QCOMPARE(page.ReadoutAt(pixel(9.5)),
             QStringLiteral("receiver 1 at (10, 0) | node (9.5, 0) | d0 = 5.25851 m"));
    QCOMPARE(page.ReadoutAt(pixel(11.5)),
             QStringLiteral("shot 2 at (11.5, 0), receiver 2 at (12, 0) | node (11.5, 0) | "
                            "d0 = 6.5 m (one value for the node)"));
  }

  // An empty model (no run yet) draws too.
  void degenerateGrids() {
    ModelMapPage page;
    page.resize(500, 400);
    page.show();
    page.ShowModel(Model{});
    QCOMPARE(page.CurrentQuantityName(), QString());
    QVERIFY(!page.grab().isNull());
    FitPage fit;
    fit.show();
    fit.ShowModel(Model{});
    QCOMPARE(fit.CurrentSource(), -1);
    QVERIFY(!fit.grab().isNull());
  }

  void pagesBesideKnownVelocities() {
    QCOMPARE(pages_->tabText(0), QStringLiteral("Known Velocities"));
    QCOMPARE(pages_->tabText(pages_->indexOf(modelPage_)), QStringLiteral("Model"));
    QCOMPARE(pages_->tabText(pages_->indexOf(fitPage_)), QStringLiteral("Fit"));
  }

  void mapMatchesTable_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("grid");
    QTest::newRow("v0") << "v0" << true;
    QTest::newRow("v1") << "v1" << true;
    QTest::newRow("std_v1") << "std_v1" << true;
    QTest::newRow("d0") << "d0" << false;
    QTest::newRow("std_d0") << "std_d0" << false;
  }

  // With unconstrained values shown, every cell or marker holds its table
  // row's value and is blank exactly where the table has -1; the colour
  // scale lies within the table's values of the quantity (rows with -1 left
  // out).
  void mapMatchesTable() {
    QFETCH(QString, quantity);
    QFETCH(bool, grid);
    pages_->setCurrentWidget(modelPage_);
    auto* showUnconstrained =
        modelPage_->findChild<QCheckBox*>(QStringLiteral("cbShowUnconstrained"));
    QVERIFY(showUnconstrained);
    showUnconstrained->setChecked(true);
    const auto hideAgain = qScopeGuard([&] { showUnconstrained->setChecked(false); });
    QVERIFY(modelPage_->SelectQuantity(quantity));
    QCOMPARE(modelPage_->CurrentQuantityName(), quantity);

    const std::vector<double>& values = table_.columns.at(quantity);
    const std::vector<double>& present = table_.columns.at(ValueColumn(quantity));
    double lower = INFINITY, upper = -INFINITY;
    for (std::size_t i = 0; i < table_.rows; ++i) {
      if (present[i] == -1.0) continue;
      lower = std::min(lower, values[i]);
      upper = std::max(upper, values[i]);
    }
    QVERIFY(lower < upper);
    const QCPRange range =
        modelPage_->findChild<QCPColorScale*>(QStringLiteral("modelColourScale"))->dataRange();
    QVERIFY2(range.lower >= lower - kTableTolerance * std::max(1.0, std::abs(lower)),
             qPrintable(QString::number(range.lower)));
    QVERIFY2(range.upper <= upper + kTableTolerance * std::max(1.0, std::abs(upper)),
             qPrintable(QString::number(range.upper)));
    QVERIFY(range.lower < range.upper);

    const Model& model = window_->CurrentModel();
    const double h = model.GridSpacing;
    if (grid) {
      auto* map = modelPage_->findChild<QCPColorMap*>(QStringLiteral("modelColourMap"));
      QVERIFY(map->visible());
      QCOMPARE(map->data()->keySize(), model.GridNX);
      QCOMPARE(map->data()->valueSize(), model.GridNY);
      for (int ix = 0; ix < model.GridNX; ++ix) {
        for (int iy = 0; iy < model.GridNY; ++iy) {
          const int row = table_.RowAt(model.XMin + ix * h, model.YMin + iy * h);
          QVERIFY(row >= 0);
          const double cell = map->data()->cell(ix, iy);
          if (present[static_cast<std::size_t>(row)] == -1.0)
            QVERIFY(std::isnan(cell));
          else
            QVERIFY(Near(cell, values[static_cast<std::size_t>(row)], kTableTolerance));
        }
      }
    } else {
      // Thicknesses: one marker per source and receiver, with the value of
      // the table row of the node whose cell holds the point.
      for (const char* name : {"sourceValues", "receiverValues"}) {
        auto* markers = modelPage_->findChild<ColouredScatter*>(QString::fromLatin1(name));
        QVERIFY(markers->visible());
        const bool sources = QByteArray(name) == "sourceValues";
        QCOMPARE(markers->Points().size(), sources ? model.Sources.size() : model.Receivers.size());
        for (const stratovel::ValuePoint& point : markers->Points()) {
          const double nodeX = model.XMin + std::floor((point.X - model.XMin) / h) * h;
          const double nodeY = model.YMin + std::floor((point.Y - model.YMin) / h) * h;
          const int row = table_.RowAt(nodeX, nodeY);
          QVERIFY(row >= 0);
          if (present[static_cast<std::size_t>(row)] == -1.0)
            QVERIFY(std::isnan(point.Value));
          else
            QVERIFY(Near(point.Value, values[static_cast<std::size_t>(row)], kTableTolerance));
        }
      }
    }
  }

  // The readout names the quantity and the value of the cell under a pixel.
  void readoutShowsCellValue() {
    pages_->setCurrentWidget(modelPage_);
    QVERIFY(modelPage_->SelectQuantity(QStringLiteral("v1")));
    auto* plot = modelPage_->findChild<QCustomPlot*>(QStringLiteral("mapPlot"));
    const Model& model = window_->CurrentModel();
    const int ix = 5, iy = 1;
    const double h = model.GridSpacing;
    const QPointF pixel(plot->xAxis->coordToPixel(model.XMin + (ix + 0.5) * h),
                        plot->yAxis->coordToPixel(model.YMin + (iy + 0.5) * h));
    const QString text = modelPage_->ReadoutAt(pixel);
    const QString value = QString::number(model.Velocity.At(1, ix, iy), 'g', 6);
    QVERIFY2(text.contains(QStringLiteral("v1 = ") + value + QStringLiteral(" km/s")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("node (5, 1)")), qPrintable(text));
  }

  // Equal scales after resizes, also after the user has zoomed in.
  void mapIsEqualAspect() {
    pages_->setCurrentWidget(modelPage_);
    auto* plot = modelPage_->findChild<QCustomPlot*>(QStringLiteral("mapPlot"));
    for (const QSize size : {QSize(900, 650), QSize(700, 800), QSize(950, 600)}) {
      if (size.width() == 950) {
        const QPointF centre = plot->axisRect()->rect().center();
        QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const double before = plot->xAxis->range().size();
        QApplication::sendEvent(plot, &wheel);
        QVERIFY(plot->xAxis->range().size() < before);
      }
      window_->resize(size);
      QApplication::processEvents();
      const double xPerPixel = plot->xAxis->range().size() / plot->axisRect()->width();
      const double yPerPixel = plot->yAxis->range().size() / plot->axisRect()->height();
      QVERIFY2(Near(xPerPixel, yPerPixel, 1e-6),
               qPrintable(QStringLiteral("%1 %2").arg(xPerPixel).arg(yPerPixel)));
    }
    window_->resize(1000, 700);
  }

  void saveMap_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("png") << "map.png" << QByteArray("\x89PNG");
    QTest::newRow("svg") << "map.SVG" << QByteArray("<?xml");
    QTest::newRow("pdf") << "map.pdf" << QByteArray("%PDF");
  }

  void saveMap() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, start);
    const QString path = dir_.filePath(fileName);
    modelPage_->SaveMap(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith(start));
    if (fileName.endsWith(QStringLiteral(".png"))) {
      // As large as the map on screen, or a chosen width with the same
      // proportions (the drawing scaled, so its scales stay equal).
      const QSize shown = modelPage_->MapSize();
      QCOMPARE(QImage(path).size(), shown);
      const QString wide = dir_.filePath(QStringLiteral("wide.png"));
      modelPage_->SaveMap(wide, 2 * shown.width());
      QCOMPARE(QImage(wide).size(), 2 * shown);
    }
    if (fileName.endsWith(QStringLiteral(".SVG"))) QVERIFY(content.contains("<svg"));
  }

  void saveMapErrors() {
    QVERIFY_THROWS_EXCEPTION(stratovel::InputOutputError,
                             modelPage_->SaveMap(dir_.filePath(QStringLiteral("map.bmp"))));
    QVERIFY_THROWS_EXCEPTION(
        stratovel::InputOutputError,
        modelPage_->SaveMap(dir_.filePath(QStringLiteral("no/such/dir/map.png"))));
  }

  // A saved map carries its own title (quantity, unit, survey, iteration)
  // and the colour bar its label; the map on screen keeps its layout.
  void savedMapHasTitle_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("heading");
    QTest::newRow("velocity") << "v1"
                              << "v1 [km/s]";
    QTest::newRow("thickness") << "d0"
                               << "d0 [m]";
  }

  void savedMapHasTitle() {
    QFETCH(QString, quantity);
    QFETCH(QString, heading);
    pages_->setCurrentWidget(modelPage_);
    QVERIFY(modelPage_->SelectQuantity(quantity));
    const QString title =
        heading +
        QStringLiteral(" of line1.csv, iteration %1").arg(window_->CurrentModel().IterationNo);
    QCOMPARE(modelPage_->MapTitle(), title);
    QCOMPARE(
        modelPage_->findChild<QCPColorScale*>(QStringLiteral("modelColourScale"))->axis()->label(),
        heading);

    auto* plot = modelPage_->findChild<QCustomPlot*>(QStringLiteral("mapPlot"));
    const int rows = plot->plotLayout()->rowCount();
    const QRect shown = plot->axisRect()->rect();
    const QString path = dir_.filePath(quantity + QStringLiteral("_titled.svg"));
    modelPage_->SaveMap(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    // Once as the document's name, once drawn above the map.
    QVERIFY2(svg.count(title.toHtmlEscaped()) >= 2, qPrintable(svg.left(400)));
    QCOMPARE(plot->plotLayout()->rowCount(), rows);
    QCOMPARE(plot->axisRect()->rect(), shown);
  }

  void fitShowsPredictedTimes_data() {
    QTest::addColumn<int>("source");
    QTest::newRow("left shot, y = 0") << 0;
    QTest::newRow("right shot, y = 0") << 1;
    QTest::newRow("right shot, y = 2") << 3;
  }

  // The predicted times drawn for a source are Fit[i].Predicted and equal a
  // recomputation of the last system's row times the last solution by the
  // delay-time formula: the rows of the last iteration were built with the
  // velocities of the iteration before, and along the fixture's lines (at
  // grid spacing 1, on a cell row) the ray crosses whole cells, one unit each:
  //   t = c(source cell)·h_s + c(receiver cell)·h_r + sum of the slownesses
  //       of the cells between the two x positions.
  void fitShowsPredictedTimes() {
    QFETCH(int, source);
    pages_->setCurrentWidget(fitPage_);
    QVERIFY(fitPage_->SelectSource(source));
    const Model& model = window_->CurrentModel();
    const Model& before = window_->models[window_->models.size() - 2];
    QCOMPARE(model.GridSpacing, 1.0);

    const int sources = static_cast<int>(model.Sources.size());
    const int receivers = static_cast<int>(model.Receivers.size());
    const int slownessStart = sources + receivers;
    std::vector<std::pair<double, double>> fromFit, recomputed, observed;
    for (const stratovel::ArrivalFit& fit : model.Fit) {
      if (fit.Source != source) continue;
      observed.emplace_back(fit.Distance, fit.Observed);
      if (fit.Layer != 2) {
        QVERIFY(!fit.Modelled);
        continue;
      }
      QVERIFY(fit.Modelled);
      fromFit.emplace_back(fit.Distance, fit.Predicted);
      const stratovel::TCoord& s = model.Sources[static_cast<std::size_t>(source)];
      const stratovel::TCoord& r = model.Receivers[static_cast<std::size_t>(fit.Receiver)];
      const int sx = static_cast<int>(s.X), rx = static_cast<int>(r.X), row = static_cast<int>(s.Y);
      double t = DelayCoefficient(before.Velocity.At(0, sx, row), before.Velocity.At(1, sx, row)) *
                     model.Solution[static_cast<std::size_t>(source)] +
                 DelayCoefficient(before.Velocity.At(0, rx, row), before.Velocity.At(1, rx, row)) *
                     model.Solution[static_cast<std::size_t>(sources + fit.Receiver)];
      for (int ix = std::min(sx, rx); ix < std::max(sx, rx); ++ix)
        t += model.Solution[static_cast<std::size_t>(slownessStart + model.GridNX * row + ix)];
      recomputed.emplace_back(fit.Distance, t);
    }
    std::sort(fromFit.begin(), fromFit.end());
    std::sort(recomputed.begin(), recomputed.end());
    std::sort(observed.begin(), observed.end());
    QCOMPARE(observed.size(), std::size_t{14});  // geophones at x = 2 ... 28
    QCOMPARE(fromFit.size(), std::size_t{7});    // beyond the crossover at 14.1 m

    auto* plot = fitPage_->findChild<QCustomPlot*>(QStringLiteral("fitPlot"));
    std::vector<std::pair<double, double>> drawnPredicted, drawnObserved;
    for (int g = 0; g < plot->graphCount(); ++g) {
      // The direct waves' forward-modelled times are checked on their own.
      if (plot->graph(g)->objectName() == QStringLiteral("predictedDirect")) continue;
      const auto points = GraphPoints(plot->graph(g));
      auto& into = plot->graph(g)->name().startsWith(QStringLiteral("predicted")) ? drawnPredicted
                                                                                  : drawnObserved;
      into.insert(into.end(), points.begin(), points.end());
    }
    QVERIFY(plot->graph(0)->name().contains(QStringLiteral("layer 1")));
    std::sort(drawnObserved.begin(), drawnObserved.end());
    std::sort(drawnPredicted.begin(), drawnPredicted.end());
    QCOMPARE(drawnObserved, observed);
    QCOMPARE(drawnPredicted, fromFit);
    for (std::size_t i = 0; i < fromFit.size(); ++i) {
      QCOMPARE(recomputed[i].first, fromFit[i].first);
      QVERIFY2(std::abs(recomputed[i].second - fromFit[i].second) <= kSumTolerance,
               qPrintable(QStringLiteral("%1 vs %2")
                              .arg(recomputed[i].second, 0, 'g', 17)
                              .arg(fromFit[i].second, 0, 'g', 17)));
    }

    // The source's RMS over those arrivals, by hand.
    double sum = 0.0;
    for (const auto& [distance, predicted] : fromFit) {
      const auto at = std::find_if(observed.begin(), observed.end(),
                                   [&](const auto& o) { return o.first == distance; });
      sum += (at->second - predicted) * (at->second - predicted);
    }
    const double rms = std::sqrt(sum / fromFit.size());
    const QString label = fitPage_->findChild<QLabel*>(QStringLiteral("lbSourceRms"))->text();
    QVERIFY2(label.contains(QString::number(rms, 'g', 6) + QStringLiteral(" ms (7 arrivals)")),
             qPrintable(label));
  }

  // Predicted times stand apart from the observed ones by colour and mark,
  // and the direct waves have predictions too: the tabulated model's
  // forward times.
  void fitPredictionsStandApartFromObservations() {
    pages_->setCurrentWidget(fitPage_);
    const int source = 0;
    QVERIFY(fitPage_->SelectSource(source));
    std::vector<std::pair<double, double>> direct;
    for (const stratovel::ArrivalFit& fit : window_->CurrentModel().Fit)
      if (fit.Source == source && !fit.Modelled && fit.ForwardModelled)
        direct.emplace_back(fit.Distance, fit.Forward);
    QVERIFY(!direct.empty());
    std::sort(direct.begin(), direct.end());

    auto* plot = fitPage_->findChild<QCustomPlot*>(QStringLiteral("fitPlot"));
    std::vector<QCPGraph*> observed, predicted, predictedDirect;
    for (int g = 0; g < plot->graphCount(); ++g) {
      QCPGraph* graph = plot->graph(g);
      if (graph->objectName() == QStringLiteral("predicted"))
        predicted.push_back(graph);
      else if (graph->objectName() == QStringLiteral("predictedDirect"))
        predictedDirect.push_back(graph);
      else if (graph->name().startsWith(QStringLiteral("observed")))
        observed.push_back(graph);
    }
    QCOMPARE(observed.size(), std::size_t{2});
    QCOMPARE(predicted.size(), std::size_t{1});
    QCOMPARE(predictedDirect.size(), std::size_t{1});
    auto drawn = GraphPoints(predictedDirect[0]);
    std::sort(drawn.begin(), drawn.end());
    QCOMPARE(drawn, direct);
    for (QCPGraph* p : {predicted[0], predictedDirect[0]}) {
      for (QCPGraph* o : observed) {
        QVERIFY(p->scatterStyle().pen().color() != o->scatterStyle().pen().color());
        QVERIFY(p->scatterStyle().shape() != o->scatterStyle().shape());
      }
    }
    QVERIFY(predicted[0]->scatterStyle().shape() != predictedDirect[0]->scatterStyle().shape());
  }

  // One RMS point per iteration, drawn after every iteration, equal to the
  // numbers of the "Iteration N, RMS: X" status texts.
  void rmsHistoryMatchesStatusTexts() {
    std::vector<double> reported;
    const QRegularExpression line(QStringLiteral("^Iteration (\\d+), RMS: (\\S+)$"));
    for (const QString& text : window_->statusTexts) {
      const auto match = line.match(text);
      if (!match.hasMatch()) continue;
      QCOMPARE(match.captured(1).toInt(), static_cast<int>(reported.size()) + 1);
      reported.push_back(match.captured(2).toDouble());
    }
    QCOMPARE(reported.size(), std::size_t{6});
    QCOMPARE(window_->rmsPointsShown, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    pages_->setCurrentWidget(fitPage_);
    auto* plot = fitPage_->findChild<QCustomPlot*>(QStringLiteral("rmsPlot"));
    const auto points = GraphPoints(plot->graph(0));
    QCOMPARE(points.size(), reported.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      QCOMPARE(points[i].first, static_cast<double>(i + 1));
      QVERIFY2(Near(points[i].second, reported[i], 1e-13),
               qPrintable(QString::number(points[i].second, 'g', 17)));
    }
  }

  void residualMapIsCentredOnZero_data() {
    QTest::addColumn<int>("chosenSourceOnly");
    QTest::addColumn<int>("source");
    QTest::newRow("all sources") << 0 << 1;
    QTest::newRow("source 1 only") << 1 << 0;
    QTest::newRow("source 4 only") << 1 << 3;
  }

  // Mean residual per receiver (over all sources or the chosen one), on a
  // range symmetric about zero whose ends are the largest mean in magnitude;
  // receivers without a modelled arrival have no value.
  void residualMapIsCentredOnZero() {
    QFETCH(int, chosenSourceOnly);
    QFETCH(int, source);
    pages_->setCurrentWidget(fitPage_);
    QVERIFY(fitPage_->SelectSource(source));
    fitPage_->findChild<QComboBox*>(QStringLiteral("cbResiduals"))
        ->setCurrentIndex(chosenSourceOnly);
    const Model& model = window_->CurrentModel();
    std::vector<double> sum(model.Receivers.size(), 0.0);
    std::vector<int> count(model.Receivers.size(), 0);
    for (const stratovel::ArrivalFit& fit : model.Fit) {
      if (!fit.Modelled || (chosenSourceOnly && fit.Source != source)) continue;
      sum[static_cast<std::size_t>(fit.Receiver)] += fit.Observed - fit.Predicted;
      ++count[static_cast<std::size_t>(fit.Receiver)];
    }
    auto* markers = fitPage_->findChild<ColouredScatter*>(QStringLiteral("receiverResiduals"));
    QCOMPARE(markers->Points().size(), model.Receivers.size());
    double largest = 0.0;
    int withoutValue = 0;
    for (std::size_t r = 0; r < sum.size(); ++r) {
      const double value = markers->Points()[r].Value;
      if (count[r] == 0) {
        QVERIFY(std::isnan(value));
        ++withoutValue;
        continue;
      }
      QVERIFY(Near(value, sum[r] / count[r], 1e-12));
      largest = std::max(largest, std::abs(sum[r] / count[r]));
    }
    // One shot: its direct-wave receivers and the other line have no value.
    QCOMPARE(withoutValue, chosenSourceOnly ? 21 : 0);
    const QCPRange range =
        fitPage_->findChild<QCPColorScale*>(QStringLiteral("residualColourScale"))->dataRange();
    QCOMPARE(range.lower, -largest);
    QCOMPARE(range.upper, largest);
    fitPage_->findChild<QComboBox*>(QStringLiteral("cbResiduals"))->setCurrentIndex(0);
  }

 private:
  QTemporaryDir dir_;
  FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<RecordingWindow> window_;
  QTabWidget* pages_ = nullptr;
  ModelMapPage* modelPage_ = nullptr;
  FitPage* fitPage_ = nullptr;
  Table table_;
};

QTEST_MAIN(ResultPagesTest)
#include "result_pages_test.moc"
