/*
 * Draws one quantity of a model at a time as a coloured map, as grid squares or as station
 * markers, with a mouse readout, colour limits per quantity and saving to an image. A new model,
 * quantity or display choice leads to Redraw, at once when the page is visible, otherwise through
 * dirty_ when it is next shown or saved. Redraw picks DrawGrid or DrawPoints, which both take
 * values from ShownValue and limits from ApplyColourRange. quantities_ must match the combo box
 * entry for entry, since the combo's index selects from it.
 */
#include "ui/model_map_page.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "common/errors.h"
#include "output/percentile_range.h"
#include "survey/value_flags.h"
#include "survey/vocabulary.h"
#include "ui/cell_hatching.h"
#include "ui/colour_maps.h"
#include "ui/coloured_scatter.h"
#include "ui/equal_aspect_plot.h"
#include "ui/page_parts.h"
#include "ui/plot_image.h"

namespace stratovel {
namespace {

// How near the mouse must be to a station marker, in screen pixels, so the reach does not change
// with the scale of the map.
constexpr double kPickPixels = 10.0;
constexpr int kMaxImageWidth = 20000;
constexpr double kColourLimit = 1e9;

QString PointText(const TCoord& point) {
  return QStringLiteral("(%1, %2)").arg(ShortNumber(point.X), ShortNumber(point.Y));
}

// flagReason: why the data do not determine the value (empty: they do).
QString ValueText(double value, const ModelQuantity& quantity, const QString& flagReason) {
  // NaN is how MapValue says that the model has no value here, so it must be caught before a
  // number is formatted.
  if (std::isnan(value)) return QuantityName(quantity) + QStringLiteral(": no value");
  return QStringLiteral("%1 = %2 %3%4")
      .arg(QuantityName(quantity), ShortNumber(value), DisplayUnit(quantity),
           flagReason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(flagReason));
}

// The box starts disabled because the page starts with the automatic scale. Without keyboard
// tracking, valueChanged comes once when an entry is finished, so a half-typed number never
// becomes a limit. The maximum width is set by hand because the wide range would otherwise make
// the box ask for room for its longest number.
QDoubleSpinBox* ColourLimitBox(QWidget* parent, const QString& name, const QString& tip) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(name);
  box->setRange(-kColourLimit, kColourLimit);
  box->setDecimals(4);
  box->setKeyboardTracking(false);
  box->setToolTip(tip);
  box->setEnabled(false);
  box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00000")) + 30);
  return box;
}

QCPScatterStyle OverlayStyle(bool source) {
  if (source)
    return QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(QColor(0xb2, 0x18, 0x2b), 1.5),
                           QBrush(Qt::white), 10);
  return QCPScatterStyle(QCPScatterStyle::ssPlus, QPen(Qt::black, 1.0), Qt::NoBrush, 6);
}

// The markers have no joining line, as the order of the stations means nothing on a map.
QCPGraph* AddOverlay(QCustomPlot* plot, bool source) {
  QCPGraph* graph = plot->addGraph();
  graph->setLineStyle(QCPGraph::lsNone);
  graph->setScatterStyle(OverlayStyle(source));
  graph->setName(QString::fromLatin1(source ? kShotsWord : kReceiversWord));
  graph->setObjectName(source ? QStringLiteral("sourceMarkers")
                              : QStringLiteral("receiverMarkers"));
  return graph;
}

// setData sorts the points by x itself, so the stations may come in any order. An empty list
// clears the markers of the model before.
void SetGraphPoints(QCPGraph* graph, const std::vector<TCoord>& points) {
  QVector<double> x, y;
  for (const TCoord& point : points) {
    x << point.X;
    y << point.Y;
  }
  graph->setData(x, y);
}

// Only ever widens the ranges, so stations outside the grid come into view and those inside it
// change nothing.
void ExpandByPoints(QCPRange& x, QCPRange& y, const std::vector<TCoord>& points) {
  for (const TCoord& point : points) {
    x.expand(point.X);
    y.expand(point.Y);
  }
}

}  // namespace

