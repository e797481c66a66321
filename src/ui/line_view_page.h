#pragma once
// The "Section" page: a vertical section of the last completed model along a
// profile (output/line_section.h). Above, the ground and the elevation z<k>
// of each refractor under the sources and receivers near the profile, each
// refractor with a band of ± its standard deviation and each layer labelled
// with its median velocity; below, the velocity of every layer in the cells
// the profile crosses. Refractor values the data did not constrain are drawn
// as grey open circles, not joined into the line.
//
// For a survey whose stations lie on a line the profile follows that line;
// for any other survey it starts along the stations' principal axis with a
// half width of one grid cell, and the user types its ends and half width.
// Distances along the profile and elevations are in the file's distance
// unit, velocities in its distance/time unit (m and km/s for a file in
// metres and milliseconds). "Save section..." writes what is shown as PNG,
// SVG or PDF.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "output/line_section.h"
#include "output/station_table.h"
#include "survey/model.h"

class QCPAxisRect;
class QCPTextElement;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace stratovel {

class LineViewPage : public QWidget {
  Q_OBJECT

 public:
  explicit LineViewPage(QWidget* parent = nullptr);

  // Keeps the model and the thicknesses under its stations and draws their
  // section. The profile is kept when the stations stay the same, else it
  // follows the new stations. surveyName goes into the title.
  void ShowModel(const Model& model, std::vector<StationThickness> stations,
                 const QString& surveyName);

  void SetProfile(const SectionProfile& profile);
  SectionProfile Profile() const { return section_.Profile; }
  // The profile along the stations' line (StationLine), with a half width
  // of one grid cell when they do not lie on a line.
  void ProfileAlongStations();
  // Whether the model's stations lie on a line (within a quarter of a grid cell).
  bool StationsLieOnLine() const { return onLine_; }

  const LineSection& Section() const { return section_; }
  QString TitleText() const;

  // Writes the section as shown (plot_image.h); throws InputOutputError.
  void SaveSection(const QString& path, int width = 0);
  // The folder "Save section..." proposes, and the name it proposes there.
  void SetSaveFolder(const QString& folder) { saveFolder_ = folder; }
  QString ProposedFileName() const;
  // Asks for the file name of btSaveSection; empty when the user cancels.
  // Replaceable for tests; the default is a file dialog.
  std::function<QString()> chooseSaveFileName;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Rebuild();
  void Redraw();
  void ShowProfileInFields();
  void TakeProfileFromFields();
  void btSaveSectionClick();

  Model model_;
  std::vector<StationThickness> stations_;
  QString surveyName_;
  LineSection section_;
  bool haveModel_ = false;
  bool onLine_ = false;
  bool dirty_ = false;
  QString saveFolder_;

  QDoubleSpinBox* seStartX;
  QDoubleSpinBox* seStartY;
  QDoubleSpinBox* seEndX;
  QDoubleSpinBox* seEndY;
  QDoubleSpinBox* seHalfWidth;
  QPushButton* btAlongStations;
  QPushButton* btSaveSection;
  QSpinBox* seImageWidth;
  QLabel* lbInfo;
  QCustomPlot* plot_;
  QCPTextElement* title_;
  QCPAxisRect* velocityRect_;
};

}  // namespace stratovel
