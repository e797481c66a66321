/*
 * Shows how well a survey model fits the picked arrival times, in three plots: times against
 * offset for the chosen shot, misfit per iteration, and mean residual per receiver on a plan.
 * ShowModel keeps the model, refills the shot list and then draws, in that order, because the
 * drawing reads the chosen shot from the list. While the page is hidden a change only sets dirty_,
 * and showEvent makes up for it with one Redraw. Changing the shot or the residual choice redraws
 * just the plots that depend on it. The constructor creates the misfit graphs in a fixed order,
 * and DrawHistory finds them again by index.
 */
#include "ui/fit_page.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "survey/vocabulary.h"
#include "ui/colour_maps.h"
#include "ui/coloured_scatter.h"
#include "ui/equal_aspect_plot.h"
#include "ui/fit_statistics.h"
#include "ui/page_parts.h"

namespace stratovel {
namespace {

// A zero count gets words instead of a number, since "0 ms" would read as a perfect fit.
QString RmsText(const QString& what, const RmsFigure& rms) {
  if (rms.Count == 0) return what + QStringLiteral(": no modelled arrival");
  return QStringLiteral("%1: %2 ms (%3 arrivals)").arg(what, ShortNumber(rms.Rms)).arg(rms.Count);
}

// The names of the figures, the same wherever they appear on the page.
const QString kSolved = QStringLiteral("solved system, refracted picks");
const QString kTabulated = QStringLiteral("tabulated model, all picks");
const QString kPrinted = QStringLiteral("printed RMS, all equations");

// Predicted times in one colour of their own, apart from the layer colours
// of the observed picks, so that the two never read as one series.
const QColor kPredictedColour(0x33, 0x33, 0x33);

}  // namespace

// Builds the widgets once; the draw methods later only fill them. The graphs of rmsPlot_ must be
// added in this order: 0 the printed RMS, 1 to 3 the shares, 4 and 5 the other two misfits.
// DrawHistory addresses them by these numbers, so a graph inserted in between shifts the data of
// those after it.
FitPage::FitPage(QWidget* parent) : QWidget(parent) {
  lstSources = new QListWidget(this);
  lstSources->setObjectName(QStringLiteral("lstSources"));
  lbSourceRms = WrappedLabel(QString(), this);
  lbSourceRms->setObjectName(QStringLiteral("lbSourceRms"));
  lbSurveyRms = WrappedLabel(QString(), this);
  lbSurveyRms->setObjectName(QStringLiteral("lbSurveyRms"));
  QLabel* note = WrappedLabel(
      QStringLiteral("RMS of observed − modelled time, in the file's time unit (ms). "
                     "Solved system: the iteration's equations (× in the plot) over the "
                     "refracted picks. Tabulated model: the times forward-modelled from the "
                     "result table's values (one thickness per node, the cells' velocities), "
                     "direct waves included: the misfit of the model you export. Printed RMS: "
                     "\"Iteration N, RMS\", over every equation, direct-wave rows counted as 0."),
      this);

  rmsPlot_ = new QCustomPlot(this);
  rmsPlot_->setObjectName(QStringLiteral("rmsPlot"));
  rmsPlot_->setMinimumHeight(110);
  rmsPlot_->xAxis->setLabel(QStringLiteral("iteration"));
  rmsPlot_->yAxis->setLabel(QStringLiteral("RMS [ms]"));
  auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
  ticker->setTickStep(1.0);
  // With ssMultiples a long run may widen the tick step to 2, 3 or more iterations, but ticks stay
  // on whole numbers.
  ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
  rmsPlot_->xAxis->setTicker(ticker);
  QCPGraph* history = rmsPlot_->addGraph();
  history->setName(kPrinted);
  history->setObjectName(QStringLiteral("rmsHistory"));
  history->setPen(QPen(QColor(0x0072b2), 1.5));
  history->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(0x0072b2), QColor(0x0072b2), 6));
  // What each iteration constrained, as shares of the unknowns: a share that
  // falls while the RMS stays flat means results taken from the prior.
  rmsPlot_->yAxis2->setVisible(true);
  rmsPlot_->yAxis2->setLabel(QStringLiteral("constrained [%]"));
  // The 5 above 100 leave room for the marker of a full share. DrawHistory rescales only the RMS
  // axis, so this range stays fixed.
  rmsPlot_->yAxis2->setRange(0.0, 105.0);
  const struct {
    const char* name;
    QColor colour;
    QCPScatterStyle::ScatterShape shape;
  } kShares[] = {{"constrainedThicknesses", QColor(0xd55e00), QCPScatterStyle::ssSquare},
                 {"notNegativeThicknesses", QColor(0xcc79a7), QCPScatterStyle::ssDiamond},
                 {"constrainedCells", QColor(0x009e73), QCPScatterStyle::ssTriangle}};
  for (const auto& share : kShares) {
    // The shares use the same iteration axis as the RMS but take their values from the right-hand
    // percent axis.
    QCPGraph* graph = rmsPlot_->addGraph(rmsPlot_->xAxis, rmsPlot_->yAxis2);
    graph->setObjectName(QString::fromLatin1(share.name));
    graph->setPen(QPen(share.colour, 1.0, Qt::DashLine));
    graph->setScatterStyle(QCPScatterStyle(share.shape, share.colour, share.colour, 5));
  }
  // The captions go by index and must follow the order of kShares.
  rmsPlot_->graph(1)->setName(QStringLiteral("thicknesses constrained"));
  rmsPlot_->graph(2)->setName(QStringLiteral("thicknesses not negative"));
  rmsPlot_->graph(3)->setName(QStringLiteral("cells crossed"));
  // The other two misfits per iteration, on the RMS axis.
  const struct {
    const char* name;
    // A reference suffices, as the captions are constants of this file that outlive the
    // constructor.
    const QString& caption;
    QColor colour;
    QCPScatterStyle::ScatterShape shape;
  } kMisfits[] = {{"refractedHistory", kSolved, QColor(0x56b4e9), QCPScatterStyle::ssCircle},
                  {"tabulatedHistory", kTabulated, QColor(Qt::black), QCPScatterStyle::ssCross}};
  // These become graphs 4 and 5, without explicit axes and so on the default left axis in ms.
  for (const auto& misfit : kMisfits) {
    QCPGraph* graph = rmsPlot_->addGraph();
    graph->setObjectName(QString::fromLatin1(misfit.name));
    graph->setName(misfit.caption);
    graph->setPen(QPen(misfit.colour, 1.5));
    graph->setScatterStyle(QCPScatterStyle(misfit.shape, misfit.colour, misfit.colour, 6));
  }
  rmsPlot_->legend->setFont(QFont(font().family(), 7));
  LegendBelow(rmsPlot_);
  rmsPlot_->legend->setWrap(2);
  // Filling columns first with a wrap of 2 puts two entries in a row. The true rearranges the
  // entries already there, so the wrap has to be set before this call.
  rmsPlot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
  rmsPlot_->setMinimumHeight(230);

  fitPlot_ = new QCustomPlot(this);
  fitPlot_->setObjectName(QStringLiteral("fitPlot"));
  fitPlot_->setMinimumSize(160, 120);
  fitPlot_->xAxis->setLabel(QStringLiteral("offset [m]"));
  fitPlot_->yAxis->setLabel(QStringLiteral("arrival time [ms]"));
  fitPlot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  // Moves the axis rect down to row 1. The title needs cell (0, 0), which the axis rect occupies
  // until then.
  fitPlot_->plotLayout()->insertRow(0);
  fitTitle_ = new QCPTextElement(fitPlot_, QString());
  fitTitle_->setObjectName(QStringLiteral("fitTitle"));
  fitPlot_->plotLayout()->addElement(0, 0, fitTitle_);
  LegendBelow(fitPlot_);
  // Observed and predicted of a layer side by side, one layer a row.
  fitPlot_->legend->setWrap(2);
  fitPlot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);

  residualPlot_ = new EqualAspectPlot(this);
  residualPlot_->setObjectName(QStringLiteral("residualPlot"));
  residualPlot_->setMinimumSize(160, 120);
  residualPlot_->xAxis->setLabel(QStringLiteral("x [m]"));
  residualPlot_->yAxis->setLabel(QStringLiteral("y [m]"));
  residualScale_ = new QCPColorScale(residualPlot_);
  residualScale_->setObjectName(QStringLiteral("residualColourScale"));
  residualScale_->setType(QCPAxis::atRight);
  residualScale_->setGradient(ResidualGradient());
  residualScale_->setBarWidth(14);
  residualScale_->axis()->setLabel(QStringLiteral("mean observed − predicted [ms]"));
  residualPlot_->plotLayout()->addElement(0, 1, residualScale_);
  // The shared margin group gives the colour bar the same top and bottom margins as the plot, so
  // both line up whatever their labels need.
  auto* margins = new QCPMarginGroup(residualPlot_);
  residualPlot_->axisRect()->setMarginGroup(QCP::msTop | QCP::msBottom, margins);
  residualScale_->setMarginGroup(QCP::msTop | QCP::msBottom, margins);
  residuals_ = new ColouredScatter(residualPlot_->xAxis, residualPlot_->yAxis);
  residuals_->setObjectName(QStringLiteral("receiverResiduals"));
  residuals_->setName(QStringLiteral("receivers"));
  residuals_->SetGradient(ResidualGradient());
  residuals_->SetMarker(QCPScatterStyle::ssCircle, 9);
  residualSources_ = AddPoints(
      residualPlot_, QString::fromLatin1(kShotsWord),
      QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(Qt::black, 1.0), QBrush(Qt::white), 9));
  // The chosen shot is drawn twice, here and among all shots. Being added later and larger (13
  // against 9), the black triangle covers the white one.
  chosenSource_ = AddPoints(
      residualPlot_, QStringLiteral("chosen shot"),
      QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(Qt::black, 1.5), QBrush(Qt::black), 13));
  LegendBelow(residualPlot_);

  auto* left = new QWidget(this);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(2, 2, 2, 2);
  leftColumn->addWidget(new QLabel(QStringLiteral("Shot (x, y) [m]:"), left));
  leftColumn->addWidget(lstSources, 1);
  leftColumn->addWidget(lbSourceRms);
  leftColumn->addWidget(lbSurveyRms);
  leftColumn->addWidget(note);
  leftColumn->addWidget(WrappedLabel(
      QStringLiteral("Misfit after each iteration (the printed RMS as in the status bar):"), left));
  leftColumn->addWidget(rmsPlot_, 3);

  auto* residualBox = new QWidget(this);
  auto* residualColumn = new QVBoxLayout(residualBox);
  residualColumn->setContentsMargins(0, 0, 0, 0);
  cbResiduals = new QComboBox(residualBox);
  cbResiduals->setObjectName(QStringLiteral("cbResiduals"));
  // DrawResiduals tests for index 1, the chosen shot, so the order of these two items matters.
  cbResiduals->addItems({QStringLiteral("all shots"), QStringLiteral("the chosen shot")});
  // The choice keeps its whole text, however narrow the column.
  cbResiduals->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbResiduals->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* residualTitle = new QHBoxLayout;
  residualTitle->addWidget(new QLabel(
      QStringLiteral("Mean residual at each receiver over the modelled arrivals of"), residualBox));
  residualTitle->addWidget(cbResiduals);
  residualTitle->addStretch(1);
  residualColumn->addLayout(residualTitle);
  residualColumn->addWidget(WrappedLabel(
      QStringLiteral("Red: observed later than predicted; grey cross: no modelled arrival."),
      residualBox));
  residualColumn->addWidget(residualPlot_, 1);

  auto* right = new QSplitter(Qt::Vertical, this);
  right->addWidget(fitPlot_);
  right->addWidget(residualBox);
  auto* columns = new QSplitter(Qt::Horizontal, this);
  columns->setObjectName(QStringLiteral("fitSplitter"));
  columns->addWidget(left);
  columns->addWidget(right);
  // Extra width goes to the plots on the right; the list column keeps its own.
  columns->setStretchFactor(0, 0);
  columns->setStretchFactor(1, 1);
  columns->setMinimumSize(560, 420);
  FillWithScrolling(this, columns);

  // Connected only after the items were added: adding them moves the index from -1 to 0, which
  // would already run this handler.
  connect(cbResiduals, &QComboBox::currentIndexChanged, this, [this] {
    if (isVisible())
      DrawResiduals();
    else
      dirty_ = true;
  });
  // The residual plot follows the shot even when it averages over all shots, because the marker of
  // the chosen one moves. The iteration plot does not depend on the shot and is left alone.
  connect(lstSources, &QListWidget::currentRowChanged, this, [this] {
    if (isVisible()) {
      DrawSource();
      DrawResiduals();
    } else {
      dirty_ = true;
    }
  });
}