// Initial values are set before the signals are connected, so building the page neither draws nor
// stores a colour range. The controls are created as children of the page and move into the
// scrolled content when its layouts take them over.
ModelMapPage::ModelMapPage(QWidget* parent) : QWidget(parent) {
  cbQuantity = new QComboBox(this);
  cbQuantity->setObjectName(QStringLiteral("cbQuantity"));
  cbQuantity->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  btSaveMap = new QPushButton(QStringLiteral("Save map..."), this);
  btSaveMap->setObjectName(QStringLiteral("btSaveMap"));
  btSaveMap->setEnabled(false);
  btSaveMap->setToolTip(QStringLiteral("Save the map as a PNG, SVG or PDF file"));
  seImageWidth = new QSpinBox(this);
  seImageWidth->setObjectName(QStringLiteral("seImageWidth"));
  seImageWidth->setRange(0, kMaxImageWidth);
  seImageWidth->setSingleStep(100);
  // The special text replaces the minimum, 0, so "as shown" reaches SaveMap as width 0.
  seImageWidth->setSpecialValueText(QStringLiteral("as shown"));
  seImageWidth->setSuffix(QStringLiteral(" px"));
  seImageWidth->setToolTip(
      QStringLiteral("Width of a saved PNG image; its height keeps the map's proportions"));
  cbShowUnconstrained = new QCheckBox(QStringLiteral("Show unconstrained values"), this);
  cbShowUnconstrained->setObjectName(QStringLiteral("cbShowUnconstrained"));
  cbShowUnconstrained->setToolTip(
      QStringLiteral("Draw hatched the values the data do not determine: cells no ray "
                     "crosses, velocities rejected for the a-priori one or not faster than the "
                     "layer above, thicknesses without a delay term, values that repeat the "
                     "prior. The readout gives the reason."));
  cbAutoRange = new QCheckBox(QStringLiteral("auto (2-98 %)"), this);
  cbAutoRange->setObjectName(QStringLiteral("cbAutoRange"));
  cbAutoRange->setChecked(true);
  cbAutoRange->setToolTip(
      QStringLiteral("Colour scale from the 2nd to the 98th percentile of the constrained values"));
  seColourMin = ColourLimitBox(this, QStringLiteral("seColourMin"),
                               QStringLiteral("Value at the low end of the colour scale"));
  seColourMax = ColourLimitBox(this, QStringLiteral("seColourMax"),
                               QStringLiteral("Value at the high end of the colour scale"));
  lbTitle = new QLabel(QStringLiteral("No model yet: run an inversion."), this);
  lbTitle->setObjectName(QStringLiteral("lbMapTitle"));
  lbTitle->setWordWrap(true);
  lbReadout = new QLabel(this);
  lbReadout->setObjectName(QStringLiteral("lbReadout"));
  lbReadout->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long readout is cut at the page's edge (the map's tooltip shows it
  // whole) instead of widening the page.
  lbReadout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  plot_ = new EqualAspectPlot(this);
  plot_->setObjectName(QStringLiteral("mapPlot"));
  plot_->setMinimumSize(300, 240);
  plot_->xAxis->setLabel(QStringLiteral("x [m]"));
  plot_->yAxis->setLabel(QStringLiteral("y [m]"));

  colourMap_ = new QCPColorMap(plot_->xAxis, plot_->yAxis);
  colourMap_->setObjectName(QStringLiteral("modelColourMap"));
  // Without interpolation each cell keeps one flat colour and neighbouring values are not blended.
  colourMap_->setInterpolate(false);
  // The data range runs between the centres of the outer cells. With a loose boundary the map
  // extends half a cell beyond them, so the outer cells are drawn whole.
  colourMap_->setTightBoundary(false);
  colourMap_->setGradient(ViridisGradient());
  colourMap_->removeFromLegend();

  hatching_ = new CellHatching(plot_->xAxis, plot_->yAxis);
  hatching_->setObjectName(QStringLiteral("unconstrainedHatching"));
  hatching_->setName(QStringLiteral("unconstrained"));
  hatching_->removeFromLegend();

  colourScale_ = new QCPColorScale(plot_);
  colourScale_->setObjectName(QStringLiteral("modelColourScale"));
  colourScale_->setType(QCPAxis::atRight);
  colourScale_->setGradient(ViridisGradient());
  colourScale_->setBarWidth(14);
  plot_->plotLayout()->addElement(0, 1, colourScale_);
  // The shared margin group gives the map and the colour scale the same top and bottom margins, so
  // the bar stays level with the map.
  auto* margins = new QCPMarginGroup(plot_);
  plot_->axisRect()->setMarginGroup(QCP::msTop | QCP::msBottom, margins);
  colourScale_->setMarginGroup(QCP::msTop | QCP::msBottom, margins);

  // Receivers are added before sources, so a shot triangle is drawn over a receiver cross at the
  // same place.
  receiverGraph_ = AddOverlay(plot_, false);
  sourceGraph_ = AddOverlay(plot_, true);

  receiverValues_ = new ColouredScatter(plot_->xAxis, plot_->yAxis);
  receiverValues_->setObjectName(QStringLiteral("receiverValues"));
  receiverValues_->setName(QString::fromLatin1(kReceiversWord));
  receiverValues_->SetMarker(QCPScatterStyle::ssCircle, 9);
  receiverValues_->SetGradient(ViridisGradient());
  sourceValues_ = new ColouredScatter(plot_->xAxis, plot_->yAxis);
  sourceValues_->setObjectName(QStringLiteral("sourceValues"));
  sourceValues_->setName(QString::fromLatin1(kShotsWord));
  sourceValues_->SetMarker(QCPScatterStyle::ssTriangle, 13);
  sourceValues_->SetGradient(ViridisGradient());

  // The legend goes below the map so that it never hides data.
  plot_->legend->setVisible(true);
  // The legend starts in the inset layout of the axis rect, on top of the data; it is taken out
  // there and put in the row below.
  plot_->axisRect()->insetLayout()->take(plot_->legend);
  plot_->plotLayout()->addElement(1, 0, plot_->legend);
  // The tiny stretch factor leaves the legend row at about its smallest height and gives the rest
  // to the map.
  plot_->plotLayout()->setRowStretchFactor(1, 0.001);
  plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  plot_->legend->setBorderPen(Qt::NoPen);
  plot_->legend->setMargins(QMargins(0, 0, 0, 0));

  // QCustomPlot reports mouse moves without a pressed button, so the readout follows the pointer.
  connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
    lbReadout->setText(ReadoutAt(event->position()));
    plot_->setToolTip(lbReadout->text());
  });
  // The range controls are switched to the new quantity first; drawing then fills in the limits if
  // its scale is automatic.
  connect(cbQuantity, &QComboBox::currentIndexChanged, this, [this] {
    ShowColourRangeOfQuantity();
    RedrawWhenShown();
  });
  connect(cbShowUnconstrained, &QCheckBox::toggled, this, [this] {
    RedrawWhenShown();
    emit displayChoicesChanged();
  });
  // Unticking "auto" stores what the boxes hold at that moment, which after a drawing is the
  // automatic range just shown, so the user starts from the present colours. Ticking it again
  // drops the stored limits.
  connect(cbAutoRange, &QCheckBox::toggled, this, [this](bool automatic) {
    seColourMin->setEnabled(!automatic);
    seColourMax->setEnabled(!automatic);
    TakeColourRange();
  });
  for (QDoubleSpinBox* box : {seColourMin, seColourMax})
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
      // While the scale is automatic the boxes only display limits, and a change in them must not
      // become the user's own.
      if (!cbAutoRange->isChecked()) TakeColourRange();
    });
  connect(btSaveMap, &QPushButton::clicked, this, &ModelMapPage::btSaveMapClick);
  // The question for a file name goes through a replaceable function, and this is its default.
  chooseSaveFileName = [this] { return DefaultSaveFileName(); };

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Quantity:"), this));
  top->addWidget(cbQuantity);
  top->addStretch(1);
  top->addWidget(new QLabel(QStringLiteral("Image width:"), this));
  top->addWidget(seImageWidth);
  top->addWidget(btSaveMap);
  auto* display = new QHBoxLayout;
  display->addWidget(cbShowUnconstrained);
  display->addStretch(1);
  display->addWidget(new QLabel(QStringLiteral("Colour range:"), this));
  display->addWidget(cbAutoRange);
  display->addWidget(seColourMin);
  display->addWidget(new QLabel(QStringLiteral("to"), this));
  display->addWidget(seColourMax);
  // The content has no parent yet; it is handed to FillWithScrolling below once its layout is
  // complete.
  auto* content = new QWidget;
  auto* page = new QVBoxLayout(content);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(top);
  page->addLayout(display);
  page->addWidget(lbTitle);
  page->addWidget(plot_, 1);
  page->addWidget(lbReadout);
  FillWithScrolling(this, content);
}

