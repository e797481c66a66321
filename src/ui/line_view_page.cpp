/*
 * Shows a vertical section through the latest model, with the layer velocities in a second axis
 * rectangle beneath it, and lets the user move the profile or save the picture. ShowModel and
 * SetProfile pass model, stations and profile to Rebuild, which computes section_ and the info
 * line; Redraw then turns section_ into graphs and labels. Redraw is put off while the page is
 * hidden: dirty_ records that it is due, and showEvent or SaveSection catches up. section_.Profile
 * holds the exact profile, while the input fields show it rounded to three decimals.
 */
#include "ui/line_view_page.h"

#include <qcustomplot.h>

#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "common/median.h"
#include "survey/vocabulary.h"
#include "ui/page_parts.h"
#include "ui/plot_image.h"

namespace stratovel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kCoordinateLimit = 1e9;

// Layer k's colour: its velocity curve, its label and the refractor at its
// top (z<k-1>).
QColor LayerColour(int layer) {
  // Layers past the sixth reuse the colours from the start: layer 6 gives 6 % 6 = 0, the colour of
  // layer 0. The index counts from 0 and must not be negative, since the cast would turn it into a
  // huge number before the remainder is taken.
  static const QColor colours[] = {QColor(150, 100, 40), QColor(30, 110, 200), QColor(200, 60, 40),
                                   QColor(40, 150, 70),  QColor(140, 60, 170), QColor(200, 140, 0)};
  return colours[static_cast<std::size_t>(layer) % std::size(colours)];
}

QDoubleSpinBox* CoordinateField(const QString& name, const QString& tip, QWidget* parent) {
  auto* field = new QDoubleSpinBox(parent);
  field->setObjectName(name);
  // The range has to be widened before a value is set, because a spin box starts with 0 to 99.99
  // and clamps whatever lies outside its range.
  field->setRange(-kCoordinateLimit, kCoordinateLimit);
  field->setDecimals(3);
  field->setToolTip(tip);
  field->setKeyboardTracking(false);
  field->setMaximumWidth(100);
  return field;
}

}  // namespace