// Replaces the model shown. Without a result haveModel_ is false, and the list and all three plots
// come out empty.
void FitPage::ShowModel(const Model& model) {
  model_ = model;
  haveModel_ = model_.HasResult();
  FillSourceList();
  if (isVisible())
    Redraw();
  else
    dirty_ = true;
}

// Makes row i of the list stand for model_.Sources[i], with the label counting from 1. If the
// texts are unchanged, the list and the user's choice are not touched. Otherwise the chosen row is
// kept where it still exists: row 3 of five shots falls back to row 0 when the new model has
// three.
void FitPage::FillSourceList() {
  QStringList names;
  if (haveModel_) {
    for (std::size_t s = 0; s < model_.Sources.size(); ++s)
      names << QStringLiteral("%1: (%2, %3)")
                   .arg(s + 1)
                   .arg(ShortNumber(model_.Sources[s].X), ShortNumber(model_.Sources[s].Y));
  }
  QStringList old;
  for (int i = 0; i < lstSources->count(); ++i) old << lstSources->item(i)->text();
  if (names == old) return;
  const int chosen = lstSources->currentRow();
  // Clearing and filling would emit currentRowChanged and draw in the middle of the change. The
  // block lasts to the end of the function; ShowModel redraws or sets dirty_ afterwards.
  QSignalBlocker block(lstSources);
  lstSources->clear();
  lstSources->addItems(names);
  if (!names.isEmpty())
    lstSources->setCurrentRow(chosen >= 0 && chosen < names.size() ? chosen : 0);
}

