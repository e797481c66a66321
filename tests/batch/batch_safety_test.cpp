// The batch tool with bad settings, damaged or dangerous inputs and targets:
// every refusal comes before the run, names what is wrong and ends with the
// documented exit status.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "batch/signals.h"
#include "run_batch.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::RunBatch;
using testing::TempDir;

// Two shots on a line with direct and refracted arrivals: a tiny survey.
const char* const kSurvey =
    "0 0 0 0\n10 0 5 1\n20 0 10 1\n40 0 16 2\n60 0 21 2\n"
    "60 0 0 0\n50 0 5 1\n40 0 10 1\n20 0 16 2\n0 0 21 2\n";

struct Refusal {
  const char* name;
  const char* arguments;
  int status;
  const char* message;  // a part of standard error
};

const Refusal kRefusals[] = {
    {"too_many_iterations", "s.csv --set IterationCount=101", 2,
     "IterationCount must lie in 0..100, not 101"},
    {"negative_iterations", "s.csv --set IterationCount=-1", 2,
     "IterationCount must lie in 0..100, not -1"},
    {"negative_passes", "s.csv --set SmoothPasses=-3", 2,
     "SmoothPasses must be at least 0, not -3"},
    {"min_above_max", "s.csv --set MinVelocity=7", 2,
     "MinVelocity (7) must not be greater than MaxVelocity (6)"},
    {"negative_uncertainty", "s.csv --set DepthUncertainty=-1", 2,
     "DepthUncertainty must be at least 0, not -1"},
    {"negative_timeout", "s.csv --timeout -1", 2,
     "ScriptTimeoutSeconds must be at least 0, not -1"},
    {"out_dir_is_a_file", "s.csv --out-dir s.csv", 1, "s.csv"},
    {"known_negative_velocity", "s.csv --known known.txt", 1,
     "Invalid input in \"known.txt\", line 2, column 6 (velocity): \"-2\" is not a velocity above "
     "0"},
    {"export_over_the_survey", "site.vtk --export vtk", 1,
     "Would overwrite the survey file: \"site.vtk\""},
    // s_cells.xyz is a hard link to s.csv: the export's real name.
    {"export_over_another_name_of_the_survey", "s.csv --export xyz", 1,
     "Would overwrite the survey file: \"s_cells.xyz\""},
    {"known_depth_not_a_number", "s.csv --known-depths depths.txt", 1,
     "Invalid input in \"depths.txt\", line 1, column 6: \"x\" is not a number, field \"depth\""},
    // The first iteration's table would replace the known-depth file.
    {"table_over_the_known_depths", "s.csv --known-depths s_it1.csv", 1,
     "Would overwrite the known-depth file: \"s_it1.csv\""},
    {"fifo_survey", "fifo.csv", 1, "Not a regular file: \"fifo.csv\""},
    {"device_survey", "/dev/zero", 1, "Not a regular file: \"/dev/zero\""},
    {"decimal_comma", "comma.csv", 1,
     "Invalid input in \"comma.csv\", line 2, column 6: \"2,5\" is not a number"},
    // FIFOs at the picks' target, at a table and at an export: never replaced.
    {"picks_over_a_fifo", "s.csv --write-picks fifo.csv", 1,
     "Not a regular file, so not replaced: \"fifo.csv\""},
    {"table_over_a_fifo", "s.csv --out-dir pipes", 1,
     "Not a regular file, so not replaced: \"pipes/s_it1.csv\""},
    {"export_over_a_fifo", "s.csv --out-dir exports --export xyz", 1,
     "Not a regular file, so not replaced: \"exports/s_cells.xyz\""},
    // The inputs are protected as the survey is.
    {"export_over_the_elevations",
     "s.csv --elevation ground/s_nodes.xyz --out-dir ground --export xyz", 1,
     "Would overwrite the elevation file: \"ground/s_nodes.xyz\""},
    {"picks_over_the_known_velocities", "s.csv --known v.txt --write-picks v.txt", 1,
     "The picks are not written over the known-velocity file \"v.txt\""},
};