// Keeps its own copy, which all later drawing, readouts and saving use. The quantity list is
// refilled before drawing because Redraw looks up the combo's index in quantities_.
void ModelMapPage::ShowModel(const Model& model) {
  model_ = model;
  haveModel_ = model_.HasResult();
  FillQuantityList();
  btSaveMap->setEnabled(haveModel_);
  if (isVisible())
    Redraw();
  else
    dirty_ = true;
}

// Keeps the user's choice when a new model arrives, as long as a quantity of that name still
// exists.
void ModelMapPage::FillQuantityList() {
  const QString chosen = cbQuantity->currentText();
  const std::vector<ModelQuantity> quantities =
      haveModel_ ? ModelQuantities(model_) : std::vector<ModelQuantity>{};
  QStringList names;
  for (const ModelQuantity& quantity : quantities) names << QuantityName(quantity);
  QStringList old;
  for (int i = 0; i < cbQuantity->count(); ++i) old << cbQuantity->itemText(i);
  // Taken over even when the names are unchanged, so the entries belong to the current model; only
  // the rebuilding of the combo is skipped.
  quantities_ = quantities;
  if (names == old) return;

  // Clearing and filling the combo changes its index several times. Blocked, these changes cause
  // no drawing of a half-filled list, but the range controls must then be updated by hand at the
  // end.
  QSignalBlocker block(cbQuantity);
  cbQuantity->clear();
  for (std::size_t i = 0; i < quantities_.size(); ++i) {
    cbQuantity->addItem(names[static_cast<int>(i)]);
    cbQuantity->setItemData(static_cast<int>(i), QuantityDescription(quantities_[i]),
                            Qt::ToolTipRole);
  }
  // Looked up by name because the position of a quantity can shift when the list changes.
  const auto keep = static_cast<int>(names.indexOf(chosen));
  // The deepest layer's velocity is what a refraction survey is mostly for.
  const auto preferred = static_cast<int>(names.indexOf(QStringLiteral("v1")));
  // Falls back from the former choice to v1 and then to the first entry. With an empty list the
  // combo stays without a current item, and its index of -1 is what the drawing and readout code
  // tests for.
  cbQuantity->setCurrentIndex(keep >= 0 ? keep : std::max(preferred, 0));
  ShowColourRangeOfQuantity();
}

