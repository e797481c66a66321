// The run session: it names every file a run writes in one place, refuses
// each of them before the run when it is the survey, writes each
// iteration's table before handing the iteration over, and leaves only
// complete tables of its own run when it ends early.

#include "session/run_session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/run/inversion_run.h"
#include "output/result_table.h"
#include "session/survey_file.h"
#include "support/fake_host.h"
#include "support/filled_model.h"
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

// A table of an earlier run: its header, then one node.
const char* const kOldTable = "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t1\t2\t0.1\t3\t0.5\t\n";

std::set<std::string> WithoutLock(std::set<std::string> names) {
  names.erase(".s.stratovel-run.lock");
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
    written.push_back(session.Names().LockFile());  // stays, hidden, for the next run
    EXPECT_EQ(FilesIn(dir.File("out")), FileNames(written));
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
  for (const char* stale : {"s_it3.csv", "s_it4.csv", "s_it9.csv"}) dir.Write(stale, kOldTable);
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
  EXPECT_EQ(WithoutLock(FilesIn(dir.Path())),
            (std::set<std::string>{"s.csv", "s_it1.csv", "s_it2.csv", "last.expected"}));
  EXPECT_EQ(ReadAll(dir.File("s_it2.csv")), ReadAll(dir.File("last.expected")));
}

// A table that cannot be written ends the run; the table of the iteration
// before it stays, and no table of another run keeps its place.
TEST(RunSession, FailedTableEndsTheRunAndRemovesLaterTables) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  fs::create_directory(dir.File("s_it2.csv"));  // renaming a file over it fails
  dir.Write("s_it3.csv", kOldTable);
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

// A complete earlier run of three iterations, and the new run cannot write
// its first table (the file size limit stands in for a full disk): none of
// the earlier run's tables stays to pass for the new run's.
TEST(RunSession, FailedRerunLeavesNoTableOfTheEarlierRun) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  for (const char* old : {"s_it1.csv", "s_it2.csv", "s_it3.csv"}) dir.Write(old, kOldTable);
  RunSession session(survey, SmallSettings(3), {});
  session.Check();
  testing::FakeHost host;
  Model model;
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit tight = saved;
  tight.rlim_cur = 16;  // bytes: less than a table's header
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  EXPECT_THROW(session.Run(host, model, [](const Model&) { return true; }), InputOutputError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(WithoutLock(FilesIn(dir.Path())), std::set<std::string>{"s.csv"});
  EXPECT_EQ(host.statusTexts.back(),
            "Removed " + dir.File("s_it3.csv") + ", a result table of an earlier run");
}

// Only result tables of an earlier run are removed, each named; an input of
// the run named like a table (known velocities in s_it5.csv) and a file
// that is no result table stay.
TEST(RunSession, RemovesOnlyResultTablesAndSaysWhich) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  dir.Write("s_it3.csv", kOldTable);
  dir.Write("s_it4.csv", "notes of the field crew\n");
  dir.Write("s_it5.csv", kOldTable);
  RunSession session(survey, SmallSettings(2), {});
  session.ProtectInput(dir.File("s_it5.csv"), kKnownVelocityFileKind);
  session.Check();
  testing::FakeHost host;
  Model model;
  session.Run(host, model, [](const Model&) { return true; });
  EXPECT_EQ(WithoutLock(FilesIn(dir.Path())),
            (std::set<std::string>{"s.csv", "s_it1.csv", "s_it2.csv", "s_it4.csv", "s_it5.csv"}));
  EXPECT_EQ(ReadAll(dir.File("s_it5.csv")), kOldTable);
  EXPECT_EQ(std::count(host.statusTexts.begin(), host.statusTexts.end(),
                       "Removed " + dir.File("s_it3.csv") + ", a result table of an earlier run"),
            1);
}

// An input protected through the session is refused as a target by name
// and kind, before anything is written.
TEST(RunSession, RefusesAnOutputThatIsAnInputOfTheRun) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  RunOutputs outputs;
  outputs.Exports = {ExportFormat::XyzTable};
  dir.Write("s_nodes.xyz", "0 0 100\n10 0 101\n0 10 102\n");
  RunSession session(survey, SmallSettings(2), {}, outputs);
  session.ProtectInput(dir.File("s_nodes.xyz"), kElevationFileKind);
  try {
    session.Check();
    ADD_FAILURE() << "not refused";
  } catch (const InputOutputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Would overwrite the elevation file: \"" + dir.File("s_nodes.xyz") + "\"");
  }
  EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"s.csv", "s_nodes.xyz"}));
}