void PrintTo(const Refusal& c, std::ostream* os) {
  *os << "stratovel-batch " << c.arguments;
}

class BatchRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BatchRefusal, ComesBeforeTheRunWithItsStatusAndMessage) {
  TempDir dir;
  dir.Write("s.csv", kSurvey);
  dir.Write("site.xyz", kSurvey);
  dir.Write("site.vtk", kSurvey);
  ASSERT_EQ(::link(dir.File("s.csv").c_str(), dir.File("s_cells.xyz").c_str()), 0);
  dir.Write("comma.csv", "0 0 0 0\n10 0 2,5 1\n");
  dir.Write("known.txt", "30 0 2.5 2\n30 0 -2 2\n");
  dir.Write("depths.txt", "30 0 x 2\n");
  dir.Write("s_it1.csv", "30 0 5 2\n");
  dir.Write("v.txt", "30 0 2.5 2\n");
  ASSERT_EQ(::mkfifo(dir.File("fifo.csv").c_str(), 0600), 0);
  for (const char* folder : {"pipes", "exports", "ground"}) fs::create_directory(dir.File(folder));
  ASSERT_EQ(::mkfifo(dir.File("pipes/s_it1.csv").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.File("exports/s_cells.xyz").c_str(), 0600), 0);
  dir.Write("ground/s_nodes.xyz", "0 0 100\n60 0 110\n0 10 105\n");
  const testing::BatchOutcome outcome = RunBatch(dir, GetParam().arguments);
  const std::string errors = ReadAll(dir.File("err.txt"));
  EXPECT_EQ(outcome.status, GetParam().status) << errors;
  EXPECT_EQ(outcome.out, "") << "the run started";
  EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
  EXPECT_EQ(errors.find("std::"), std::string::npos) << errors;
  for (const char* survey : {"s.csv", "site.xyz", "site.vtk"})
    EXPECT_EQ(ReadAll(dir.File(survey)), kSurvey) << survey;
  EXPECT_EQ(ReadAll(dir.File("s_it1.csv")), "30 0 5 2\n");
  for (const char* fifo : {"fifo.csv", "pipes/s_it1.csv", "exports/s_cells.xyz"})
    EXPECT_TRUE(fs::is_fifo(dir.File(fifo))) << fifo;
  EXPECT_EQ(ReadAll(dir.File("ground/s_nodes.xyz")), "0 0 100\n60 0 110\n0 10 105\n");
  EXPECT_EQ(ReadAll(dir.File("v.txt")), "30 0 2.5 2\n");
}

INSTANTIATE_TEST_SUITE_P(Table, BatchRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A survey named like an export format is not an export's target: the
// exports are "<base>_cells.xyz" and "<base>_nodes.xyz".
TEST(BatchTool, SurveyWithAnExportsExtensionIsNotRefused) {
  TempDir dir;
  dir.Write("site.xyz", kSurvey);
  const testing::BatchOutcome outcome =
      RunBatch(dir, "site.xyz --set IterationCount=1 --set GridSpacing=10 --export xyz");
  EXPECT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_EQ(ReadAll(dir.File("site.xyz")), kSurvey);
  EXPECT_TRUE(fs::exists(dir.File("site_cells.xyz")));
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("Exported " + std::string("site_nodes.xyz")),
            std::string::npos)
      << ReadAll(dir.File("err.txt"));
}

TEST(BatchTool, MissingOutputDirectoryIsCreated) {
  TempDir dir;
  dir.Write("s.csv", kSurvey);
  const testing::BatchOutcome outcome =
      RunBatch(dir, "s.csv --set IterationCount=1 --set GridSpacing=10 --out-dir new/results");
  EXPECT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_TRUE(fs::exists(dir.File("new/results/s_it1.csv")));
}