// Changing the index triggers the same drawing as a choice by the user. An unknown name returns
// false and leaves the selection alone; the name already selected returns true without a redraw.
bool ModelMapPage::SelectQuantity(const QString& name) {
  const int index = cbQuantity->findText(name);
  if (index < 0) return false;
  cbQuantity->setCurrentIndex(index);
  return true;
}

QString ModelMapPage::CurrentQuantityName() const {
  return cbQuantity->currentText();
}

// Gives the full span of the constrained values, unlike the percentile range used for the colours.
// found stays false when there are none, and the returned range then means nothing.
QCPRange ModelMapPage::ValueRange(bool& found) const {
  found = false;
  const int index = cbQuantity->currentIndex();
  if (!haveModel_ || index < 0) return QCPRange();
  QCPRange range;
  for (double value : ConstrainedValues(quantities_[static_cast<std::size_t>(index)])) {
    // The first value replaces the default range 0..0. Otherwise 0 would always be included, and
    // values of 2 and 5 would give 0..5 instead of 2..5.
    if (!found) range = QCPRange(value, value);
    range.expand(value);
    found = true;
  }
  return range;
}

// Where the map draws a quantity: at the cells of the grid, or for a node
// quantity at the sources and receivers, each taking its cell's row.
std::vector<double> ModelMapPage::ConstrainedValues(const ModelQuantity& quantity,
                                                    bool alsoUnconstrained) const {
  // For a station quantity each station adds one value, so a cell with three receivers counts
  // three times in the percentiles. Places without a value are left out in both modes.
  std::vector<double> values;
  auto take = [&](int ix, int iy) {
    const double value = MapValue(model_, quantity, ix, iy);
    if (!std::isnan(value) && (alsoUnconstrained || QuantityConstrained(model_, quantity, ix, iy)))
      values.push_back(value);
  };
  if (AtSurveyPointsOnly(quantity)) {
    for (const auto* points : {&model_.Sources, &model_.Receivers}) {
      for (const TCoord& point : *points) {
        const NodeIndex cell = CellOfPoint(model_, point);
        take(cell.IX, cell.IY);
      }
    }
  } else {
    for (int ix = 0; ix < model_.GridNX; ++ix)
      for (int iy = 0; iy < model_.GridNY; ++iy) take(ix, iy);
  }
  return values;
}

// Decides what the map shows at one node: a constrained value as it is, an unconstrained one
// hatched if the user asked for it, and otherwise NaN, which stays blank.
double ModelMapPage::ShownValue(const ModelQuantity& quantity, int ix, int iy,
                                bool& hatched) const {
  hatched = false;
  const double value = MapValue(model_, quantity, ix, iy);
  if (std::isnan(value) || QuantityConstrained(model_, quantity, ix, iy)) return value;
  if (!cbShowUnconstrained->isChecked()) return std::numeric_limits<double>::quiet_NaN();
  hatched = true;
  return value;
}

// Puts off the work for a hidden page; showEvent or SaveMap makes up for it.
void ModelMapPage::RedrawWhenShown() {
  if (isVisible())
    Redraw();
  else
    dirty_ = true;
}

void ModelMapPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (dirty_) Redraw();
}

