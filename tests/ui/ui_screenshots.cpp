// Writes screenshots of the main window after a run (at its initial size and
// at twice that), both pages of the configuration dialog and the about box
// (also at twice its size) into the directory given as the first argument; then, after a run on the
// dipping example at grid spacing 10, the "Model" page (velocity, thickness and ray coverage maps,
// the velocity map with unconstrained values shown, and with the site's ground elevations loaded
// the refractor's elevation) and the "Fit" page; then the "Picks" page of that example. Run under
// xvfb-run to use the X11 platform. With a .sgt file of a line as the second
// argument, only the "Section" page and all shots of that line.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "fake_dialogs.h"
#include "records/shot_record.h"
#include "survey/sgt_file.h"
#include "survey_fixture.h"
#include "ui/fit_page.h"
#include "ui/gather_page.h"
#include "ui/main_window.h"
#include "ui/model_map_page.h"
#include "ui/picks_page.h"

using stratovel::testing::FakeDialogs;

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool Save(QWidget& widget, const QString& path) {
  Settle();
  const bool saved = widget.grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
  return saved;
}

// The result pages after a run on the dipping example, in a window large
// enough to read them.
bool SaveResultPages(const QString& out, const QString& dataDir) {
  const QString survey = dataDir + QStringLiteral("/dipping.txt");
  QFile::remove(survey);
  if (!QFile::copy(QStringLiteral(STRATOVEL_SOURCE_DIR "/examples/dipping/dipping.txt"), survey)) {
    std::printf("FAILED to copy the dipping example\n");
    return false;
  }
  auto fake = std::make_unique<FakeDialogs>();
  FakeDialogs* dialogs = fake.get();
  stratovel::TfrmMain window(std::move(fake));
  window.resize(1100, 760);
  window.show();
  dialogs->openName = survey;
  window.findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
  // A first run at 1 m cells, caught while it works, shows the progress bar
  // and the Cancel button; it is then cancelled.
  window.CurrentSettings().GridSpacing = 1.0;
  window.findChild<QAction*>(QStringLiteral("miRun"))->trigger();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 2500 && window.RunInProgress())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  bool ok = Save(window, out + QStringLiteral("/main-window-running.png"));
  window.CancelRun();
  window.WaitForRun();

  window.CurrentSettings().GridSpacing = 10.0;
  window.findChild<QAction*>(QStringLiteral("miRun"))->trigger();
  window.WaitForRun();
  for (const FakeDialogs::Message& message : dialogs->messages)
    std::printf("message: %s\n", qPrintable(message.text));

  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("pcKnown"));
  auto* modelPage = window.findChild<stratovel::ModelMapPage*>(QStringLiteral("tsModel"));
  auto* fitPage = window.findChild<stratovel::FitPage*>(QStringLiteral("tsFit"));
  pages->setCurrentWidget(modelPage);
  ok = modelPage->SelectQuantity(QStringLiteral("v1")) && ok;
  ok = Save(window, out + QStringLiteral("/model-map.png")) && ok;
  ok = modelPage->SelectQuantity(QStringLiteral("d0")) && ok;
  ok = Save(window, out + QStringLiteral("/model-thickness.png")) && ok;
  ok = modelPage->SelectQuantity(QStringLiteral("rays1")) && ok;
  ok = Save(window, out + QStringLiteral("/model-coverage.png")) && ok;
  modelPage->findChild<QCheckBox*>(QStringLiteral("cbShowUnconstrained"))->setChecked(true);
  ok = modelPage->SelectQuantity(QStringLiteral("v1")) && ok;
  ok = Save(window, out + QStringLiteral("/model-map-unconstrained.png")) && ok;
  modelPage->findChild<QCheckBox*>(QStringLiteral("cbShowUnconstrained"))->setChecked(false);
  dialogs->elevationName = QStringLiteral(STRATOVEL_SOURCE_DIR "/examples/dipping/ground.csv");
  window.findChild<QAction*>(QStringLiteral("miLoadElevations"))->trigger();
  ok = modelPage->SelectQuantity(QStringLiteral("z0")) && ok;
  ok = Save(window, out + QStringLiteral("/model-elevation.png")) && ok;
  ok = modelPage->SelectQuantity(QStringLiteral("elevation")) && ok;
  ok = Save(window, out + QStringLiteral("/model-ground.png")) && ok;
  pages->setCurrentWidget(fitPage);
  ok = fitPage->SelectSource(12) && ok;
  ok = Save(window, out + QStringLiteral("/fit-mean-residuals.png")) && ok;
  fitPage->findChild<QComboBox*>(QStringLiteral("cbResiduals"))->setCurrentIndex(1);
  ok = Save(window, out + QStringLiteral("/fit.png")) && ok;
  return ok;
}

