// Writes screenshots of the main window after a run (at its initial size and
// at twice that), both pages of the configuration dialog and the about box
// (also at twice its size) into the directory given as the first argument; then, after a run on the
// dipping example at grid spacing 10, the "Model" page (velocity, thickness and ray coverage maps,
// the velocity map with unconstrained values shown, and with the site's ground elevations loaded
// the refractor's elevation) and the "Fit" page; then the "Picks" page of that example. Run under
// xvfb-run to use the X11 platform. With a .sgt file of a line as the second
// argument, only the "Section" page and all shots of that line; with
// "gathers" as the second argument, only the "Gathers" page, on the shot
// records of the folder given third (default: the field record among the
// test data): variable area (gather.png), image, and wiggles by channel
// with AGC and a band-pass.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "fake_dialogs.h"
#include "survey/layer_assignment.h"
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
  // The map as "Save map..." writes it, with its title.
  try {
    modelPage->SaveMap(out + QStringLiteral("/model-map-saved.png"));
  } catch (const std::exception& error) {
    std::printf("saving the map failed: %s\n", error.what());
    ok = false;
  }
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

// The "Gathers" page on the shot records in recordDir (every .dat file):
// all shots picked automatically, the picks used as the survey, two layers
// assigned and a run at 5 m cells; then a middle shot with the times the
// model predicts and one pick corrected by hand.
bool SaveGatherPage(const QString& out, const QString& recordDir) {
  // "Use picks" names the survey beside the first record, so the run writes
  // its tables there: work on copies, never in the folder given.
  QTemporaryDir copies;
  QStringList records;
  for (const QString& name :
       QDir(recordDir).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name)) {
    records << copies.filePath(name);
    if (!QFile::copy(QDir(recordDir).filePath(name), records.back())) {
      std::printf("FAILED to copy %s\n", qPrintable(name));
      return false;
    }
  }
  std::sort(records.begin(), records.end(), [](const QString& a, const QString& b) {
    return QFileInfo(a).baseName().toInt() < QFileInfo(b).baseName().toInt();
  });
  auto fake = std::make_unique<FakeDialogs>();
  FakeDialogs* dialogs = fake.get();
  stratovel::TfrmMain window(std::move(fake));
  window.resize(1100, 760);
  window.show();
  dialogs->recordNames = records;
  window.findChild<QAction*>(QStringLiteral("miOpenRecords"))->trigger();
  auto* page = window.findChild<stratovel::GatherPage*>(QStringLiteral("tsGathers"));
  if (!page || page->GatherCount() == 0) {
    std::printf("FAILED to open the records in %s\n", qPrintable(recordDir));
    return false;
  }
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("pcKnown"));
  pages->setCurrentWidget(page);
  page->PickAutomatically(true);
  window.findChild<QPushButton*>(QStringLiteral("btUsePicks"))->click();
  auto* picks = window.findChild<stratovel::PicksPage*>(QStringLiteral("tsPicks"));
  stratovel::LayerAssignmentOptions two;
  picks->AssignLayers(two);
  window.CurrentSettings().GridSpacing = 5.0;
  window.findChild<QAction*>(QStringLiteral("miRun"))->trigger();
  window.WaitForRun();
  for (const FakeDialogs::Message& message : dialogs->messages)
    std::printf("message: %s\n", qPrintable(message.text));
  pages->setCurrentWidget(page);
  page->ShowGather(page->GatherCount() / 2);
  page->ShowWholeGather();
  const int trace = 9;
  if (page->Picks(page->CurrentGather()).PerTrace[trace])
    page->SetPickRange(trace, page->Picks(page->CurrentGather()).PerTrace[trace]->TimeMs - 1.0,
                       page->Picks(page->CurrentGather()).PerTrace[trace]->TimeMs + 2.0);
  for (const QString& line : page->CheckPicks()) std::printf("%s\n", qPrintable(line));
  bool ok = Save(window, out + QStringLiteral("/gather.png"));
  page->SetDisplay(stratovel::GatherDisplay::Image);
  ok = Save(window, out + QStringLiteral("/gather-image.png")) && ok;
  page->SetDisplay(stratovel::GatherDisplay::Wiggle);
  page->SetTraceAxis(stratovel::GatherAxis::Channel);
  stratovel::DisplayProcessing agc = page->Processing();
  agc.Scaling = stratovel::TraceScaling::Agc;
  agc.LowCutHz = 20.0;
  agc.HighCutHz = 250.0;
  page->SetProcessing(agc);
  ok = Save(window, out + QStringLiteral("/gather-wiggle-agc.png")) && ok;
  dialogs->onModal = [&](QDialog& dialog) {
    ok = Save(dialog, out + QStringLiteral("/picker-settings.png")) && ok;
    return false;
  };
  page->EditPickerSettingsCommand();
  return ok;
}