// Hides everything first and takes it out of the legend, because grid maps and station maps use
// different plot items. The drawing function then brings back just the ones it needs.
void ModelMapPage::Redraw() {
  dirty_ = false;
  const int index = cbQuantity->currentIndex();
  const bool draw = haveModel_ && index >= 0;
  colourMap_->setVisible(false);
  hatching_->setVisible(false);
  hatching_->removeFromLegend();
  receiverValues_->setVisible(false);
  sourceValues_->setVisible(false);
  receiverGraph_->setVisible(false);
  sourceGraph_->setVisible(false);
  receiverValues_->removeFromLegend();
  sourceValues_->removeFromLegend();
  receiverGraph_->removeFromLegend();
  sourceGraph_->removeFromLegend();
  // Without a model or a selected quantity the plot is cleared down to its axes, and no index is
  // used.
  if (!draw) {
    lbTitle->setText(QStringLiteral("No model yet: run an inversion."));
    plot_->replot();
    return;
  }

  const ModelQuantity& quantity = quantities_[static_cast<std::size_t>(index)];
  lbTitle->setText(QuantityDescription(quantity));
  colourScale_->axis()->setLabel(
      QStringLiteral("%1 [%2]").arg(QuantityName(quantity), DisplayUnit(quantity)));
  if (AtSurveyPointsOnly(quantity))
    DrawPoints(quantity);
  else
    DrawGrid(quantity);

  // The extent comes from the cell raster for every quantity, so the view stays put when the user
  // switches between cell and node quantities. With a west edge of 100, 20 columns and spacing 10
  // it spans 100 to 300, and a station at 305 stretches it to 305.
  const NodeLattice nodes = ModelNodes(model_);
  const double h = nodes.Spacing;
  const double west = nodes.RasterWest(QuantityPlacement::Cell);
  const double south = nodes.RasterSouth(QuantityPlacement::Cell);
  QCPRange x(west, west + nodes.NX * h);
  QCPRange y(south, south + nodes.NY * h);
  ExpandByPoints(x, y, model_.Sources);
  ExpandByPoints(x, y, model_.Receivers);
  plot_->SetExtent(x, y);
  // The old readout described the quantity or model drawn before.
  lbReadout->setText(QStringLiteral("Point at the map to read a value."));
}

// Fills the colour map cell by cell, collects the squares to hatch, lays the station markers over
// them and sets the colours last.
void ModelMapPage::DrawGrid(const ModelQuantity& quantity) {
  const NodeLattice nodes = ModelNodes(model_);
  const int nx = nodes.NX, ny = nodes.NY;
  // QCustomPlot places a value at the centre of its square: for a cell
  // quantity that is the centre of the cell from node (ix, iy) to the next
  // node (model_quantities.h). It sizes the squares from the distance
  // between the first and the last centre, so a grid one cell wide or high
  // would be drawn with no width or height: there the one cell is drawn as
  // two half cells of the same value.
  const int columns = std::max(nx, 2), rows = std::max(ny, 2);
  // For a single cell, two centres a quarter spacing either side give two squares of half the
  // width. With spacing 20 and centre 110 they lie at 105 and 115, each 10 wide, and together
  // cover the true cell from 100 to 120.
  const double quarter = nodes.Spacing / 4;
  auto centres = [quarter](double first, double last, int count) {
    return count > 1 ? QCPRange(first, last) : QCPRange(first - quarter, first + quarter);
  };
  const QCPRange xRange =
      centres(nodes.ValueX(quantity.Placement, 0), nodes.ValueX(quantity.Placement, nx - 1), nx);
  const QCPRange yRange =
      centres(nodes.ValueY(quantity.Placement, 0), nodes.ValueY(quantity.Placement, ny - 1), ny);
  QCPColorMapData* cells = colourMap_->data();
  cells->setSize(columns, rows);
  cells->setRange(xRange, yRange);
  std::vector<HatchedSquare> hatched;
  for (int column = 0; column < columns; ++column) {
    for (int row = 0; row < rows; ++row) {
      // Maps the added second column or row of a one-cell grid back to the only real one.
      const int ix = std::min(column, nx - 1), iy = std::min(row, ny - 1);
      bool hatch = false;
      cells->setCell(column, row, ShownValue(quantity, ix, iy, hatch));
      // The added half cell has ix or iy different from its own column or row, so a real cell is
      // hatched just once.
      if (hatch && column == ix && row == iy)
        hatched.push_back({nodes.ValueX(quantity.Placement, ix),
                           nodes.ValueY(quantity.Placement, iy), nodes.Spacing});
    }
  }
  colourMap_->setVisible(true);
  if (!hatched.empty()) {
    hatching_->setVisible(true);
    hatching_->addToLegend();
  }
  // Also called with an empty list, so squares of the previous drawing do not remain.
  hatching_->SetSquares(std::move(hatched));

  SetGraphPoints(receiverGraph_, model_.Receivers);
  SetGraphPoints(sourceGraph_, model_.Sources);
  receiverGraph_->setVisible(true);
  sourceGraph_->setVisible(true);
  receiverGraph_->addToLegend();
  sourceGraph_->addToLegend();

  ApplyColourRange(quantity);
  // The colour map is not tied to the colour scale, so the range has to be copied to it after
  // ApplyColourRange has set it.
  colourMap_->setDataRange(colourScale_->dataRange());
}