LineViewPage::LineViewPage(QWidget* parent) : QWidget(parent) {
  const QString unit = QStringLiteral(" [m]");
  seStartX = CoordinateField(QStringLiteral("seStartX"),
                             QStringLiteral("x of the profile's start") + unit, this);
  seStartY = CoordinateField(QStringLiteral("seStartY"),
                             QStringLiteral("y of the profile's start") + unit, this);
  seEndX = CoordinateField(QStringLiteral("seEndX"),
                           QStringLiteral("x of the profile's end") + unit, this);
  seEndY = CoordinateField(QStringLiteral("seEndY"),
                           QStringLiteral("y of the profile's end") + unit, this);
  seHalfWidth = CoordinateField(
      QStringLiteral("seHalfWidth"),
      QStringLiteral("Shots and receivers at most this far from the profile are shown") + unit,
      this);
  // CoordinateField also allows negative values, which a distance from the profile cannot have.
  seHalfWidth->setMinimum(0.0);
  btAlongStations = new QPushButton(QStringLiteral("Along the stations"), this);
  btAlongStations->setObjectName(QStringLiteral("btAlongStations"));
  btAlongStations->setToolTip(
      QStringLiteral("Lay the profile along the line through the shots and receivers"));
  btSaveSection = new QPushButton(QStringLiteral("Save section..."), this);
  btSaveSection->setObjectName(QStringLiteral("btSaveSection"));
  btSaveSection->setToolTip(QStringLiteral("Save the section as a PNG, SVG or PDF file"));
  btSaveSection->setEnabled(false);
  seImageWidth = new QSpinBox(this);
  seImageWidth->setObjectName(QStringLiteral("seImageWidth"));
  seImageWidth->setRange(0, 20000);
  // The special text stands in for the minimum, so a value of 0 reads "as shown" and reaches
  // SavePlotImage as width 0.
  seImageWidth->setSpecialValueText(QStringLiteral("as shown"));
  seImageWidth->setSuffix(QStringLiteral(" px"));
  seImageWidth->setToolTip(
      QStringLiteral("Width of a saved PNG in pixels; SVG and PDF take the size shown"));
  lbInfo = WrappedLabel(QStringLiteral("Invert to see the section of the model."), this);
  lbInfo->setObjectName(QStringLiteral("lbSectionInfo"));

  plot_ = new QCustomPlot(this);
  plot_->setObjectName(QStringLiteral("sectionPlot"));
  plot_->setMinimumHeight(260);
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  title_ = AddPlotTitle(plot_);
  velocityRect_ = new QCPAxisRect(plot_);
  plot_->plotLayout()->addElement(2, 0, velocityRect_);
  // The factors 3.0 and 1.2 share the height between the section and the velocities at two and a
  // half to one.
  plot_->plotLayout()->setRowStretchFactor(1, 3.0);
  plot_->plotLayout()->setRowStretchFactor(2, 1.2);
  // Without a common margin group each rectangle would size its side margins by its own tick
  // labels, and one position along the profile would fall on different pixel columns above and
  // below.
  auto* margins = new QCPMarginGroup(plot_);
  plot_->axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  velocityRect_->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  velocityRect_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("velocity [km/s]"));
  // Both parts move together along the profile.
  connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged),
          velocityRect_->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::setRange));
  // This second direction lets a drag in the lower plot move the upper one. The two connections do
  // not chase each other, because setRange returns without a signal when the axis already has the
  // range asked for.
  connect(velocityRect_->axis(QCPAxis::atBottom),
          qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_->xAxis,
          qOverload<const QCPRange&>(&QCPAxis::setRange));
  LegendBelow(plot_);
  plot_->legend->setWrap(4);

  auto* fields = new QHBoxLayout;
  fields->addWidget(new QLabel(QStringLiteral("Profile from x, y"), this));
  fields->addWidget(seStartX);
  fields->addWidget(seStartY);
  fields->addWidget(new QLabel(QStringLiteral("to x, y"), this));
  fields->addWidget(seEndX);
  fields->addWidget(seEndY);
  fields->addWidget(new QLabel(QStringLiteral("half width"), this));
  fields->addWidget(seHalfWidth);
  fields->addWidget(btAlongStations);
  fields->addStretch(1);
  auto* saving = new QHBoxLayout;
  saving->addWidget(lbInfo, 1);
  saving->addWidget(btSaveSection);
  saving->addWidget(new QLabel(QStringLiteral("Image width"), this));
  saving->addWidget(seImageWidth);
  auto* content = new QWidget(this);
  auto* page = new QVBoxLayout(content);
  page->addLayout(fields);
  page->addLayout(saving);
  page->addWidget(plot_, 1);
  FillWithScrolling(this, content);

  // editingFinished comes on Enter and also when a field merely loses the focus, so
  // TakeProfileFromFields has to cope with fields that nobody changed.
  for (QDoubleSpinBox* field : {seStartX, seStartY, seEndX, seEndY, seHalfWidth})
    connect(field, &QDoubleSpinBox::editingFinished, this, &LineViewPage::TakeProfileFromFields);
  connect(btAlongStations, &QPushButton::clicked, this, &LineViewPage::ProfileAlongStations);
  connect(btSaveSection, &QPushButton::clicked, this, &LineViewPage::btSaveSectionClick);
  // The proposal is worked out at each call, so it follows the survey and folder known at the time
  // of the click. A replacement must return an empty string when nothing is chosen.
  chooseSaveFileName = [this] {
    return AskImageFileName(this, QStringLiteral("Save section as"), ProposedFileName());
  };
}

namespace {

std::vector<TCoord> StationPositions(const std::vector<StationThickness>& stations) {
  std::vector<TCoord> positions;
  positions.reserve(stations.size());
  for (const StationThickness& station : stations) positions.push_back(station.Position);
  return positions;
}

// Compares the coordinates exactly and in order, and ignores the thicknesses. A further iteration
// of the same survey therefore matches, while the same stations in another order count as
// different.
bool SamePositions(const std::vector<StationThickness>& a, const std::vector<StationThickness>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
           return p.Position.X == q.Position.X && p.Position.Y == q.Position.Y;
         });
}

}  // namespace