// Does not draw itself: a changed row emits currentRowChanged, whose handler draws or sets dirty_.
// Choosing the current row again also returns true, but redraws nothing.
bool FitPage::SelectSource(int source) {
  if (source < 0 || source >= lstSources->count()) return false;
  lstSources->setCurrentRow(source);
  return true;
}

// Counts from 0, and is -1 when no row is chosen, as with an empty list; callers must check before
// using it as an index.
int FitPage::CurrentSource() const {
  return lstSources->currentRow();
}

void FitPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (dirty_) Redraw();
}

void FitPage::Redraw() {
  dirty_ = false;
  DrawSource();
  DrawHistory();
  DrawResiduals();
}

// Rebuilds the graphs of the fit plot from nothing on each call, because their number depends on
// the layers the shot's arrivals belong to. Also writes both RMS labels, the survey's included.
void FitPage::DrawSource() {
  fitPlot_->clearGraphs();
  const int source = CurrentSource();
  // The sign is checked before the cast to an unsigned index below, where -1 would become a huge
  // number.
  if (!haveModel_ || source < 0 || source >= static_cast<int>(model_.Sources.size())) {
    fitTitle_->setText(QString());
    lbSourceRms->clear();
    lbSurveyRms->clear();
    fitPlot_->replot();
    return;
  }
  const TCoord& at = model_.Sources[static_cast<std::size_t>(source)];
  fitTitle_->setText(
      QStringLiteral("Shot %1 at (%2, %3): observed (filled) and predicted (grey × and +)")
          .arg(source + 1)
          .arg(ShortNumber(at.X), ShortNumber(at.Y)));
  const PickSelection ofSource{.Source = source, .Layer = 0};
  lbSourceRms->setText(RmsText(QStringLiteral("Shot %1, %2").arg(source + 1).arg(kSolved),
                               SourceRms(model_, source)) +
                       QLatin1Char('\n') +
                       RmsText(QStringLiteral("Shot %1, %2").arg(source + 1).arg(kTabulated),
                               ForwardRms(model_, ofSource)));
  QString survey = RmsText(QStringLiteral("Survey, ") + kSolved, SurveyRms(model_)) +
                   QLatin1Char('\n') +
                   RmsText(QStringLiteral("Survey, ") + kTabulated, ForwardRms(model_));
  for (int layer : ArrivalLayers(model_))
    survey += QLatin1Char('\n') + RmsText(QStringLiteral("  of them ") + LayerCaptionText(layer),
                                          ForwardRms(model_, {.Source = -1, .Layer = layer}));
  // The printed RMS of the last iteration. It comes without an arrival count, hence not through
  // RmsText, and back() needs a history that is not empty.
  if (!model_.RmsHistory.empty())
    survey +=
        QStringLiteral("\nSurvey, %1: %2 ms").arg(kPrinted, ShortNumber(model_.RmsHistory.back()));
  lbSurveyRms->setText(survey);

  // Each kind of point has its own distances, since not every arrival has a prediction and setData
  // pairs the two vectors entry by entry.
  struct Series {
    QVector<double> distance, observed, modelledDistance, predicted, directDistance, direct;
  };
  // The map keeps the layers sorted, so graphs and legend entries come in ascending order of
  // layer.
  std::map<int, Series> byLayer;
  double largestDistance = 0.0, earliest = 0.0, latest = 0.0;
  bool any = false;
  for (const ArrivalFit& fit : model_.Fit) {
    if (fit.Source != source) continue;
    Series& series = byLayer[fit.Layer];
    series.distance << fit.Distance;
    series.observed << fit.Observed;
    double low = fit.Observed, high = fit.Observed;
    // An arrival gives an observed point and at most one predicted one: from the system if it has
    // a row there, else forward-modelled, else none. low and high span the two, so observed 12 and
    // predicted 14.5 give 12 to 14.5.
    if (fit.Modelled) {
      series.modelledDistance << fit.Distance;
      series.predicted << fit.Predicted;
      low = std::min(low, fit.Predicted);
      high = std::max(high, fit.Predicted);
    } else if (fit.ForwardModelled) {
      // Direct waves have no row in the system; their prediction is the
      // time forward-modelled from the tabulated model.
      series.directDistance << fit.Distance;
      series.direct << fit.Forward;
      low = std::min(low, fit.Forward);
      high = std::max(high, fit.Forward);
    }
    largestDistance = std::max(largestDistance, fit.Distance);
    // The first arrival sets both bounds, later ones widen them: 12 to 14.5 followed by 8 to 9
    // gives 8 to 14.5.
    earliest = any ? std::min(earliest, low) : low;
    latest = any ? std::max(latest, high) : high;
    any = true;
  }
  for (const auto& [layer, series] : byLayer) {
    const QColor colour = LayerColour(layer);
    AddPoints(fitPlot_, QStringLiteral("observed, ") + LayerCaptionText(layer),
              QCPScatterStyle(LayerMarker(layer), colour, colour, 6))
        ->setData(series.distance, series.observed);
    // An empty series gets no graph, which would otherwise leave a legend entry without points.
    if (!series.predicted.isEmpty()) {
      QCPGraph* predicted = AddPoints(
          fitPlot_, QStringLiteral("predicted, ") + LayerCaptionText(layer),
          QCPScatterStyle(QCPScatterStyle::ssCross, QPen(kPredictedColour, 1.5), Qt::NoBrush, 8));
      predicted->setObjectName(QStringLiteral("predicted"));
      predicted->setData(series.modelledDistance, series.predicted);
    }
    if (!series.direct.isEmpty()) {
      QCPGraph* direct = AddPoints(
          fitPlot_, QStringLiteral("forward-modelled, ") + LayerCaptionText(layer),
          QCPScatterStyle(QCPScatterStyle::ssPlus, QPen(kPredictedColour, 1.5), Qt::NoBrush, 9));
      direct->setObjectName(QStringLiteral("predictedDirect"));
      direct->setData(series.directDistance, series.direct);
    }
  }
  // Only the upper end is padded; the offset axis starts exactly at 0. A shot without arrivals
  // gets 0 to 1 on both axes.
  fitPlot_->xAxis->setRange(0.0, any ? PaddedRange(0.0, largestDistance).upper : 1.0);
  // Time zero is always in view, and negative times extend the axis below it.
  fitPlot_->yAxis->setRange(any ? PaddedRange(std::min(earliest, 0.0), latest) : QCPRange(0, 1));
  fitPlot_->replot();
}