TEST(BatchTool, LoadWarningsGoToStandardErrorAndTheSummary) {
  TempDir dir;
  // Line 3 lost its layer, so it takes the "0" of line 4 and line 4's rest
  // is skipped.
  dir.Write("m.txt", "0 0 0 0\n10 0 12.5 1\n20 0 25\n0 10 12.5 1\n10 10 17.7 1\n");
  const char* const warning =
      "1 record runs over a line break: a line may lack a number, so that the next line was read "
      "as part of its record (first on line 3).";
  const testing::BatchOutcome summary = RunBatch(dir, "m.txt --summary");
  EXPECT_EQ(summary.status, 0);
  EXPECT_NE(summary.out.find("  sources:            2\n"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("    layer 1: 2 arrivals\n"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find(std::string("  warnings:\n    ") + warning), std::string::npos)
      << summary.out;

  const testing::BatchOutcome run = RunBatch(dir, "m.txt --set IterationCount=1");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(ReadAll(dir.File("err.txt")).find(std::string("warning: ") + warning),
            std::string::npos)
      << ReadAll(dir.File("err.txt"));
}

// True when the process has ended (a zombie waiting for its reaper counts).
bool ProcessGone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string pidField, command, state;
  stat >> pidField >> command >> state;
  return state == "Z" || state == "X";
}

// A solver script that never ends: SIGTERM to the tool stops the run as
// Cancel does, kills the script's process group and leaves no table of an
// incomplete run (nor an older run's).
TEST(BatchTool, SignalCancelsTheRunAndKillsTheScript) {
  TempDir dir;
  dir.Write("s.csv", kSurvey);
  dir.Write("s_it3.csv", "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n");  // an older run's table
  const std::string script =
      dir.Write("ComputeSVD.m", "#!/bin/sh\nsleep 30 & echo $! > sleeper.pid\n: > started\nwait\n");
  ::chmod(script.c_str(), 0755);
  const std::string command =
      "cd '" + dir.Path().string() +
      "' && { '" STRATOVEL_BINARY_DIR
      "/stratovel-batch' s.csv --solver octave --set IterationCount=2 --set GridSpacing=10 "
      "2> err.txt & tool=$!; while [ ! -f started ]; do sleep 0.05; done; kill -TERM $tool; "
      "wait $tool; echo status $?; }";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  EXPECT_EQ(out, "status 143\n") << ReadAll(dir.File("err.txt"));
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("Run cancelled."), std::string::npos);
  const std::string pid = ReadAll(dir.File("sleeper.pid"));
  ASSERT_FALSE(pid.empty());
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ProcessGone(std::stoi(pid));
    if (!gone) ::usleep(10000);
  }
  EXPECT_TRUE(gone) << "the script survived the signal";
  EXPECT_FALSE(fs::exists(dir.File("s_it1.csv")));
  EXPECT_FALSE(fs::exists(dir.File("s_it3.csv"))) << "an older run's table is left";
}

// SIGHUP (the terminal closed) cancels like SIGTERM, also in the middle of
// a billion smoothing passes, which would otherwise run for minutes.
TEST(BatchTool, HangupCancelsTheSmoothingPasses) {
  TempDir dir;
  dir.Write("s.csv", kSurvey);
  const std::string command =
      "cd '" + dir.Path().string() +
      "' && { '" STRATOVEL_BINARY_DIR
      "/stratovel-batch' s.csv --set SmoothVelocities=true --set SmoothPasses=1000000000 "
      "2> err.txt & tool=$!; "
      // Signal only once the tool catches SIGHUP (bit 0 of SigCgt, the last
      // hex digit odd): a slow start (a sanitizer build, a loaded machine)
      // would otherwise meet the default action.
      "while kill -0 $tool 2>/dev/null && ! grep -q '^SigCgt:.*[13579bdf]$' /proc/$tool/status; "
      "do sleep 0.02; done; "
      "sleep 0.5; kill -HUP $tool; wait $tool; echo status $?; }";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  EXPECT_EQ(out, "status 129\n") << ReadAll(dir.File("err.txt"));
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("Run cancelled."), std::string::npos)
      << ReadAll(dir.File("err.txt"));
  EXPECT_FALSE(fs::exists(dir.File("s_it1.csv")));
}

