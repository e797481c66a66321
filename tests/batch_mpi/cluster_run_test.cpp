// stratovel-batch-mpi as a user runs it with mpirun on this machine: the
// same tables as stratovel-batch, and every failure ending all ranks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/run_batch.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;

// One BLAS thread per rank: the ranks already share the machine's cores.
std::string MpiRun(int ranks) {
  return "OPENBLAS_NUM_THREADS=1 '" STRATOVEL_MPIEXEC "' --oversubscribe --allow-run-as-root -np " +
         std::to_string(ranks) + " '" STRATOVEL_BINARY_DIR "/stratovel-batch-mpi' ";
}

using Table = std::vector<std::vector<std::string>>;

Table ReadTable(const std::string& path) {
  Table rows;
  std::istringstream lines(ReadAll(path));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string field; std::getline(words, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// Same header and shape; every number within 1e-10 of the largest magnitude
// in its column (entries near 0, such as a thin layer, inherit the rounding
// of the thick ones through the shared factorisation).
void ExpectSameTable(const std::string& expectedPath, const std::string& actualPath) {
  const Table expected = ReadTable(expectedPath), actual = ReadTable(actualPath);
  ASSERT_GT(expected.size(), 1u) << expectedPath;
  ASSERT_EQ(actual.size(), expected.size()) << actualPath;
  ASSERT_EQ(actual[0], expected[0]) << actualPath;
  const std::size_t columns = expected[0].size();
  std::vector<double> scale(columns, 0.0);
  for (std::size_t r = 1; r < expected.size(); ++r) {
    ASSERT_EQ(expected[r].size(), columns);
    ASSERT_EQ(actual[r].size(), columns) << actualPath << " row " << r;
    for (std::size_t c = 0; c < columns; ++c)
      scale[c] = std::max(scale[c], std::fabs(std::stod(expected[r][c])));
  }
  for (std::size_t r = 1; r < expected.size(); ++r)
    for (std::size_t c = 0; c < columns; ++c)
      EXPECT_NEAR(std::stod(actual[r][c]), std::stod(expected[r][c]), 1e-10 * scale[c])
          << actualPath << " row " << r << " column " << expected[0][c];
}

constexpr int kIterations = 3;

// Each case run once in one process: the three-layer example at 10 m (534
// unknowns, not a multiple of the block size); a two-layer survey of 4 shots
// and 16 geophones at 25 m (41 unknowns: one block, so every rank but the
// first holds an empty part); and both through the sparse route, whose
// factor MUMPS spreads over the ranks where the single process uses
// CHOLMOD.
constexpr const char* kDenseReport = "normal matrix is spread over ";
constexpr const char* kSparseReport = "sparse-P over ";
struct RunCase {
  const char* name;
  const char* survey;  // base name of the survey file
  const char* settings;
  const char* report;  // what the run says on standard error before "<ranks> ranks"
};
const RunCase kCases[] = {
    {"ThreeLayer", "three-layer", " --set GridSpacing=10 --set SolverRoute=cholesky-P",
     kDenseReport},
    {"Small", "small", " --set GridSpacing=25 --set SolverRoute=cholesky-P", kDenseReport},
    {"SparseThreeLayer", "three-layer", " --set GridSpacing=10 --set SolverRoute=sparse-P",
     kSparseReport},
    {"SparseSmall", "small", " --set GridSpacing=25 --set SolverRoute=sparse-P", kSparseReport},
};

std::string Command(const RunCase& c, const std::string& outputDirectory) {
  return std::string(c.survey) + ".txt" + c.settings +
         " --set IterationCount=" + std::to_string(kIterations) + " --out-dir " + outputDirectory;
}

// A run case (index into kCases) on a number of ranks.
struct RankCase {
  int runCase;
  int ranks;
};

void PrintTo(const RankCase& c, std::ostream* os) {
  *os << kCases[c.runCase].name << " on " << c.ranks << " ranks";
}

class ClusterRun : public ::testing::TestWithParam<RankCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    fs::copy_file(STRATOVEL_SOURCE_DIR "/examples/three-layer/three-layer.txt",
                  dir_->File("three-layer.txt"));
    testing::SyntheticSurveySpec spec;
    spec.sourcesX = spec.sourcesY = 2;
    spec.receiversX = spec.receiversY = 4;
    testing::WriteSyntheticSurvey(spec, dir_->File("small.txt"));
    for (const RunCase& c : kCases) {
      const testing::BatchOutcome outcome =
          testing::RunBatch(*dir_, Command(c, std::string("one") + c.name));
      ASSERT_EQ(outcome.status, 0) << ReadAll(dir_->File("err.txt"));
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static TempDir* dir_;
};

TempDir* ClusterRun::dir_ = nullptr;

// Rank counts: 1 × 2, 1 × 3 and 2 × 2 process grids for ScaLAPACK; 1, 2
// and 4 ranks for MUMPS.
TEST_P(ClusterRun, TablesEqualTheSingleProcessRun) {
  const RunCase& c = kCases[GetParam().runCase];
  const int ranks = GetParam().ranks;
  const TempDir& dir = *dir_;
  const std::string out = c.name + std::to_string(ranks);
  const testing::BatchOutcome outcome = testing::RunCommandIn(dir, MpiRun(ranks) + Command(c, out));
  const std::string err = ReadAll(dir.File("err.txt"));
  ASSERT_EQ(outcome.status, 0) << err;
  EXPECT_NE(err.find(c.report + std::to_string(ranks) + " ranks"), std::string::npos) << err;
  // One "Iteration N, RMS: X" line per iteration, from rank 0 only.
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), kIterations) << outcome.out;
  for (int i = 1; i <= kIterations; ++i) {
    const std::string table = std::string(c.survey) + "_it" + std::to_string(i) + ".csv";
    ExpectSameTable(dir.File(std::string("one") + c.name + "/" + table),
                    dir.File(out + "/" + table));
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, ClusterRun,
                         ::testing::Values(RankCase{0, 2}, RankCase{0, 3}, RankCase{0, 4},
                                           RankCase{1, 2}, RankCase{1, 4}, RankCase{2, 1},
                                           RankCase{2, 2}, RankCase{2, 4}, RankCase{3, 4}),
                         [](const auto& info) {
                           return std::string(kCases[info.param.runCase].name) +
                                  std::to_string(info.param.ranks) + "Ranks";
                         });

// Failures on rank 0 end every rank with rank 0's message and the batch
// tool's exit status; nothing is left waiting (the test's time limit would
// catch a hang).
TEST(ClusterRunFailure, EndsEveryRankWithAMessage) {
  struct Case {
    int ranks;
    const char* arguments;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {2, "missing.txt", 1, "stratovel-batch-mpi: "},
      {2, "s.txt --set NoSuchSetting=1", 2, "stratovel-batch-mpi: Unknown setting"},
      // 401 x 401 cells, 321,894 unknowns: half of the square per rank is
      // beyond ScaLAPACK's 32-bit local indices.
      {2, "s.txt --set GridSpacing=0.25 --set SolverRoute=cholesky-P", 1,
       "more than ScaLAPACK can index"},
      // 300 x 300 cells, 180,292 unknowns: each of 16 ranks can index its
      // part of about 15 GiB, but together on one host they need 243 GiB.
      {16, "s.txt --set GridSpacing=0.3344 --set SolverRoute=cholesky-P", 1,
       "of memory on the host of rank 0 (16 of 16 ranks)"},
  };
  TempDir dir;
  fs::copy_file(STRATOVEL_SOURCE_DIR "/examples/three-layer/three-layer.txt", dir.File("s.txt"));
  for (const Case& c : cases) {
    const testing::BatchOutcome outcome = testing::RunCommandIn(dir, MpiRun(c.ranks) + c.arguments);
    const std::string err = ReadAll(dir.File("err.txt"));
    EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.arguments << "\n" << err;
    EXPECT_FALSE(fs::exists(dir.File("s_it1.csv"))) << c.arguments;
  }
}

}  // namespace
}  // namespace stratovel