// Fills the six graphs by index. Each history is counted by its own length, and an empty one
// clears its curve. The true passed to setData promises sorted keys, which holds as the iterations
// count upwards.
void FitPage::DrawHistory() {
  QCPGraph* history = rmsPlot_->graph(0);
  QVector<double> iteration, rms;
  if (haveModel_) {
    for (std::size_t i = 0; i < model_.RmsHistory.size(); ++i) {
      iteration << static_cast<double>(i + 1);
      rms << model_.RmsHistory[i];
    }
  }
  history->setData(iteration, rms, true);
  QVector<double> shareIteration, thicknesses, notNegative, cells;
  if (haveModel_) {
    for (std::size_t i = 0; i < model_.CoverageHistory.size(); ++i) {
      const IterationCoverage& c = model_.CoverageHistory[i];
      shareIteration << static_cast<double>(i + 1);
      // With 45 of 60 thicknesses constrained this gives 75. Starting with 100.0 keeps the
      // division in floating point, and a model with no such unknowns is drawn as 0 instead of
      // dividing by zero.
      thicknesses << (c.Thicknesses > 0 ? 100.0 * c.ThicknessesConstrained / c.Thicknesses : 0.0);
      notNegative << (c.Thicknesses > 0 ? 100.0 * c.ThicknessesNotNegative / c.Thicknesses : 0.0);
      cells << (c.Slownesses > 0 ? 100.0 * c.SlownessesConstrained / c.Slownesses : 0.0);
    }
  }
  rmsPlot_->graph(1)->setData(shareIteration, thicknesses, true);
  rmsPlot_->graph(2)->setData(shareIteration, notNegative, true);
  rmsPlot_->graph(3)->setData(shareIteration, cells, true);
  QVector<double> misfitIteration, refracted, tabulated;
  if (haveModel_) {
    for (std::size_t i = 0; i < model_.MisfitHistory.size(); ++i) {
      misfitIteration << static_cast<double>(i + 1);
      refracted << model_.MisfitHistory[i].Refracted.Rms;
      tabulated << model_.MisfitHistory[i].Forward.Rms;
    }
  }
  rmsPlot_->graph(4)->setData(misfitIteration, refracted, true);
  rmsPlot_->graph(5)->setData(misfitIteration, tabulated, true);
  double largest = rms.isEmpty() ? 1.0 : *std::max_element(rms.begin(), rms.end());
  for (double value : refracted) largest = std::max(largest, value);
  for (double value : tabulated) largest = std::max(largest, value);
  // Half an iteration of margin on both sides: five iterations give 0.5 to 5.5, none gives 0.5 to
  // 1.5. The length is that of the printed history.
  rmsPlot_->xAxis->setRange(0.5, std::max<double>(static_cast<double>(iteration.size()), 1) + 0.5);
  // A tenth of headroom: a largest misfit of 4 gives 0 to 4.4. If all are zero the axis ends at 1,
  // as a range needs some height.
  rmsPlot_->yAxis->setRange(0.0, largest > 0 ? 1.1 * largest : 1.0);
  rmsPlot_->replot();
}