// A FIFO (or any device) under an output's name is refused before the run
// and stays as it is.
TEST(RunSession, RefusesAnOutputThatIsNotARegularFile) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  ASSERT_EQ(::mkfifo(dir.File("s_it2.csv").c_str(), 0644), 0);
  RunSession session(survey, SmallSettings(2), {});
  try {
    session.Check();
    ADD_FAILURE() << "not refused";
  } catch (const InputOutputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Not a regular file, so not replaced: \"" + dir.File("s_it2.csv") + "\"");
  }
  EXPECT_TRUE(fs::is_fifo(dir.File("s_it2.csv")));
}

// Two sessions on the same outputs: the second is refused while the first
// holds the lock, with a message naming the first's process, and may run
// once the first has ended.
TEST(RunSession, SecondRunOnTheSameOutputsIsRefusedNamingTheFirst) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  auto first =
      std::make_unique<RunSession>(survey, SmallSettings(1), std::vector<KnownVelocityRow>{});
  first->Check();
  RunSession second(survey, SmallSettings(1), {});
  try {
    second.Check();
    ADD_FAILURE() << "not refused";
  } catch (const InputOutputError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("Another run is writing \"" + dir.File("s") + "\" (process " +
                           std::to_string(::getpid())),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("lock \"" + dir.File(".s.stratovel-run.lock") + "\""), std::string::npos)
        << message;
  }
  // Another output directory is another lock.
  RunOutputs elsewhere;
  elsewhere.Directory = dir.File("out");
  EXPECT_NO_THROW(RunSession(survey, SmallSettings(1), {}, elsewhere).Check());
  first.reset();
  EXPECT_NO_THROW(second.Check());
}

// The hidden temporary files of a run that was killed while writing go at
// the next run; those of a live process, of another file and the lock's
// own file stay.
TEST(RunSession, RemovesTheTemporariesOfAKilledRun) {
  TempDir dir;
  const Survey survey = SmallSurvey(dir, "s.csv");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // now a process that no longer runs
  const std::string dead = std::to_string(child);
  const std::string stale = ".s_it2.csv." + dead + "-3.tmp";
  const std::string live = ".s_it2.csv." + std::to_string(::getppid()) + "-0.tmp";
  const std::string other = ".field.csv." + dead + "-0.tmp";
  const std::string unlike = ".s_it2.csv." + dead + ".tmp";
  for (const std::string& name : {stale, live, other, unlike}) dir.Write(name, "half a table");
  RunSession session(survey, SmallSettings(2), {});
  session.Check();
  testing::FakeHost host;
  Model model;
  session.Run(host, model, [](const Model&) { return true; });
  EXPECT_EQ(WithoutLock(FilesIn(dir.Path())),
            (std::set<std::string>{"s.csv", "s_it1.csv", "s_it2.csv", live, other, unlike}));
  EXPECT_EQ(host.statusTexts.front(),
            "Removed " + dir.File(stale) + ", a temporary file left by a run that was killed");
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
  SaveResults(dir.File("s_it3.csv"), testing::FilledModel(2, 1, 1, {}));  // an older run's
  testing::FakeHost host;
  Model model;
  {
    RunSession session(survey, settings, {});
    session.Check();
    session.Run(host, model, [](const Model&) { return true; });
  }
  ASSERT_EQ(model.IterationNo, 2);
  std::set<std::string> tables;
  for (const std::string& name : FilesIn(dir.Path()))
    if (name.find("_it") != std::string::npos) tables.insert(name);
  EXPECT_EQ(tables, (std::set<std::string>{"s_it1.csv", "s_it2.csv"}));
  EXPECT_NE(std::find(host.statusTexts.begin(), host.statusTexts.end(), SettledReport(model)),
            host.statusTexts.end());
}

}  // namespace
}  // namespace stratovel
