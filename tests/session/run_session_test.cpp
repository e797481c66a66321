// The run session: it names every file a run writes in one place, refuses
// each of them before the run when it is the survey, writes each
// iteration's table before handing the iteration over, and leaves only
// complete tables of its own run when it ends early.

#include "session/run_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/run/inversion_run.h"
#include "output/result_table.h"
#include "session/survey_file.h"
#include "support/fake_host.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/survey_elevations.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;

// A small two-layer survey on a 100 m square, at 25 m cells.
Survey SmallSurvey(const TempDir& dir, const std::string& name) {
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 4;
  testing::WriteSyntheticSurvey(spec, dir.File(name));
  return ReadSurveyFile(dir.File(name));
}

Settings SmallSettings(int iterations) {
  Settings settings;
  settings.GridSpacing = 25;
  settings.IterationCount = iterations;
  return settings;
}

RunOutputs EveryOutput(const std::string& directory) {
  RunOutputs outputs;
  outputs.Directory = directory;
  outputs.BestTable = true;
  outputs.Exports = {ExportFormat::EsriAsciiGrid, ExportFormat::GeoTiff, ExportFormat::XyzTable,
                     ExportFormat::Vtk};
  outputs.CoordinateSystem = "EPSG:32633";
  return outputs;
}

std::set<std::string> FilesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> FileNames(const std::vector<std::string>& paths) {
  std::set<std::string> names;
  for (const std::string& path : paths) names.insert(fs::path(path).filename().string());
  return names;
}

class CancellingHost : public testing::FakeHost {
 public:
  bool CancelRequested() override { return cancel; }
  bool cancel = false;
};

TEST(RunOutputNames, TablesBestTableAndExportsFollowTheSurveyAndTheDirectory) {
  Survey survey;
  survey.InputDirectory = "/data/";
  survey.InputBaseName = "site";
  survey.LayerCount = 2;
  const Model shape = RunModelShape(survey);
  const RunOutputNames beside(survey, EveryOutput(""));
  EXPECT_EQ(beside.IterationTable(2), "/data/site_it2.csv");
  EXPECT_EQ(beside.BestTable(), "/data/site_best.csv");
  EXPECT_EQ(beside.ExportFiles(shape, ExportFormat::GeoTiff),
            (std::vector<std::string>{"/data/site_cells.tif", "/data/site_nodes.tif"}));
  EXPECT_EQ(beside.ExportFiles(shape, ExportFormat::XyzTable),
            (std::vector<std::string>{"/data/site_cells.xyz", "/data/site_nodes.xyz"}));
  EXPECT_EQ(beside.ExportFiles(shape, ExportFormat::Vtk),
            std::vector<std::string>{"/data/site.vtk"});
  const std::vector<std::string> asc = beside.ExportFiles(shape, ExportFormat::EsriAsciiGrid);
  EXPECT_EQ(asc.front(), "/data/site_v0.asc");
  EXPECT_NE(std::find(asc.begin(), asc.end(), "/data/site_std_d0.prj"), asc.end());

  const RunOutputNames elsewhere(survey, EveryOutput("out"));
  EXPECT_EQ(elsewhere.IterationTable(1), "out/site_it1.csv");
  EXPECT_EQ(elsewhere.BestTable(), "out/site_best.csv");
  EXPECT_EQ(elsewhere.ExportBase(), "out/site");
  const std::vector<std::string> all = elsewhere.All(3, shape);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
            (std::vector<std::string>{"out/site_it1.csv", "out/site_it2.csv", "out/site_it3.csv",
                                      "out/site_best.csv"}));
}

// The names the session gives before the run are exactly the files the run
// writes, with and without a ground surface (which adds quantities and so
// export files).
TEST(RunSession, NamesExactlyTheFilesTheRunWrites) {
  for (const bool ground : {false, true}) {
    SCOPED_TRACE(ground ? "with elevations" : "without elevations");
    TempDir dir;
    Survey survey = SmallSurvey(dir, "s.csv");
    if (ground) AttachElevations(survey, {{0, 0, 100}, {100, 0, 110}, {0, 100, 105}});
    RunSession session(survey, SmallSettings(2), {}, EveryOutput(dir.File("out")));
    const std::vector<std::string> named = session.Names().All(2, RunModelShape(survey));
    session.Check();
    testing::FakeHost host;
    Model model;
    session.Run(host, model, [](const Model&) { return true; });
    EXPECT_TRUE(session.WriteBestTable());
    std::vector<std::string> written = {session.Names().IterationTable(1),
                                        session.Names().IterationTable(2),
                                        session.Names().BestTable()};
    for (const ExportFormat format : session.Names().Outputs().Exports)
      for (const std::string& path : session.Export(model, format)) written.push_back(path);
    EXPECT_EQ(written, named);
    EXPECT_EQ(FilesIn(dir.File("out")), FileNames(named));
  }
}