// One marker per source and receiver, drawn at the node whose table row
// holds its value, where the exports put it: a station off the nodes is
// drawn at the south-west corner of its cell, and stations sharing a cell
// share that node and its one value.
void ModelMapPage::DrawPoints(const ModelQuantity& quantity) {
  // Each list keeps the order and length of the station list, with NaN entries included. ReadoutAt
  // relies on this when it uses a marker's index as a station index, so no station may be skipped
  // here.
  const NodeLattice nodes = ModelNodes(model_);
  auto values = [&](const std::vector<TCoord>& points) {
    std::vector<ValuePoint> list;
    list.reserve(points.size());
    for (const TCoord& point : points) {
      const NodeIndex cell = CellOfPoint(model_, point);
      bool hatched = false;
      const double value = ShownValue(quantity, cell.IX, cell.IY, hatched);
      list.push_back({nodes.X(cell.IX), nodes.Y(cell.IY), value, hatched});
    }
    return list;
  };
  receiverValues_->SetPoints(values(model_.Receivers));
  sourceValues_->SetPoints(values(model_.Sources));
  // The scale is set once from shots and receivers together, so equal colours mean equal values on
  // both kinds of marker.
  ApplyColourRange(quantity);
  for (ColouredScatter* markers : {receiverValues_, sourceValues_}) {
    markers->SetDataRange(colourScale_->dataRange());
    markers->setVisible(true);
    markers->addToLegend();
  }
}

// A range of zero size (a uniform quantity) is widened so that its one
// colour is the middle of the scale.
void ModelMapPage::SetColourRange(bool found, const QCPRange& range) {
  double lower = range.lower, upper = range.upper;
  // Without any value the scale still needs a range of some size, so it shows 0 to 1.
  if (!found) {
    lower = 0.0;
    upper = 1.0;
  } else if (!(upper > lower)) {
    // A uniform 2.0 gets a pad of 0.02 and a scale from 1.98 to 2.02. The absolute value keeps the
    // pad positive for negative values, and a uniform 0 gets -1 to 1.
    const double pad = lower != 0.0 ? std::abs(lower) * 0.01 : 1.0;
    lower -= pad;
    upper += pad;
  }
  colourScale_->setDataRange(QCPRange(lower, upper));
}

// Looks for limits in order: the user's own for this quantity, the span of the codes for a flag,
// the percentiles of the constrained values, and last those of all values if unconstrained ones
// are shown.
void ModelMapPage::ApplyColourRange(const ModelQuantity& quantity) {
  const auto own = colourRanges_.find(quantity.Name);
  if (own != colourRanges_.end()) {
    const double a = own->second.Min, b = own->second.Max;
    // Limits entered the wrong way round are put in order for the scale only; the stored ones and
    // the boxes stay as entered.
    SetColourRange(true, QCPRange(std::min(a, b), std::max(a, b)));
    return;
  }
  // Flag codes keep one colour each: the scale spans all of them.
  std::optional<ValueInterval> range =
      quantity.Unit == QuantityUnit::FlagCode
          ? ValueInterval{0.0, static_cast<double>(kValueFlagCount - 1)}
          : PercentileRange(ConstrainedValues(quantity), kAutoLowerPercent, kAutoUpperPercent);
  // Where the data determine no value at all, the hatched ones set the scale.
  if (!range && cbShowUnconstrained->isChecked())
    range =
        PercentileRange(ConstrainedValues(quantity, true), kAutoLowerPercent, kAutoUpperPercent);
  SetColourRange(range.has_value(), range ? QCPRange(range->Lower, range->Upper) : QCPRange());
  // The limits the user starts from when unticking "auto".
  const QCPRange shown = colourScale_->dataRange();
  for (const auto& [box, value] :
       {std::pair{seColourMin, shown.lower}, std::pair{seColourMax, shown.upper}}) {
    // The boxes are filled by the program here, which must not count as a change by the user.
    const QSignalBlocker block(box);
    box->setValue(value);
  }
}