// The "Picks" page on the dipping example: one shot with a selection, all
// shots in reduced time, and one shot with the predicted times of a run.
bool SavePicksPage(const QString& out, const QString& dataDir) {
  const QString survey = dataDir + QStringLiteral("/dipping.txt");
  auto fake = std::make_unique<FakeDialogs>();
  FakeDialogs* dialogs = fake.get();
  stratovel::TfrmMain window(std::move(fake));
  window.resize(1100, 760);
  window.show();
  dialogs->openName = survey;
  window.findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("pcKnown"));
  auto* picks = window.findChild<stratovel::PicksPage*>(QStringLiteral("tsPicks"));
  pages->setCurrentWidget(picks);
  picks->ShowShots({12});
  Settle();
  picks->SelectRectangle(QRectF(QPointF(20, 0), QPointF(45, 100)), false);
  bool ok = Save(window, out + QStringLiteral("/picks.png"));
  picks->ClearSelection();
  picks->ShowAllShots();
  picks->SetReducedTime(true, 2.5);
  ok = Save(window, out + QStringLiteral("/picks-all-reduced.png")) && ok;
  picks->SetReducedTime(false, 2.5);
  picks->ShowShots({0, 4});
  window.CurrentSettings().GridSpacing = 10.0;
  window.findChild<QAction*>(QStringLiteral("miRun"))->trigger();
  window.WaitForRun();
  ok = Save(window, out + QStringLiteral("/picks-predicted.png")) && ok;
  return ok;
}

// The "Model" page after a run on a single line (every position at y = 0),
// whose grid is one cell high: v0 and v1.
bool SaveLineMaps(const QString& out, const QString& dataDir) {
  QString line;
  for (const QString& record :
       stratovel::testing::TwoLayerSurveyText().split('\n', Qt::SkipEmptyParts))
    if (record.section(' ', 1, 1) == QStringLiteral("0")) line += record + '\n';
  const QString survey = dataDir + QStringLiteral("/line.csv");
  QFile file(survey);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(line.toUtf8());
  file.close();
  auto fake = std::make_unique<FakeDialogs>();
  FakeDialogs* dialogs = fake.get();
  stratovel::TfrmMain window(std::move(fake));
  window.resize(1100, 500);
  window.show();
  dialogs->openName = survey;
  window.findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
  window.findChild<QAction*>(QStringLiteral("miRun"))->trigger();
  window.WaitForRun();
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("pcKnown"));
  auto* model = window.findChild<stratovel::ModelMapPage*>(QStringLiteral("tsModel"));
  pages->setCurrentWidget(model);
  bool ok = true;
  for (const char* quantity : {"v0", "v1"}) {
    model->SelectQuantity(QString::fromLatin1(quantity));
    ok =
        Save(window, out + QStringLiteral("/line-map-%1.png").arg(QString::fromLatin1(quantity))) &&
        ok;
  }
  return ok;
}

// The "Gathers" page on the field line's first shot with the picks a person
// made on it (from its .sgt file, matched to the traces by their source and
// receiver positions).
bool SaveGatherPage(const QString& out) {
  const QString records =
      QStringLiteral(STRATOVEL_SOURCE_DIR "/tests/data/records/field_example_02");
  auto fake = std::make_unique<FakeDialogs>();
  FakeDialogs* dialogs = fake.get();
  stratovel::TfrmMain window(std::move(fake));
  window.resize(1100, 760);
  window.show();
  dialogs->recordNames = QStringList{records + QStringLiteral("/1.dat")};
  window.findChild<QAction*>(QStringLiteral("miOpenRecords"))->trigger();
  auto* page = window.findChild<stratovel::GatherPage*>(QStringLiteral("tsGathers"));
  if (!page || page->GatherCount() == 0) {
    std::printf("FAILED to open the field record\n");
    return false;
  }
  const QString sgt =
      QStringLiteral("/work/shared/records/field_example_02/picks/field_example_02.sgt");
  std::vector<stratovel::GatherPicks> picks(1);
  try {
    const stratovel::Survey person = stratovel::ReadSgtFile(sgt.toStdString());
    const stratovel::ShotGather& gather = page->Gather(0);
    picks[0].PerTrace.resize(gather.Traces.size());
    for (std::size_t i = 0; i < person.TimeData.size(); ++i) {
      const stratovel::TCoord& s =
          person.SourceXY[static_cast<std::size_t>(person.TimeData[i].Source)];
      for (std::size_t t = 0; t < gather.Traces.size(); ++t) {
        const stratovel::RecordTrace& trace = gather.Traces[t];
        if (std::abs(trace.Source.X - s.X) > 0.01 ||
            std::abs(trace.Receiver.X - person.ReceiverXY[i].X) > 0.01)
          continue;
        picks[0].PerTrace[t] =
            stratovel::TracePick{person.RawTime[i], 0.5, stratovel::PickOrigin::Manual};
      }
    }
  } catch (const std::exception& error) {
    std::printf("no picks: %s\n", error.what());
  }
  std::vector<stratovel::ShotGather> gathers = page->Gathers();
  page->SetGathers(std::move(gathers), std::move(picks));
  window.findChild<QTabWidget*>(QStringLiteral("pcKnown"))->setCurrentWidget(page);
  page->SetCurrentTrace(8);
  return Save(window, out + QStringLiteral("/gather.png"));
}