// Each name the session gives, made another name of the survey file (a
// hard link), is refused before anything is written.
TEST(RunSession, RefusesEveryOutputThatIsTheSurvey) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  const std::string text = ReadAll(survey.InputPath);
  const RunOutputNames names(survey, EveryOutput(""));
  const std::vector<std::string> all = names.All(2, RunModelShape(survey));
  ASSERT_GT(all.size(), 20u);
  for (const std::string& target : all) {
    SCOPED_TRACE(target);
    ASSERT_EQ(::link(survey.InputPath.c_str(), target.c_str()), 0);
    RunSession session(survey, SmallSettings(2), {}, EveryOutput(""));
    try {
      session.Check();
      ADD_FAILURE() << "not refused";
    } catch (const InputOutputError& error) {
      EXPECT_EQ(std::string(error.what()), "Would overwrite the survey file: \"" + target + "\"");
    }
    ASSERT_EQ(::unlink(target.c_str()), 0);
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"s.csv"});
  }
  EXPECT_EQ(ReadAll(survey.InputPath), text);
  // Without a link nothing is refused.
  EXPECT_NO_THROW(RunSession(survey, SmallSettings(2), {}, EveryOutput("")).Check());
}

// The callback sees each iteration once, in order, with its table already
// complete on disk; the best iteration is kept on request.
TEST(RunSession, HandsOverEachIterationAfterItsTableIsWritten) {
  TempDir dir;
  RunSession session(SmallSurvey(dir, "s.csv"), SmallSettings(3), {});
  session.KeepBestIteration();
  session.Check();
  testing::FakeHost host;
  Model model;
  std::vector<int> seen;
  session.Run(host, model, [&](const Model& completed) {
    seen.push_back(completed.IterationNo);
    const std::string table = session.Names().IterationTable(completed.IterationNo);
    SaveResults(dir.File("expected.csv"), completed);
    EXPECT_EQ(ReadAll(table), ReadAll(dir.File("expected.csv"))) << table;
    return true;
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(model.IterationNo, 3);
  // By default the best iteration is the one whose tabulated model fits best.
  std::vector<double> rms;
  for (const IterationMisfit& misfit : model.MisfitHistory) rms.push_back(misfit.Forward.Rms);
  const int best = static_cast<int>(std::min_element(rms.begin(), rms.end()) - rms.begin()) + 1;
  EXPECT_EQ(session.BestIteration().Iteration(), best);
  EXPECT_FALSE(session.WriteBestTable());  // not asked for
}

// Cancelled after two iterations: the tables of those two stay, complete;
// an older run's tables (both beyond this run's count and within it) are
// gone, so every table beside the survey comes from this run.
TEST(RunSession, CancelLeavesOnlyTheCompleteTablesOfThisRun) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  for (const char* stale : {"s_it3.csv", "s_it4.csv", "s_it9.csv"}) dir.Write(stale, "old\n");
  RunSession session(survey, SmallSettings(4), {});
  session.Check();
  CancellingHost host;
  Model model;
  EXPECT_THROW(session.Run(host, model,
                           [&](const Model& completed) {
                             SaveResults(dir.File("last.expected"), completed);
                             host.cancel = completed.IterationNo == 2;
                             return true;
                           }),
               RunCancelled);
  EXPECT_EQ(model.IterationNo, 2);
  EXPECT_EQ(FilesIn(dir.Path()),
            (std::set<std::string>{"s.csv", "s_it1.csv", "s_it2.csv", "last.expected"}));
  EXPECT_EQ(ReadAll(dir.File("s_it2.csv")), ReadAll(dir.File("last.expected")));
}

// A table that cannot be written ends the run; the table of the iteration
// before it stays, and no table of another run keeps its place.
TEST(RunSession, FailedTableEndsTheRunAndRemovesLaterTables) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  fs::create_directory(dir.File("s_it2.csv"));  // renaming a file over it fails
  dir.Write("s_it3.csv", "old\n");
  RunSession session(survey, SmallSettings(3), {});
  testing::FakeHost host;
  Model model;
  int handed = 0;
  EXPECT_THROW(session.Run(host, model,
                           [&](const Model&) {
                             ++handed;
                             return true;
                           }),
               InputOutputError);
  EXPECT_EQ(handed, 1);
  EXPECT_TRUE(fs::is_regular_file(dir.File("s_it1.csv")));
  EXPECT_FALSE(fs::exists(dir.File("s_it3.csv")));
}

}  // namespace
}  // namespace stratovel

namespace stratovel {
namespace {

// A run that settles early (ModelChangeTolerance) leaves no table of an
// older run beyond its own last one.
TEST(RunSession, ARunThatSettlesEarlyLeavesOnlyItsOwnTables) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  Settings settings = SmallSettings(4);
  settings.ModelChangeTolerance = 100;  // any second step is smaller than that
  dir.Write("s_it3.csv", "an older run's table\n");
  RunSession session(survey, settings, {});
  session.Check();
  testing::FakeHost host;
  Model model;
  session.Run(host, model, [](const Model&) { return true; });
  ASSERT_EQ(model.IterationNo, 2);
  EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"s.csv", "s_it1.csv", "s_it2.csv"}));
  EXPECT_EQ(host.statusTexts.back(), SettledReport(model));
}

}  // namespace
}  // namespace stratovel
