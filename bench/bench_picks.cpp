// The "Picks" page with 1,000,000 picks: 1,000 shots (a 40 x 25 lattice)
// each recorded by 1,000 geophones (the same lattice, 1 m further east) over
// a two-layer model with 0.2 ms picking noise, on the offscreen platform.
// Prints the time of every interactive action; each should stay under
// 100 ms. Drawing is timed up to a finished (immediate) repaint.
#include <qcustomplot.h>
#include <time.h>

#include <QApplication>
#include <QUndoStack>
#include <chrono>
#include <cstdio>
#include <functional>

#include "support/synthetic_survey.h"
#include "survey/layer_assignment.h"
#include "survey/travel_time_reader.h"
#include "ui/dialogs.h"
#include "ui/picks_page.h"

namespace {

class SilentDialogs : public stratovel::Dialogs {
 public:
  void ShowErrorAbort(const QString&) override {}
  void ShowError(const QString&) override {}
  bool ConfirmQuit() override { return false; }
  std::optional<QString> OpenFileName(const QString&, const QStringList&) override {
    return std::nullopt;
  }
  std::optional<QString> SaveFileName(const QString&) override { return std::nullopt; }
  bool ExecModal(QDialog&) override { return false; }
};

// Processor time of the whole process, so that work spread over several
// threads counts in full.
double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Wall-clock and CPU time of the action; on a shared machine the CPU time
// is the figure that tells what the action costs.
double Time(const char* what, const std::function<void()>& action, bool interactive = true) {
  const double cpuStart = CpuMs();
  const auto start = std::chrono::steady_clock::now();
  action();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuMs() - cpuStart;
  std::printf("%-52s %9.1f ms wall %9.1f ms CPU%s\n", what, ms, cpu,
              interactive ? (cpu < 100 ? "" : "  (over 100 ms)") : "  (not interactive)");
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  stratovel::testing::SyntheticSurveySpec spec;
  spec.width = 390;
  spec.height = 240;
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
  auto draw = [&] { plot->replot(QCustomPlot::rpImmediateRefresh); };

  Time(
      "load into the page (one shot drawn)",
      [&] {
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
  Time("  of which: repaint of the unchanged plot", draw);
  Time("draw all shots in reduced time", [&] {
    page.SetReducedTime(true, 2.5);
    draw();
  });
  page.SetReducedTime(false, 2.5);
  Time("zoom (redraw of the visible part)", [&] {
    plot->xAxis->setRange(0, 60);
    QApplication::processEvents();
    draw();
  });
  plot->xAxis->setRange(0, 500);
  QApplication::processEvents();
  std::size_t selected = 0;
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
  Time("restore the deleted picks", [&] {
    page.RestoreDeleted();
    draw();
  });
  stratovel::LayerAssignmentOptions two;
  Time("assign 2 layers to all picks", [&] {
    page.AssignLayers(two);
    draw();
  });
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