// Reads from the model, not from the drawn colours, so it also tells a value the map leaves blank
// as unconstrained, together with the reason.
QString ModelMapPage::ReadoutAt(const QPointF& pixel) const {
  const int index = cbQuantity->currentIndex();
  if (!haveModel_ || index < 0) return QString();
  const ModelQuantity& quantity = quantities_[static_cast<std::size_t>(index)];
  const double x = plot_->xAxis->pixelToCoord(pixel.x());
  const double y = plot_->yAxis->pixelToCoord(pixel.y());
  const QString where = QStringLiteral("x %1, y %2 m").arg(ShortNumber(x), ShortNumber(y));

  if (AtSurveyPointsOnly(quantity)) {
    // Markers are found by their drawn position, which is the node and not the station's own
    // coordinates. Where a shot and a receiver are both within reach, the shot is taken.
    const int source = sourceValues_->NearestPoint(pixel, kPickPixels);
    const int receiver = receiverValues_->NearestPoint(pixel, kPickPixels);
    const int picked = source >= 0 ? source : receiver;
    if (picked < 0) return where + QStringLiteral(" | no shot or receiver here");
    // The index is valid only in the list that its marker set was built from, so the list is
    // chosen by the same test as picked.
    const std::vector<TCoord>& stations = source >= 0 ? model_.Sources : model_.Receivers;
    const NodeIndex cell = CellOfPoint(model_, stations[static_cast<std::size_t>(picked)]);
    // Every station whose value is this node's.
    QStringList here;
    // The pairs hold pointers, so the station lists are not copied at each mouse move.
    for (const auto& [kind, points] :
         {std::pair{QString::fromLatin1(kShotWord), &model_.Sources},
          std::pair{QString::fromLatin1(kReceiverWord), &model_.Receivers}}) {
      for (std::size_t i = 0; i < points->size(); ++i) {
        const NodeIndex other = CellOfPoint(model_, (*points)[i]);
        // Stations are compared by cell, since all those in one cell share a value. Their numbers
        // are shown counting from 1.
        if (other.IX == cell.IX && other.IY == cell.IY)
          here << QStringLiteral("%1 %2 at %3").arg(kind).arg(i + 1).arg(PointText((*points)[i]));
      }
    }
    const NodeLattice nodes = ModelNodes(model_);
    return QStringLiteral("%1 | node %2 | %3%4")
        .arg(here.join(QStringLiteral(", ")), PointText(TCoord{nodes.X(cell.IX), nodes.Y(cell.IY)}),
             ValueText(MapValue(model_, quantity, cell.IX, cell.IY), quantity,
                       FlagReasonAt(model_, quantity, cell.IX, cell.IY)),
             here.size() > 1 ? QStringLiteral(" (one value for the node)") : QString());
  }

  const NodeLattice nodes = ModelNodes(model_);
  const double h = nodes.Spacing;
  // Rounding down keeps points just outside the grid outside. With a west edge of 100 and spacing
  // 10, x = 95 gives -0.5 and floor makes it -1, whereas a plain cast would make it column 0.
  const double u = std::floor((x - nodes.RasterWest(quantity.Placement)) / h);
  const double v = std::floor((y - nodes.RasterSouth(quantity.Placement)) / h);
  // Tested as doubles before the casts, so far-off positions do not overflow an int; written this
  // way round, the test also turns away NaN.
  if (!(u >= 0 && u < nodes.NX && v >= 0 && v < nodes.NY))
    return where + QStringLiteral(" | outside the grid");
  const int ix = static_cast<int>(u), iy = static_cast<int>(v);
  const TCoord node{nodes.X(ix), nodes.Y(iy)};
  return QStringLiteral("%1 | cell of node %2 | %3")
      .arg(where, PointText(node),
           ValueText(MapValue(model_, quantity, ix, iy), quantity,
                     FlagReasonAt(model_, quantity, ix, iy)));
}

// Hands out the limits of every quantity the user has set, including those the current model does
// not have.
MapDisplayChoices ModelMapPage::DisplayChoices() const {
  return {cbShowUnconstrained->isChecked(), colourRanges_};
}

void ModelMapPage::SetDisplayChoices(const MapDisplayChoices& choices) {
  colourRanges_ = choices.ColourRanges;
  {
    // Blocked so that taking over stored choices does not send displayChoicesChanged as if the
    // user had made them. The redraw is therefore asked for below.
    const QSignalBlocker block(cbShowUnconstrained);
    cbShowUnconstrained->setChecked(choices.ShowUnconstrained);
  }
  ShowColourRangeOfQuantity();
  RedrawWhenShown();
}

