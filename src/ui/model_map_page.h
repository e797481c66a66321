#pragma once
// The "Model" page: a plan-view map of one quantity of the last completed
// model (chosen from the result table's columns, in file units) with its
// colour scale, sources and receivers drawn over it, a readout of the value
// under the mouse pointer and a button that saves the map as an image.
//
// Everything is drawn where model_quantities.h places it, as the exports
// register it: velocities as cells, the value of row (ix, iy) filling the
// cell from its node (XMin + ix·GridSpacing, YMin + iy·GridSpacing) to the
// next node. Thicknesses exist only under sources and receivers and are
// drawn as coloured markers at the node whose row holds them, where the
// exports put them: a station off the nodes at the south-west corner of its
// cell; stations sharing a cell share that node and its one value, and the
// readout names them all. Cells and markers
// without a value (-1 in the table) are left blank / drawn as grey crosses.
//
// Values the data did not constrain (QuantityConstrained, from the flags of
// survey/value_flags.h: no ray in the cell, a velocity rejected for the
// a-priori one or not faster than the layer above, a thickness without a
// non-zero delay coefficient, a value that repeats the prior; the readout
// and the map's tooltip give the reason) are left blank / drawn as grey
// crosses too,
// unless "Show unconstrained values" is ticked; then they are drawn in their
// colour and hatched. The colour scale counts them only where no value is
// constrained and they are shown: by default it spans the 2nd to the 98th
// percentile of the constrained values shown
// (output/percentile_range.h), or the limits the user sets when "auto" is
// unticked. Each quantity keeps its own choice: limits set for v1 do not
// apply to std_v1.

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "survey/model.h"
#include "ui/map_display_choices.h"
#include "ui/map_quantity.h"

class QCPColorMap;
class QCPColorScale;
class QCPGraph;
class QCPRange;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace stratovel {

class CellHatching;
class ColouredScatter;
class EqualAspectPlot;

class ModelMapPage : public QWidget {
  Q_OBJECT

 public:
  explicit ModelMapPage(QWidget* parent = nullptr);

  // Keeps a copy of the model and draws it (at once when the page is
  // visible, else when it is next shown). The chosen quantity stays chosen
  // when the new model has it.
  void ShowModel(const Model& model);

  // Chooses a quantity by its table name ("v1", "std_d0"); false when the
  // model has no such quantity.
  bool SelectQuantity(const QString& name);
  QString CurrentQuantityName() const;

  // The survey's file name, which the title of a saved map carries.
  void SetSurveyName(const QString& name) { surveyName_ = name; }
  // The title a saved map carries: the quantity, its unit, the survey and
  // the iteration; empty without a model.
  QString MapTitle() const;

  // Smallest and largest constrained value of the quantity (file units);
  // found is false when it has none.
  QCPRange ValueRange(bool& found) const;

  // The percentiles of the constrained values that the automatic colour
  // scale spans.
  static constexpr double kAutoLowerPercent = 2.0;
  static constexpr double kAutoUpperPercent = 98.0;

  // Writes the map as it is shown, with equal scales on both axes, to a file
  // whose format follows the name's extension: ".png", ".svg" or ".pdf" (any
  // case). A PNG is `width` pixels wide (0: the width shown on screen) and as
  // high as the shown map's proportions give; SVG and PDF take the size on
  // screen. Throws InputOutputError when the extension is none of these or
  // the file cannot be written.
  void SaveMap(const QString& path, int width = 0);
  // The size of the map on screen, in pixels.
  QSize MapSize() const;

  // Asks for the file name of btSaveMap; returns an empty text when the user
  // cancels. Replaceable for tests; the default is a file dialog.
  std::function<QString()> chooseSaveFileName;

  // The save dialog starts in folder with <surveyBase>_<quantity>.png; after
  // a save, in the folder saved to.
  void SetSaveProposal(const QString& folder, const QString& surveyBase);
  QString ProposedFileName() const;

  // The readout's text for a position in the plot's pixels.
  QString ReadoutAt(const QPointF& pixel) const;

  // The display choices: whether unconstrained values are shown, and the
  // colour limits the user set for each quantity (a quantity without them
  // has the automatic scale). Setting them shows the chosen quantity's.
  MapDisplayChoices DisplayChoices() const;
  void SetDisplayChoices(const MapDisplayChoices& choices);

 signals:
  // The user changed a display choice.
  void displayChoicesChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillQuantityList();
  void Redraw();
  void DrawGrid(const ModelQuantity& quantity);
  void DrawPoints(const ModelQuantity& quantity);
  void SetColourRange(bool found, const QCPRange& range);
  void ApplyColourRange(const ModelQuantity& quantity);
  void RedrawWhenShown();
  void ShowColourRangeOfQuantity();
  void TakeColourRange();
  // The value drawn at node (ix, iy): NaN where there is none or where it
  // is unconstrained and hidden; hatched tells whether to hatch it.
  double ShownValue(const ModelQuantity& quantity, int ix, int iy, bool& hatched) const;
  // alsoUnconstrained: every value the quantity has where it is drawn.
  std::vector<double> ConstrainedValues(const ModelQuantity& quantity,
                                        bool alsoUnconstrained = false) const;
  void btSaveMapClick();
  QString DefaultSaveFileName();

  Model model_;
  bool haveModel_ = false;
  bool dirty_ = false;
  std::vector<ModelQuantity> quantities_;
  std::map<std::string, ColourLimits> colourRanges_;

  QComboBox* cbQuantity;
  QPushButton* btSaveMap;
  QSpinBox* seImageWidth;
  QCheckBox* cbShowUnconstrained;
  QCheckBox* cbAutoRange;
  QDoubleSpinBox* seColourMin;
  QDoubleSpinBox* seColourMax;
  CellHatching* hatching_;
  QLabel* lbTitle;
  QLabel* lbReadout;
  EqualAspectPlot* plot_;
  QCPColorMap* colourMap_;
  QCPColorScale* colourScale_;
  ColouredScatter* receiverValues_;
  ColouredScatter* sourceValues_;
  QCPGraph* receiverGraph_;
  QCPGraph* sourceGraph_;
  QString lastSaveDir_;
  QString surveyName_;
  QString surveyBase_;
};

}  // namespace stratovel
