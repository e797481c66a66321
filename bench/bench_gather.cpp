// The "Gathers" page with three shots of 1,000 traces of 2,000 samples
// (0.25 ms): a first break at 2 km/s, a later 0.5 km/s wave and noise, on
// the offscreen platform. Prints the time of every interactive action; each
// should stay under 100 ms. Drawing is timed up to a finished (immediate)
// repaint.
#include <qcustomplot.h>

#include <QApplication>
#include <QUndoStack>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "records/shot_record.h"
#include "ui/dialogs.h"
#include "ui/gather_page.h"
#include "window_bench.h"

namespace {

using stratovel::bench::SilentDialogs;
using stratovel::bench::Time;

// A Ricker wavelet of 40 Hz at the first break and one of 15 Hz, ten times
// stronger, for the surface wave.
stratovel::ShotGather Gather(int shot, std::mt19937& random) {
  // Built anew for each gather, while the generator is the caller's and runs on from shot to shot,
  // so the three gathers carry different noise.
  std::normal_distribution<float> noise(0.0f, 0.02f);
  stratovel::ShotGather gather;
  gather.ShotNumber = shot;
  gather.Path = "/bench/" + std::to_string(shot) + ".dat";
  const double source = 250.0 * shot;
  for (int i = 0; i < 1000; ++i) {
    stratovel::RecordTrace trace;
    trace.SampleIntervalMs = 0.25;
    trace.Channel = i + 1;
    trace.Source.X = source;
    trace.Receiver.X = 1.0 * i;
    const double offset = std::abs(trace.Receiver.X - source);
    // Metres divided by km/s give milliseconds. At 200 m offset the first break is at 200 / 2 + 5
    // = 105 ms and the surface wave at 200 / 0.5 + 10 = 410 ms. The last sample is at 499.75 ms,
    // so beyond about 245 m the surface wave peaks after the end of the trace.
    const double first = offset / 2.0 + 5.0, surface = offset / 0.5 + 10.0;  // ms
    trace.Samples.resize(2000);
    for (std::size_t k = 0; k < trace.Samples.size(); ++k) {
      const double t = 0.25 * static_cast<double>(k);
      // Peaks at 1 when t equals at; the division by 1000 turns milliseconds into seconds to match
      // hz.
      auto ricker = [t](double at, double hz) {
        const double a = M_PI * hz * (t - at) / 1000.0;
        return (1.0 - 2.0 * a * a) * std::exp(-a * a);
      };
      trace.Samples[k] =
          static_cast<float>(ricker(first, 40.0) + 10.0 * ricker(surface, 15.0)) + noise(random);
    }
    gather.Traces.push_back(std::move(trace));
  }
  return gather;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin when constructed; a
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::mt19937 random(7);
  std::vector<stratovel::ShotGather> gathers;
  for (int shot = 0; shot < 3; ++shot) gathers.push_back(Gather(shot, random));

  SilentDialogs dialogs;
  stratovel::GatherPage page(dialogs);
  page.resize(1200, 800);
  page.show();
  QApplication::processEvents();
  QCustomPlot* plot = page.Plot();
  // Pending events run first, so work the page has queued is counted in the step that caused it;
  // the immediate refresh then paints before returning instead of queueing another repaint.
  auto draw = [&] {
    QApplication::processEvents();
    plot->replot(QCustomPlot::rpImmediateRefresh);
  };
  Time("load three shots, process and draw the first", [&] {
    page.SetGathers(std::move(gathers));
    page.ShowWholeGather();
    draw();
  });
  const stratovel::GatherDisplay displays[] = {stratovel::GatherDisplay::Wiggle,
                                               stratovel::GatherDisplay::VariableArea,
                                               stratovel::GatherDisplay::Image};
  const char* names[] = {"draw the whole gather as wiggles", "draw it as variable area",
                         "draw it as an image"};
  for (int d = 0; d < 3; ++d) {
    // The two arrays are matched by index, so a display added to one needs its label at the same
    // place in the other.
    Time(names[d], [&] {
      page.SetDisplay(displays[d]);
      draw();
    });
    std::printf("  traces drawn: %d, points: %lld\n", page.TracesPlottable()->DrawnTraceCount(),
                page.TracesPlottable()->DrawnPointCount());
  }
  page.SetDisplay(stratovel::GatherDisplay::VariableArea);
  Time("zoom to 100 traces and 200 ms", [&] {
    plot->xAxis2->setRange(200, 300);
    plot->yAxis->setRange(0, 200);
    draw();
  });
  Time("pan by 20 traces", [&] {
    plot->xAxis2->moveRange(20);
    draw();
  });
  Time("switch on a 10-200 Hz band-pass", [&] {
    stratovel::DisplayProcessing processing = page.Processing();
    processing.LowCutHz = 10.0;
    processing.HighCutHz = 200.0;
    page.SetProcessing(processing);
    draw();
  });
  Time("AGC over 50 ms instead", [&] {
    // Starts from the page's current settings, not from defaults, so only the scaling and its
    // window change.
    stratovel::DisplayProcessing processing = page.Processing();
    processing.Scaling = stratovel::TraceScaling::Agc;
    processing.AgcWindowMs = 50.0;
    page.SetProcessing(processing);
    draw();
  });
  Time("pick 100 traces along a line", [&] {
    // Follows the first break of the shot at 0 m: 200 / 2 + 5 = 105 ms and 300 / 2 + 5 = 155 ms.
    page.SetPicksAlongLine(200, 105, 300, 155);
    draw();
  });
  Time("undo it", [&] {
    page.UndoStack()->undo();
    draw();
  });
  Time("next shot (processed and drawn)", [&] {
    page.NextGather();
    draw();
  });
  return 0;
}
