// stratovel-batch --forward TABLE SURVEY: a saved table forward-modelled
// against its survey gives the misfit the run reported for it, a residual
// per pick, and never replaces an input.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "batch/run_batch.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::RunBatch;
using testing::TempDir;

// The text after `label` up to the end of its line.
std::string LineAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return "";
  const std::size_t start = at + label.size();
  return text.substr(start, text.find('\n', start) - start);
}

TEST(BatchForward, ReproducesTheRunsTabulatedMisfitAndWritesEveryPick) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 4;
  testing::WriteSyntheticSurvey(spec, dir.File("s.csv"));
  ASSERT_EQ(RunBatch(dir, "s.csv --set GridSpacing=25 --set IterationCount=2").status, 0);
  const std::string runMessages = ReadAll(dir.File("err.txt"));
  const std::string reported = LineAfter(runMessages, "Iteration 2 misfit: refracted picks ");

  const auto outcome = RunBatch(dir, "--forward s_it2.csv s.csv");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  const std::string figures = LineAfter(outcome.out, "Tabulated model misfit: ");
  ASSERT_FALSE(figures.empty()) << outcome.out;
  // The run's line: "<refracted>, tabulated model <figures>; model change ...".
  EXPECT_NE(reported.find(", tabulated model " + figures), std::string::npos) << reported << "\n"
                                                                              << figures;
  EXPECT_EQ(LineAfter(outcome.out, "Tabulated misfit per shot: "),
            LineAfter(runMessages, "Iteration 2 tabulated misfit per shot: "));

  // 2 x 2 shots, 16 geophones: a header and 64 picks, each with a residual.
  std::istringstream residuals(ReadAll(dir.File("s_it2_residuals.csv")));
  std::string line;
  std::getline(residuals, line);
  EXPECT_EQ(line,
            "shot\tsource_x\tsource_y\treceiver\treceiver_x\treceiver_y\tlayer\toffset\tobserved\t"
            "forward\tresidual");
  int picks = 0;
  while (std::getline(residuals, line)) {
    ++picks;
    EXPECT_NE(line.back(), '\t') << line;  // forward and residual are there
  }
  EXPECT_EQ(picks, 64);
}

TEST(BatchForward, NeverWritesOverAnInputAndNamesABadTable) {
  TempDir dir;
  const std::string survey = "0 0 0 0\n10 0 5 1\n40 0 30 2\n";
  // The residuals of table t.csv would be t_residuals.csv: the survey.
  dir.Write("t_residuals.csv", survey);
  dir.Write("t.csv", "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t2\t3\t0.1\t1\t0.5\t\n");
  auto outcome = RunBatch(dir, "--forward t.csv t_residuals.csv --set GridSpacing=50");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("not written over"), std::string::npos)
      << ReadAll(dir.File("err.txt"));
  EXPECT_EQ(ReadAll(dir.File("t_residuals.csv")), survey);

  dir.Write("s.csv", survey);
  dir.Write("bad.csv", "x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t2\tfast\t0.1\t1\t0.5\t\n");
  outcome = RunBatch(dir, "--forward bad.csv s.csv");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("\"bad.csv\", line 2, column 7 (v1)"),
            std::string::npos)
      << ReadAll(dir.File("err.txt"));
  EXPECT_FALSE(fs::exists(dir.File("bad_residuals.csv")));
}

}  // namespace
}  // namespace stratovel