// A known-velocity file named like a table of the run is read and kept;
// an earlier run's table beyond this run's count goes, and standard error
// says so.
TEST(BatchTool, InputNamedLikeATableIsKeptAndRemovedTablesAreNamed) {
  TempDir dir;
  dir.Write("s.csv", kSurvey);
  dir.Write("s_it5.csv", "30 0 2.5 2\n");
  dir.Write("s_it4.csv", "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n");
  const testing::BatchOutcome outcome =
      RunBatch(dir, "s.csv --known s_it5.csv --set IterationCount=2 --set GridSpacing=10");
  const std::string errors = ReadAll(dir.File("err.txt"));
  EXPECT_EQ(outcome.status, 0) << errors;
  EXPECT_EQ(ReadAll(dir.File("s_it5.csv")), "30 0 2.5 2\n");
  EXPECT_FALSE(fs::exists(dir.File("s_it4.csv")));
  EXPECT_NE(errors.find("Removed s_it4.csv, a result table of an earlier run\n"), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("Removed s_it5.csv"), std::string::npos) << errors;
}

// 0 iterations perform one, as 1 does: one line, one table.
TEST(BatchTool, NoIterationCountPerformsOne) {
  TempDir dir;
  dir.Write("s.csv", kSurvey);
  const testing::BatchOutcome outcome =
      RunBatch(dir, "s.csv --set IterationCount=0 --set GridSpacing=10");
  EXPECT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_EQ(outcome.out.rfind("Iteration 1, RMS: ", 0), 0u) << outcome.out;
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1);
  EXPECT_TRUE(fs::exists(dir.File("s_it1.csv")));
  EXPECT_FALSE(fs::exists(dir.File("s_it2.csv")));
}

// While one run writes a base's tables (its solver script is still
// running), a second run into the same place is refused, naming the first
// run's process; the first's tables are untouched by it.
TEST(BatchTool, SecondRunIntoTheSameTablesIsRefusedNamingTheFirst) {
  TempDir dir;
  dir.Write("s.csv", kSurvey);
  const std::string script = dir.Write("ComputeSVD.m", "#!/bin/sh\n: > started\nsleep 30\n");
  ::chmod(script.c_str(), 0755);
  const std::string tool = "'" STRATOVEL_BINARY_DIR "/stratovel-batch' s.csv --set GridSpacing=10";
  const std::string command =
      "cd '" + dir.Path().string() + "' && { " + tool +
      " --solver octave 2> first.txt & first=$!; while [ ! -f started ]; do sleep 0.05; done; " +
      tool +
      " --set IterationCount=2 > second.out 2> second.txt; echo second $? first $first; "
      "kill -TERM $first; wait $first; }";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  const std::string second = ReadAll(dir.File("second.txt"));
  ASSERT_EQ(out.rfind("second 1 first ", 0), 0u) << out << second;
  const std::string firstPid = out.substr(15, out.find('\n') - 15);
  EXPECT_NE(second.find("Another run is writing \"s\" (process " + firstPid), std::string::npos)
      << second;
  EXPECT_EQ(ReadAll(dir.File("second.out")), "");
  EXPECT_FALSE(fs::exists(dir.File("s_it1.csv")));
}

TEST(CancelSignals, FirstSignalIsRecordedForTheExitStatus) {
  struct sigaction inherited {};
  sigaction(SIGTERM, nullptr, &inherited);
  if (inherited.sa_handler == SIG_IGN) GTEST_SKIP() << "SIGTERM is ignored here, and stays so";
  InstallCancelSignals();
  EXPECT_FALSE(CancelSignalReceived());
  EXPECT_EQ(CancelExitStatus(), 130);
  std::raise(SIGTERM);  // the handler only records it
  EXPECT_TRUE(CancelSignalReceived());
  EXPECT_EQ(ReceivedCancelSignal(), SIGTERM);
  EXPECT_EQ(CancelExitStatus(), 143);
  // Back to the default for the rest of the test program.
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace stratovel