// Colours each receiver by its mean residual and marks the shots. Entry r of the means belongs to
// Receivers[r], so the two must stay in the same order.
void FitPage::DrawResiduals() {
  std::vector<ValuePoint> points;
  QVector<double> sourceX, sourceY, chosenX, chosenY;
  double largest = 0.0;
  PlanExtent extent;
  if (haveModel_) {
    const bool chosenOnly = cbResiduals->currentIndex() == 1;
    const std::vector<ReceiverResidual> mean =
        MeanResidualByReceiver(model_, chosenOnly ? CurrentSource() : kAllSources);
    for (std::size_t r = 0; r < mean.size(); ++r) {
      const TCoord& at = model_.Receivers[r];
      // NaN marks a receiver without modelled arrivals, to keep it apart from one whose mean is
      // really 0. It is left out of largest, but its position still counts for the extent.
      const double value = mean[r].Count > 0 ? mean[r].Mean : std::nan("");
      points.push_back({at.X, at.Y, value});
      if (mean[r].Count > 0) largest = std::max(largest, std::abs(mean[r].Mean));
      extent.Add(at.X, at.Y);
    }
    for (std::size_t s = 0; s < model_.Sources.size(); ++s) {
      const TCoord& at = model_.Sources[s];
      sourceX << at.X;
      sourceY << at.Y;
      if (static_cast<int>(s) == CurrentSource()) {
        chosenX << at.X;
        chosenY << at.Y;
      }
      // All shots and receivers enter the extent, whichever shot is chosen. It therefore stays the
      // same when the shot changes, and SetExtent then keeps the user's zoom.
      extent.Add(at.X, at.Y);
    }
  }
  residuals_->SetPoints(std::move(points));
  residualSources_->setData(sourceX, sourceY);
  chosenSource_->setData(chosenX, chosenY);
  // Symmetric about zero, so that white is a perfect fit.
  const double half = largest > 0 ? largest : 1.0;
  // Scale and points need the same range, or the bar would misstate the colours. A largest mean of
  // -3.2 gives -3.2 to 3.2. The range is found anew on each draw, so a colour may stand for
  // another value after the shot changes.
  residualScale_->setDataRange(QCPRange(-half, half));
  residuals_->SetDataRange(QCPRange(-half, half));
  // Has to come last: SetExtent replots, and that is what brings the data and ranges set above
  // onto the screen.
  residualPlot_->SetExtent(extent.X(), extent.Y());
}

}  // namespace stratovel