void LineViewPage::ShowModel(const Model& model, std::vector<StationThickness> stations,
                             const QString& surveyName) {
  // This must come before the assignments below, as it compares the new stations with the old ones
  // and asks whether an earlier model had a result. The first model therefore starts from the
  // stations' own line, and a profile typed during a run survives the next iteration.
  const bool keepProfile = haveModel_ && SamePositions(stations, stations_);
  model_ = model;
  stations_ = std::move(stations);
  surveyName_ = surveyName;
  haveModel_ = model_.HasResult();
  // With a grid spacing of 20 the stations may stray 5 from the line. ProfileAlongStations and the
  // texts read onLine_, so it is set before either is called.
  onLine_ = StationsOnLine(StationPositions(stations_), 0.25 * model_.GridSpacing);
  btSaveSection->setEnabled(haveModel_);
  if (keepProfile)
    Rebuild();
  else
    ProfileAlongStations();
}

void LineViewPage::ProfileAlongStations() {
  SectionProfile profile = StationLine(StationPositions(stations_));
  if (!onLine_) profile.HalfWidth = model_.GridSpacing;
  SetProfile(profile);
}

void LineViewPage::SetProfile(const SectionProfile& profile) {
  // The fields are filled from the profile and not read back, so ends with more than three
  // decimals stay exact in section_.
  section_.Profile = profile;
  ShowProfileInFields();
  Rebuild();
}

void LineViewPage::ShowProfileInFields() {
  const SectionProfile& p = section_.Profile;
  const std::pair<QDoubleSpinBox*, double> values[] = {{seStartX, p.Start.X},
                                                       {seStartY, p.Start.Y},
                                                       {seEndX, p.End.X},
                                                       {seEndY, p.End.Y},
                                                       {seHalfWidth, p.HalfWidth}};
  for (const auto& [field, value] : values) {
    const QSignalBlocker quiet(field);
    field->setValue(value);
  }
}

// The fields show three decimals; a profile taken from them keeps the exact
// ends wherever the user left a field as shown.
void LineViewPage::TakeProfileFromFields() {
  SectionProfile profile = section_.Profile;
  auto take = [](QDoubleSpinBox* field, double& value) {
    // Half a unit of the last decimal, here 0.0005, separates rounding from an edit. An exact
    // 123.45678 is shown as 123.457, a difference of 0.00022, and stays as it was; a typed 123.460
    // differs by 0.00322 and is taken.
    if (std::abs(field->value() - value) >= 0.5 * std::pow(10.0, -field->decimals()))
      value = field->value();
  };
  take(seStartX, profile.Start.X);
  take(seStartY, profile.Start.Y);
  take(seEndX, profile.End.X);
  take(seEndY, profile.End.Y);
  take(seHalfWidth, profile.HalfWidth);
  section_.Profile = profile;
  Rebuild();
}

void LineViewPage::Rebuild() {
  // The assignment below replaces section_ as a whole, so the profile is set aside first and put
  // back afterwards. Without a model the otherwise empty section thus still carries the profile
  // shown in the fields.
  const SectionProfile profile = section_.Profile;
  section_ = haveModel_ ? BuildLineSection(model_, stations_, profile) : LineSection{};
  section_.Profile = profile;
  if (!haveModel_)
    lbInfo->setText(QStringLiteral("Invert to see the section of the model."));
  else if (onLine_)
    lbInfo->setText(QStringLiteral("The shots and receivers lie on a line: the section follows "
                                   "it (%1 stations).")
                        .arg(section_.Stations.size()));
  else
    lbInfo->setText(QStringLiteral("The survey is not a line: the section shows the %1 of %2 "
                                   "shots and receivers within the half width of the profile.")
                        .arg(section_.Stations.size())
                        .arg(stations_.size()));
  // Iterations can arrive while another tab is in front, and several of them then cost a single
  // redraw when the page is shown.
  if (isVisible())
    Redraw();
  else
    dirty_ = true;
}

void LineViewPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (dirty_) Redraw();
}

// Gives for instance "Line section of line1.sgt, iteration 5", and an empty text while there is no
// model with a result. The plot's title and the saved image both take their text from here.
QString LineViewPage::TitleText() const {
  if (!haveModel_) return QString();
  const SectionProfile& p = section_.Profile;
  const QString where = onLine_ ? QStringLiteral("Line section")
                                : QStringLiteral("Section from (%1, %2) to (%3, %4)")
                                      .arg(ShortNumber(p.Start.X), ShortNumber(p.Start.Y),
                                           ShortNumber(p.End.X), ShortNumber(p.End.Y));
  QString title = where;
  if (!surveyName_.isEmpty()) title += QStringLiteral(" of ") + surveyName_;
  return title + QStringLiteral(", iteration %1").arg(model_.IterationNo);
}

// A survey "line.2.sgt" proposes "line.2_section.png", since completeBaseName drops just the last
// extension. Without a folder set, the current directory is used.
QString LineViewPage::ProposedFileName() const {
  const QString base = surveyName_.isEmpty()
                           ? QStringLiteral("section")
                           : QFileInfo(surveyName_).completeBaseName() + QStringLiteral("_section");
  return QDir(saveFolder_.isEmpty() ? QDir::currentPath() : saveFolder_)
      .filePath(base + QStringLiteral(".png"));
}

