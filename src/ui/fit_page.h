#pragma once
// The "Fit" page: how well the last completed model explains the picks.
// For the source chosen in a list, the observed arrival times against
// source-receiver distance, marked by layer, with the times the model
// predicts in a colour of their own: the solved system's times for the
// refracted waves, the tabulated model's forward times for the direct waves;
// the RMS residual of that source and of the whole survey; the
// RMS after each iteration of the run; and a map of the mean residual
// (observed − predicted) at every receiver, over all sources or over the
// chosen one, on a diverging colour scale centred on zero. Times are in the file's time unit,
// distances in its distance unit.

#include <QWidget>

#include "survey/model.h"

class QCPColorScale;
class QComboBox;
class QCPGraph;
class QCPTextElement;
class QCustomPlot;
class QLabel;
class QListWidget;

namespace stratovel {

class ColouredScatter;
class EqualAspectPlot;

class FitPage : public QWidget {
  Q_OBJECT

 public:
  explicit FitPage(QWidget* parent = nullptr);

  // Keeps a copy of the model's fit and draws it (at once when the page is
  // visible, else when it is next shown). The chosen source stays chosen
  // when the new model has it.
  void ShowModel(const Model& model);

  // Chooses a source by its index in Model::Sources; false when there is no
  // such source.
  bool SelectSource(int source);
  int CurrentSource() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillSourceList();
  void Redraw();
  void DrawSource();
  void DrawHistory();
  void DrawResiduals();

  Model model_;
  bool haveModel_ = false;
  bool dirty_ = false;

  QListWidget* lstSources;
  QComboBox* cbResiduals;
  QLabel* lbSourceRms;
  QLabel* lbSurveyRms;
  QCustomPlot* fitPlot_;
  QCPTextElement* fitTitle_;
  QCustomPlot* rmsPlot_;
  EqualAspectPlot* residualPlot_;
  QCPColorScale* residualScale_;
  ColouredScatter* residuals_;
  QCPGraph* residualSources_;
  QCPGraph* chosenSource_;
};

}  // namespace stratovel