// The range controls show the chosen quantity's own limits, or "auto" with
// the automatic limits (filled in when it is drawn) for one without.
void ModelMapPage::ShowColourRangeOfQuantity() {
  // Limits are kept by quantity name, so they carry over to a later model that has the same
  // quantity.
  const auto own = colourRanges_.find(CurrentQuantityName().toStdString());
  const bool automatic = own == colourRanges_.end();
  // Unblocked, setChecked would run TakeColourRange while the boxes still hold the limits of the
  // previous quantity, and store those under the new name.
  const QSignalBlocker blockAuto(cbAutoRange);
  const QSignalBlocker blockMin(seColourMin);
  const QSignalBlocker blockMax(seColourMax);
  cbAutoRange->setChecked(automatic);
  // Set here because the blocked toggled signal cannot do it.
  seColourMin->setEnabled(!automatic);
  seColourMax->setEnabled(!automatic);
  if (!automatic) {
    seColourMin->setValue(own->second.Min);
    seColourMax->setValue(own->second.Max);
  }
}

// The user changed the range controls: they now hold the chosen quantity's
// limits, or its automatic scale. Without a quantity there is nothing to
// keep them for.
void ModelMapPage::TakeColourRange() {
  // The name is empty while the combo has no entry, and the map must not get an entry under it.
  const std::string name = CurrentQuantityName().toStdString();
  if (name.empty()) return;
  if (cbAutoRange->isChecked())
    colourRanges_.erase(name);
  else
    colourRanges_[name] = ColourLimits{seColourMin->value(), seColourMax->value()};
  // When "auto" was just ticked, this drawing also puts the automatic limits back into the boxes.
  RedrawWhenShown();
  emit displayChoicesChanged();
}

QSize ModelMapPage::MapSize() const {
  return plot_->size();
}

// Builds a title such as "v1 [km/s] of line7, iteration 4", without the "of" part if the survey
// has no name. It is empty when no quantity of a model is shown, which SaveMap uses as its test.
QString ModelMapPage::MapTitle() const {
  const int index = cbQuantity->currentIndex();
  if (!haveModel_ || index < 0) return QString();
  const ModelQuantity& quantity = quantities_[static_cast<std::size_t>(index)];
  QString title = QStringLiteral("%1 [%2]").arg(QuantityName(quantity), DisplayUnit(quantity));
  if (!surveyName_.isEmpty()) title += QStringLiteral(" of ") + surveyName_;
  return title + QStringLiteral(", iteration %1").arg(model_.IterationNo);
}

// Throws on to the caller whatever the image writers throw.
void ModelMapPage::SaveMap(const QString& path, int width) {
  // A page that was hidden when the model changed still has the old drawing, which would otherwise
  // be saved under the new title.
  if (dirty_) Redraw();
  const QString title = MapTitle();
  if (title.isEmpty())
    SavePlotImage(plot_, path, width, CurrentQuantityName());
  else
    SavePlotImageWithTitle(plot_, path, width, title);
}

// Sets where the next save dialog starts; a later save by the user moves that folder to the one
// chosen.
void ModelMapPage::SetSaveProposal(const QString& folder, const QString& surveyBase) {
  lastSaveDir_ = folder;
  surveyBase_ = surveyBase;
}

// For folder /data, survey base line7 and quantity v1 this gives /data/line7_v1.png. Without a
// folder the current directory is used, and without a base the quantity's name alone.
QString ModelMapPage::ProposedFileName() const {
  const QString name = surveyBase_.isEmpty()
                           ? CurrentQuantityName()
                           : surveyBase_ + QLatin1Char('_') + CurrentQuantityName();
  return QDir(lastSaveDir_.isEmpty() ? QDir::currentPath() : lastSaveDir_)
      .filePath(name + QStringLiteral(".png"));
}

QString ModelMapPage::DefaultSaveFileName() {
  const QString path = AskImageFileName(this, QStringLiteral("Save map as"), ProposedFileName());
  // A cancelled dialog returns an empty path and leaves the remembered folder as it was.
  if (!path.isEmpty()) lastSaveDir_ = QFileInfo(path).absolutePath();
  return path;
}

void ModelMapPage::btSaveMapClick() {
  // A missing function counts as a cancelled dialog, and nothing is saved.
  const QString path = chooseSaveFileName ? chooseSaveFileName() : QString();
  if (path.isEmpty()) return;
  // Errors are caught here and shown, as an exception must not leave a Qt slot and pass through
  // the event loop.
  try {
    SaveMap(path, seImageWidth->value());
  } catch (const std::exception& error) {
    QMessageBox::warning(this, QStringLiteral("Save map"), QString::fromStdString(error.what()));
  }
}

}  // namespace stratovel