// A profile along x is drawn against x itself, any other against the
// distance from its start.
void LineViewPage::Redraw() {
  dirty_ = false;
  const SectionProfile& profile = section_.Profile;
  // A profile along x must run toward larger x with exactly equal y at both ends. From (100, 0) to
  // (400, 0) the origin is 100 and a station at distance 50 is drawn at x = 150; run the other
  // way, the same profile is drawn against distance from 0.
  const bool alongX = profile.End.Y == profile.Start.Y && profile.End.X > profile.Start.X;
  const double origin = alongX ? profile.Start.X : 0.0;
  const QString axisLabel =
      alongX ? QStringLiteral("x [m]")
             : QStringLiteral("distance along the profile from (%1, %2) [m]")
                   .arg(ShortNumber(profile.Start.X), ShortNumber(profile.Start.Y));
  plot_->xAxis->setLabel(axisLabel);
  velocityRect_->axis(QCPAxis::atBottom)->setLabel(axisLabel);
  // Graphs and labels are made afresh at each redraw, so no pointer to one may be kept beyond this
  // method. title_ survives the clearing, being a layout element and not an item.
  plot_->clearGraphs();
  plot_->clearItems();
  title_->setText(TitleText());
  // Layers have one refractor fewer than their number, and the maximum keeps a section without
  // layers at 0 instead of -1.
  const int boundaries = std::max(0, section_.Layers - 1);
  plot_->yAxis->setLabel(section_.HasElevations
                             ? QStringLiteral("elevation [m]")
                             : QStringLiteral("elevation relative to the ground [m]"));

  // The ground, and the stations on it.
  QCPGraph* ground = plot_->addGraph();
  ground->setName(QStringLiteral("ground"));
  ground->setObjectName(QStringLiteral("ground"));
  ground->setPen(QPen(Qt::black, 1.5));
  QCPGraph* sources = AddPoints(plot_, QString::fromLatin1(kShotsWord),
                                QCPScatterStyle(QCPScatterStyle::ssTriangle, Qt::red, Qt::red, 7));
  QCPGraph* receivers =
      AddPoints(plot_, QString::fromLatin1(kReceiversWord),
                QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, QColor(0, 0, 160), 6));
  // The range starts inverted, so the first finite value sets both ends. If none arrives, low
  // stays infinite and the axis falls back to -1 to 1 further down.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  auto extend = [&](double value) {
    if (!std::isfinite(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  };
  for (const SectionStation& station : section_.Stations) {
    ground->addData(origin + station.Distance, station.Ground);
    (station.Kind == StationKind::Source ? sources : receivers)
        ->addData(origin + station.Distance, station.Ground);
    extend(station.Ground);
  }

  // Each refractor with its band; unconstrained values apart.
  QCPGraph* unconstrained =
      AddPoints(plot_, QStringLiteral("not constrained by the data"),
                QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::gray), Qt::NoBrush, 6));
  // Entry 0 holds the ground and entry k + 1 the elevations of refractor k, so entry i is the top
  // of layer i and entry i + 1 its base. Unconstrained elevations count here as well, because
  // these values place the labels; they do not widen the axis range.
  std::vector<std::vector<double>> layerTops(static_cast<std::size_t>(boundaries) + 1);
  for (const SectionStation& station : section_.Stations) layerTops[0].push_back(station.Ground);
  for (int k = 0; k < boundaries; ++k) {
    const QColor colour = LayerColour(k + 1);
    QCPGraph* line = plot_->addGraph();
    // Names count layers from 1, indices from 0. Refractor k is the top of the layer with index k
    // + 1, hence k + 2 in the name: k = 0 is the top of the second layer.
    line->setName(QString::fromStdString(TopElevationName(k + 2) + " (top of " + LayerName(k + 2) +
                                         ") ± std"));
    line->setObjectName(QStringLiteral("z%1").arg(k));
    line->setPen(QPen(colour, 1.5));
    line->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, 3));
    QCPGraph* upper = plot_->addGraph();
    QCPGraph* lower = plot_->addGraph();
    upper->setObjectName(QStringLiteral("z%1_upper").arg(k));
    lower->setObjectName(QStringLiteral("z%1_lower").arg(k));
    QColor band = colour;
    band.setAlpha(50);
    upper->setPen(Qt::NoPen);
    lower->setPen(Qt::NoPen);
    lower->setBrush(band);
    // The band is the fill between two graphs that have no pen of their own. The fill belongs to
    // lower and reaches up to upper, so both graphs must exist by now and are given points at the
    // same keys.
    lower->setChannelFillGraph(upper);
    upper->removeFromLegend();
    lower->removeFromLegend();
    for (const SectionStation& station : section_.Stations) {
      const SectionStation::Refractor& r = station.Refractors[static_cast<std::size_t>(k)];
      const bool shown = r.Elevation && r.Constrained;
      // QCustomPlot interrupts a line at NaN, so a station without a constrained value leaves a
      // gap in the line and its band and is not bridged by its neighbours.
      const double z = shown ? *r.Elevation : kNaN;
      line->addData(origin + station.Distance, z);
      upper->addData(origin + station.Distance, shown ? z + r.Std : kNaN);
      lower->addData(origin + station.Distance, shown ? z - r.Std : kNaN);
      if (r.Elevation && !r.Constrained)
        unconstrained->addData(origin + station.Distance, *r.Elevation);
      if (r.Elevation) layerTops[static_cast<std::size_t>(k) + 1].push_back(*r.Elevation);
      if (shown) {
        extend(z - r.Std);
        extend(z + r.Std);
      }
    }
  }

  // Every layer's velocity along the profile, and its median as the layer's
  // label in the section.
  QCPAxis* vx = velocityRect_->axis(QCPAxis::atBottom);
  QCPAxis* vy = velocityRect_->axis(QCPAxis::atLeft);
  double vLow = std::numeric_limits<double>::infinity(), vHigh = -vLow;
  const double length = section_.Profile.Length();
  for (int layer = 0; layer < section_.Layers; ++layer) {
    QCPGraph* curve = plot_->addGraph(vx, vy);
    curve->setName(
        QString::fromStdString(VelocityName(layer + 1) + " (" + LayerName(layer + 1) + ")"));
    curve->setObjectName(QStringLiteral("v%1").arg(layer));
    curve->setPen(QPen(LayerColour(layer), 1.5));
    std::vector<double> constrainedValues;
    double lastTo = kNaN;
    for (const CellSpan& span : section_.Spans) {
      const std::optional<double> v = span.Velocity[static_cast<std::size_t>(layer)];
      const bool constrained = span.VelocityConstrained[static_cast<std::size_t>(layer)];
      const double value = v && constrained ? *v : kNaN;
      // Cells that do not touch must not be joined. After a span from 0 to 10 and before one from
      // 15 to 20, a NaN at 12.5 breaks the curve; halfway between them it also keeps the keys in
      // rising order. The tolerance, relative to the profile's length, absorbs rounding between
      // touching cells.
      if (std::isfinite(lastTo) && std::abs(span.From - lastTo) > 1e-9 * length)
        curve->addData(origin + 0.5 * (lastTo + span.From), kNaN);
      // Two points per cell draw its velocity as a level step, and where two cells touch, the
      // shared key gives a vertical jump.
      curve->addData(origin + span.From, value);
      curve->addData(origin + span.To, value);
      lastTo = span.To;
      if (std::isfinite(value)) {
        constrainedValues.push_back(value);
        vLow = std::min(vLow, value);
        vHigh = std::max(vHigh, value);
      }
    }
    // Each crossed cell with a constrained velocity counts once, however long the stretch of the
    // profile inside it. If the median is not finite, the layer keeps its curve but gets no label.
    const double median = Median(constrainedValues);
    if (!std::isfinite(median)) continue;
    const std::vector<double>& tops =
        layerTops[static_cast<std::size_t>(std::min(layer, boundaries))];
    const double top = Median(tops);
    // The lowest layer has no base, so one is assumed a quarter of the drawn height below its top.
    // With a range from -30 to 10 and a median top of -24, the base is -24 - 0.25 * 40 = -34 and
    // the label stands at -29. At least 1 is taken as the height, so a flat section still leaves
    // room.
    const double bottom = layer < boundaries
                              ? Median(layerTops[static_cast<std::size_t>(layer) + 1])
                              : top - 0.25 * std::max(1.0, high - low);
    if (!std::isfinite(top) || !std::isfinite(bottom)) continue;
    // The assumed base lies outside what the stations contributed, so the range is extended to
    // keep the lowest label in view.
    if (layer == boundaries) extend(bottom);
    auto* label = new QCPItemText(plot_);
    label->setObjectName(QStringLiteral("label_v%1").arg(layer));
    label->position->setAxes(plot_->xAxis, plot_->yAxis);
    label->position->setCoords(origin + 0.5 * length, 0.5 * (top + bottom));
    label->setText(QStringLiteral("%1: %2 ≈ %3 km/s")
                       .arg(QString::fromStdString(LayerName(layer + 1)),
                            QString::fromStdString(VelocityName(layer + 1)),
                            QString::number(median, 'g', 3)));
    label->setColor(LayerColour(layer));
    label->setFont(QFont(font().family(), 9, QFont::Bold));
    label->setBrush(QColor(255, 255, 255, 200));
  }

  if (std::isfinite(low))
    plot_->yAxis->setRange(PaddedRange(low, high));
  else
    plot_->yAxis->setRange(-1.0, 1.0);
  // The lower plot's axis follows through the connections made in the constructor and needs no
  // range of its own here.
  plot_->xAxis->setRange(PaddedRange(origin, origin + length));
  if (std::isfinite(vLow))
    vy->setRange(PaddedRange(vLow, vHigh));
  else
    vy->setRange(0.0, 1.0);
  plot_->replot();
}

void LineViewPage::SaveSection(const QString& path, int width) {
  // A page hidden since the last change still holds the old plot, so it is brought up to date
  // before the image is written.
  if (dirty_) Redraw();
  SavePlotImage(plot_, path, width, TitleText());
}

void LineViewPage::btSaveSectionClick() {
  const QString path = chooseSaveFileName ? chooseSaveFileName() : QString();
  if (path.isEmpty()) return;
  try {
    SaveSection(path, seImageWidth->value());
    // Reached only when SaveSection did not throw, so a failed attempt leaves the proposed folder
    // as it was.
    saveFolder_ = QFileInfo(path).absolutePath();
  } catch (const std::exception& error) {
    QMessageBox::warning(this, QStringLiteral("Save section"),
                         QString::fromStdString(error.what()));
  }
}

}  // namespace stratovel
