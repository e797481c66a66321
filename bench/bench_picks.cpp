// The "Picks" page with 1,000,000 picks: 1,000 shots (a 40 x 25 lattice)
// each recorded by 1,000 geophones (the same lattice, 1 m further east) over
// a two-layer model with 0.2 ms picking noise, on the offscreen platform.
// Prints the time of every interactive action; each should stay under
// 100 ms. Drawing is timed up to a finished (immediate) repaint.
#include <qcustomplot.h>

#include <QApplication>
#include <QUndoStack>
#include <cstdio>
#include <functional>

#include "support/synthetic_survey.h"
#include "survey/layer_assignment.h"
#include "survey/travel_time_reader.h"
#include "ui/dialogs.h"
#include "ui/picks_page.h"
#include "window_bench.h"

namespace {

using stratovel::bench::SilentDialogs;
using stratovel::bench::Time;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  stratovel::testing::SyntheticSurveySpec spec;
  spec.width = 390;
  spec.height = 240;
  // 40 x 25 gives 1,000 shots and as many geophones, hence 1,000 x 1,000 picks.
  spec.sourcesX = spec.receiversX = 40;
  spec.sourcesY = spec.receiversY = 25;
  spec.x0 = 0;
  spec.timeNoise = 0.2;
  stratovel::Survey survey;
  Time(
      "generate and read the survey",
      [&] {
        std::string text = stratovel::testing::SyntheticSurveyText(spec);
        survey = stratovel::ParseTravelTimeText(text, "/bench/million.csv");
      },
      false);
  std::printf("%d picks, %d shots, %d geophones\n", survey.ArrivalCount, survey.SourceCount,
              survey.ReceiverCount);

  SilentDialogs dialogs;
  stratovel::PicksPage page(dialogs);
  page.resize(1200, 800);
  page.show();
  QApplication::processEvents();
  QCustomPlot* plot = page.TimePlot();
  // Unlike a full pass of the event loop, this only repaints; steps whose changes may leave queued
  // work call processEvents themselves before it.
  auto draw = [&] { plot->replot(QCustomPlot::rpImmediateRefresh); };

  Time(
      "load into the page (one shot drawn)",
      [&] {
        // The survey is passed without a move because the bare assignments further down read it
        // again.
        page.SetSurvey(survey);
        draw();
      },
      false);
  Time("draw one shot", [&] {
    page.ShowShots({500});
    draw();
  });
  Time("draw all shots (1,000,000 picks)", [&] {
    page.ShowAllShots();
    QApplication::processEvents();
    draw();
  });
  std::printf("  points drawn: %d\n", page.DrawnPickCount());
  // Nothing has changed since the step above, so the difference between the two times is the cost
  // of preparing the points rather than painting them.
  Time("  of which: repaint of the unchanged plot", draw);
  Time("draw all shots in reduced time", [&] {
    page.SetReducedTime(true, 2.5);
    draw();
  });
  // Back to plain time outside any timed step, so that the zoom and the selection below work on
  // unreduced times.
  page.SetReducedTime(false, 2.5);
  Time("zoom (redraw of the visible part)", [&] {
    plot->xAxis->setRange(0, 60);
    QApplication::processEvents();
    draw();
  });
  // Widens the view again after the zoom; the events are run here so that their cost is not
  // charged to the selection.
  plot->xAxis->setRange(0, 500);
  QApplication::processEvents();
  std::size_t selected = 0;
  // The layer change and the deletion below both act on this selection, so it has to come before
  // them.
  Time("select a rectangle over all shots", [&] {
    selected = page.SelectRectangle(QRectF(QPointF(0, 0), QPointF(40, 1000)), false);
    draw();
  });
  std::printf("  picks selected: %zu\n", selected);
  Time("set the layer of the selection (key 2)", [&] {
    page.SetLayerOfSelection(2);
    draw();
  });
  Time("undo it", [&] {
    page.UndoStack()->undo();
    draw();
  });
  Time("delete the selection", [&] {
    page.DeleteSelection();
    draw();
  });
  // Must precede the assignments, which are meant to be timed on all 1,000,000 picks.
  Time("restore the deleted picks", [&] {
    page.RestoreDeleted();
    draw();
  });
  stratovel::LayerAssignmentOptions two;
  Time("assign 2 layers to all picks", [&] {
    page.AssignLayers(two);
    draw();
  });
  // Calls the library directly on the survey as read, with no page or repaint; what the step above
  // takes beyond this is the page's own share.
  Time("  of which: the assignment itself", [&] { stratovel::AssignLayers(survey, two); });
  stratovel::LayerAssignmentOptions three;
  three.Layers = 3;
  Time("assign 3 layers to all picks", [&] {
    page.AssignLayers(three);
    draw();
  });
  Time("  of which: the assignment itself", [&] { stratovel::AssignLayers(survey, three); });
  Time(
      "edited survey for a run or a save (derived again)",
      [&] { std::printf("  (%d arrivals)\n", page.EditedSurvey().ArrivalCount); }, false);
  return 0;
}