// A real line (a .sgt file with times in seconds, given as the second
// argument): layers assigned as Inversion > Assign layers does (2 layers),
// a run at 1 m cells, then the "Section" page and all shots of the "Picks"
// page; before the run, the fifth shot with the assignment's segments.
bool SaveRealLine(const QString& out, const QString& sgt) {
  auto fake = std::make_unique<FakeDialogs>();
  FakeDialogs* dialogs = fake.get();
  stratovel::TfrmMain window(std::move(fake));
  window.resize(1100, 760);
  window.show();
  dialogs->openName = sgt;
  dialogs->sgtTimeUnit = stratovel::TimeUnit::Seconds;
  window.findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("pcKnown"));
  auto* picks = window.findChild<stratovel::PicksPage*>(QStringLiteral("tsPicks"));
  if (!picks->AssignLayers(stratovel::LayerAssignmentOptions{})) return false;
  pages->setCurrentWidget(picks);
  picks->ShowShots({4});
  bool ok = Save(window, out + QStringLiteral("/line-picks-assignment.png"));
  window.CurrentSettings().GridSpacing = 1.0;
  window.findChild<QAction*>(QStringLiteral("miRun"))->trigger();
  window.WaitForRun();
  for (const FakeDialogs::Message& message : dialogs->messages)
    std::printf("message: %s\n", qPrintable(message.text));
  pages->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("tsSection")));
  ok = Save(window, out + QStringLiteral("/line-section.png")) && ok;
  pages->setCurrentWidget(picks);
  picks->ShowAllShots();
  ok = Save(window, out + QStringLiteral("/line-picks-all.png")) && ok;
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);

  if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("gathers"))
    return SaveGatherPage(out) ? 0 : 1;
  if (argc > 2 && QString::fromLocal8Bit(argv[2]).endsWith(QStringLiteral(".sgt")))
    return SaveRealLine(out, QString::fromLocal8Bit(argv[2])) ? 0 : 1;

  QTemporaryDir data;
  const QString survey = data.filePath(QStringLiteral("line1.csv"));
  QFile file(survey);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(stratovel::testing::TwoLayerSurveyText().toUtf8());
  file.close();

  auto fake = std::make_unique<FakeDialogs>();
  FakeDialogs* dialogs = fake.get();
  stratovel::TfrmMain window(std::move(fake));
  window.show();
  Settle();

  dialogs->openName = survey;
  window.findChild<QAction*>(QStringLiteral("miOpen"))->trigger();
  auto* table = window.findChild<QTableWidget*>(QStringLiteral("SgKnownVel"));
  const char* row[] = {"16", "0", "3", "2"};
  for (int column = 0; column < 4; ++column)
    table->setItem(0, column, new QTableWidgetItem(QString::fromLatin1(row[column])));
  window.findChild<QAction*>(QStringLiteral("miRun"))->trigger();
  window.WaitForRun();
  for (const FakeDialogs::Message& message : dialogs->messages)
    std::printf("message: %s\n", qPrintable(message.text));
  bool ok = Save(window, out + QStringLiteral("/main-window.png"));
  // The layouts at twice the initial size.
  const QSize initial = window.size();
  window.resize(initial * 2);
  ok = Save(window, out + QStringLiteral("/main-window-large.png")) && ok;
  window.resize(initial);

  dialogs->onModal = [&](QDialog& dialog) {
    auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ok = Save(dialog, out + QStringLiteral("/configure-1.png")) && ok;
    pages->setCurrentIndex(1);
    ok = Save(dialog, out + QStringLiteral("/configure-2.png")) && ok;
    return false;
  };
  window.findChild<QAction*>(QStringLiteral("miConfigure"))->trigger();

  dialogs->onModal = [&](QDialog& dialog) {
    ok = Save(dialog, out + QStringLiteral("/about.png")) && ok;
    dialog.resize(dialog.size() * 2);
    ok = Save(dialog, out + QStringLiteral("/about-large.png")) && ok;
    return false;
  };
  window.findChild<QAction*>(QStringLiteral("miAbout"))->trigger();
  ok = SaveLineMaps(out, data.path()) && ok;
  ok = SaveResultPages(out, data.path()) && ok;
  ok = SavePicksPage(out, data.path()) && ok;
  ok = SaveGatherPage(out) && ok;
  return ok ? 0 : 1;
}