// A real line (a .sgt file with times in seconds, given as the second
// argument): layers assigned as Inversion > Assign layers does (2 layers),
// a run at 2 m cells, then the "Section" page and the travel-time curves of
// all shots and of three; before the run, the fifth shot with the
// assignment's segments.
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
  // The settings the README suggests for a real line: head-wave equations
  // and a thickness prior loose enough not to decide the depths.
  stratovel::Settings& settings = window.CurrentSettings();
  settings.GridSpacing = 2.0;
  settings.LayerEquations = stratovel::LayerEquationKind::Physical;
  settings.DepthUncertainty = 5.0;
  settings.ReusePreviousSlowness = false;
  window.findChild<QAction*>(QStringLiteral("miRun"))->trigger();
  window.WaitForRun();
  for (const FakeDialogs::Message& message : dialogs->messages)
    std::printf("message: %s\n", qPrintable(message.text));
  pages->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("tsSection")));
  ok = Save(window, out + QStringLiteral("/line-section.png")) && ok;
  pages->setCurrentWidget(picks);
  picks->ShowAllShots();
  picks->ShowCurves(true);
  ok = Save(window, out + QStringLiteral("/line-curves.png")) && ok;
  picks->ShowShots({0, 7, 14});
  ok = Save(window, out + QStringLiteral("/line-curves-three.png")) && ok;

  // The session saved as a project and reopened in a new window shows the
  // same section and fit: the pictures side by side, and the Fit page's
  // misfit figures of both printed.
  const QString project = out + QStringLiteral("/line.stratovel");
  if (!window.SaveProject(project)) return false;
  auto reopenedDialogs = std::make_unique<FakeDialogs>();
  stratovel::TfrmMain reopened(std::move(reopenedDialogs));
  reopened.resize(window.size());
  reopened.show();
  if (!reopened.OpenProject(project)) return false;
  auto* reopenedPages = reopened.findChild<QTabWidget*>(QStringLiteral("pcKnown"));
  for (auto [shown, name] : {std::pair{&window, QStringLiteral("line-session")},
                             std::pair{&reopened, QStringLiteral("line-reopened")}}) {
    auto* tabs = shown == &window ? pages : reopenedPages;
    tabs->setCurrentWidget(shown->findChild<QWidget*>(QStringLiteral("tsSection")));
    ok = Save(*shown, out + QStringLiteral("/%1-section.png").arg(name)) && ok;
    tabs->setCurrentWidget(shown->findChild<QWidget*>(QStringLiteral("tsFit")));
    ok = Save(*shown, out + QStringLiteral("/%1-fit.png").arg(name)) && ok;
    std::printf("%s:\n%s\n", qPrintable(name),
                qPrintable(shown->findChild<QLabel*>(QStringLiteral("lbSurveyRms"))->text()));
  }
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);

  const QString recordDir =
      argc > 3 ? QString::fromLocal8Bit(argv[3])
               : QStringLiteral(STRATOVEL_SOURCE_DIR "/tests/data/records/field_example_02");
  if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("gathers"))
    return SaveGatherPage(out, recordDir) ? 0 : 1;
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

  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("pcKnown"));
  pages->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("tsKnownDepths")));
  auto* depths = window.findChild<QTableWidget*>(QStringLiteral("sgKnownDepths"));
  const char* borehole[] = {"20", "0", "4.5", "2", "0.3"};
  for (int column = 0; column < 5; ++column)
    depths->setItem(0, column, new QTableWidgetItem(QString::fromLatin1(borehole[column])));
  ok = Save(window, out + QStringLiteral("/known-depths.png")) && ok;
  pages->setCurrentIndex(0);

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
  ok = SaveGatherPage(out, recordDir) && ok;
  return ok ? 0 : 1;
}
