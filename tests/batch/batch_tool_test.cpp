// The batch tool as a user runs it: exit status, standard output, files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run_batch.h"
#include "support/param_names.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;

using testing::RunBatch;
using Outcome = testing::BatchOutcome;

TEST(BatchTool, RunWritesOnlyIterationLinesAndOneTablePerIteration) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 4;
  testing::WriteSyntheticSurvey(spec, dir.File("s.csv"));
  fs::create_directory(dir.File("out"));
  const Outcome outcome =
      RunBatch(dir, "s.csv --set GridSpacing=25 --set IterationCount=2 --out-dir out");
  EXPECT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_EQ(outcome.out.rfind("Iteration 1, RMS: ", 0), 0u) << outcome.out;
  EXPECT_NE(outcome.out.find("\nIteration 2, RMS: "), std::string::npos);
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 2);
  EXPECT_TRUE(fs::exists(dir.File("out/s_it1.csv")));
  EXPECT_TRUE(fs::exists(dir.File("out/s_it2.csv")));
  EXPECT_FALSE(fs::exists(dir.File("s_it1.csv")));
}

std::vector<std::vector<std::string>> SplitLines(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string field; std::getline(words, field, separator);) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// The XYZ exports must hold the last iteration's table: the same rows in the
// same order and the same number texts, with Surfer's blanking value where
// the table has -1 (a d column, its std_d beside it). Velocities lie at the
// centre of the row's cell (x and y + 12.5 at spacing 25), thicknesses at
// the node; a --crs goes beside every ESRI grid.
TEST(BatchTool, ExportWritesEveryFormatOfTheFinalModelBesideTheTables) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 4;
  testing::WriteSyntheticSurvey(spec, dir.File("s.csv"));
  fs::create_directory(dir.File("out"));
  const Outcome outcome = RunBatch(dir,
                                   "s.csv --set GridSpacing=25 --set IterationCount=2 --out-dir "
                                   "out --export asc --export tif --export xyz --export vtk "
                                   "--crs EPSG:32633");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 2) << outcome.out;
  for (const char* name : {"s_cells.tif", "s_nodes.tif", "s_cells.xyz", "s_nodes.xyz", "s.vtk",
                           "s_v0.asc", "s_v1.asc", "s_std_v1.asc", "s_d0.asc", "s_std_d0.asc",
                           "s_v1.prj", "s_d0.prj", "s_rays1.asc", "s_delay_eq0.asc"}) {
    EXPECT_GT(fs::file_size(dir.File(std::string("out/") + name)), 0u) << name;
    EXPECT_FALSE(fs::exists(dir.File(name))) << name;
  }
  EXPECT_EQ(ReadAll(dir.File("out/s.vtk")).rfind("# vtk DataFile Version", 0), 0u);

  const auto table = SplitLines(ReadAll(dir.File("out/s_it2.csv")), '\t');
  ASSERT_GT(table.size(), 1u);
  int blanks = 0;
  for (const auto& [file, shift] :
       {std::pair{"out/s_cells.xyz", 12.5}, std::pair{"out/s_nodes.xyz", 0.0}}) {
    const auto xyz = SplitLines(ReadAll(dir.File(file)), ' ');
    ASSERT_EQ(xyz.size(), table.size()) << file;
    ASSERT_GE(xyz[0].size(), 3u) << file;
    EXPECT_EQ(xyz[0][0], "x");
    EXPECT_EQ(xyz[0][1], "y");
    for (std::size_t row = 1; row < table.size(); ++row) {
      ASSERT_EQ(xyz[row].size(), xyz[0].size()) << file << " row " << row;
      for (int axis = 0; axis < 2; ++axis)
        EXPECT_NEAR(std::stod(xyz[row][axis]), std::stod(table[row][axis]) + shift, 1e-9)
            << file << " row " << row;
      for (std::size_t col = 2; col < xyz[0].size(); ++col) {
        const std::string& name = xyz[0][col];
        // The coverage follows the table's quantities; its counts are
        // whole numbers at every row.
        if (name == "rays1" || name == "delay_eq0") {
          EXPECT_EQ(xyz[row][col].find_first_not_of("0123456789"), std::string::npos)
              << name << " row " << row << ": " << xyz[row][col];
          continue;
        }
        if (name == "ray_length1" || name == "constrained_v1" || name == "constrained_d0" ||
            name == "flag_v1" || name == "flag_d0")
          continue;
        const auto at = std::find(table[0].begin(), table[0].end(), name);
        ASSERT_NE(at, table[0].end()) << name;
        const std::size_t t = static_cast<std::size_t>(at - table[0].begin());
        EXPECT_EQ(name[0] == 'v' || name.rfind("std_v", 0) == 0, shift != 0.0) << name;
        const bool noThickness = (name == "d0" && table[row][t] == "-1") ||
                                 (name == "std_d0" && table[row][t - 1] == "-1");
        const bool noVelocity = name[0] == 'v' && table[row][t] == "-1";
        if (noThickness || noVelocity) {
          EXPECT_EQ(xyz[row][col], "1.70141E38") << name << " row " << row;
          ++blanks;
        } else {
          EXPECT_EQ(xyz[row][col], table[row][t]) << name << " row " << row;
        }
      }
    }
  }
  EXPECT_GT(blanks, 0);  // nodes without source or receiver have no thickness
}

// The same picks with the shots, and the arrivals of each shot, in reverse
// order (a source line ends in 0, its arrivals follow it).
std::string Reversed(const std::string& survey) {
  std::vector<std::vector<std::string>> shots;
  std::istringstream lines(survey);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string x, y, t, layer;
    words >> x >> y >> t >> layer;
    if (layer.empty()) continue;
    if (std::stod(layer) == 0.0)
      shots.push_back({line});
    else
      shots.back().insert(shots.back().begin() + 1, line);
  }
  std::string text;
  for (auto shot = shots.rbegin(); shot != shots.rend(); ++shot)
    for (const std::string& line : *shot) text += line + "\n";
  return text;
}

// With noisy picks the direct waves of a cell disagree. Pooling all of them
// gives the same top-layer velocity whatever the order of the records; the
// last estimate depends on it.
TEST(BatchTool, ReversedRecordsGiveTheSameTopLayerWithAllEstimates) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 3;
  spec.receiversX = spec.receiversY = 6;
  spec.timeNoise = 0.5;
  const std::string text = testing::WriteSyntheticSurvey(spec, dir.File("f.csv"));
  dir.Write("r.csv", Reversed(text));
  auto topLayer = [&](const char* survey, const char* mode) {
    const Outcome outcome = RunBatch(dir, std::string(survey) +
                                              ".csv --set GridSpacing=20 --set IterationCount=1 "
                                              "--set DirectWaveVelocity=" +
                                              mode);
    EXPECT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
    std::vector<double> v0;
    const auto table = SplitLines(ReadAll(dir.File(std::string(survey) + "_it1.csv")), '\t');
    for (std::size_t row = 1; row < table.size(); ++row) v0.push_back(std::stod(table[row][2]));
    return v0;
  };
  const std::vector<double> forward = topLayer("f", "all"), backward = topLayer("r", "all");
  ASSERT_EQ(forward.size(), backward.size());
  ASSERT_FALSE(forward.empty());
  for (std::size_t i = 0; i < forward.size(); ++i)
    EXPECT_NEAR(forward[i], backward[i], 1e-9 * std::fabs(forward[i])) << "row " << i + 1;
  EXPECT_NE(topLayer("f", "last"), topLayer("r", "last"));
}

// One direct wave with a negative time (a sign slip) among good picks: it
// gives no velocity, so the top layer stays positive in every cell, whether
// the picks come as a travel-time file (which also warns, naming the line)
// or as a .sgt file.
TEST(BatchTool, NegativeDirectWaveTimeLeavesTheTopLayerPositive) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 11;  // direct waves up to about 20 m
  std::string text = testing::SyntheticSurveyText(spec);
  text.insert(text.find('\n') + 1, "20 0 -25 1\n");
  dir.Write("neg.csv", text);
  ASSERT_EQ(RunBatch(dir, "neg.csv --write-picks neg.sgt").status, 0)
      << ReadAll(dir.File("err.txt"));
  for (const char* survey : {"neg.csv", "neg.sgt"}) {
    const Outcome outcome =
        RunBatch(dir, std::string(survey) + " --set GridSpacing=20 --set IterationCount=1");
    ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
    if (std::string(survey) == "neg.csv") {
      EXPECT_NE(ReadAll(dir.File("err.txt"))
                    .find("1 direct-wave arrival has a time of zero or less and gives no "
                          "velocity; skipped (first on line 2)."),
                std::string::npos)
          << ReadAll(dir.File("err.txt"));
    }
    const auto table = SplitLines(ReadAll(dir.File("neg_it1.csv")), '\t');
    ASSERT_GT(table.size(), 1u);
    ASSERT_EQ(table[0][2], "v0");
    for (std::size_t row = 1; row < table.size(); ++row)
      EXPECT_GT(std::stod(table[row][2]), 0.0) << survey << ", row " << row;
  }
}

struct StatusCase {
  const char* arguments;
  int status;
};

class BatchToolStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(BatchToolStatus, ExitsWithTheStatedCodeAndWritesNothing) {
  TempDir dir;
  dir.Write("s.csv", "0 0 0 0\n10 0 5 1\n20 0 8 2\n");
  dir.Write("bad.csv", "10 0 5 1\n");
  const Outcome outcome = RunBatch(dir, GetParam().arguments);
  EXPECT_EQ(outcome.status, GetParam().status) << ReadAll(dir.File("err.txt"));
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(fs::exists(dir.File("s_it1.csv")));
  EXPECT_FALSE(ReadAll(dir.File("err.txt")).empty());
}

void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << testing::QuotedText(c.arguments);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchToolStatus,
                         ::testing::Values(StatusCase{"s.csv --set Nope=1", 2},
                                           StatusCase{"s.csv --set IterationCount=x", 2},
                                           StatusCase{"", 2}, StatusCase{"missing.csv", 1},
                                           StatusCase{"bad.csv", 1},
                                           StatusCase{"s.csv --known missing.txt", 1}),
                         [](const auto& info) {
                           return info.param.arguments[0] == '\0'
                                      ? std::string("NoArguments")
                                      : testing::NameFromText(info.param.arguments);
                         });

// --elevation puts the ground and the refractor elevations beside the node
// quantities; the ground here is the plane z = 300 + x/10 - y/20 through
// the four corners of the 100 m survey, so at the node (100, 0) it is 310
// and at (0, 100) 295. The result tables stay as they are without it.
TEST(BatchTool, ElevationFileAddsElevationsToTheNodeExports) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 3;
  testing::WriteSyntheticSurvey(spec, dir.File("s.csv"));
  dir.Write("ground.csv", "# corners\n0,0,300\n100,0,310\n0,100,295\n100,100,305\n");
  fs::create_directory(dir.File("plain"));
  fs::create_directory(dir.File("high"));
  const char* run = "s.csv --set GridSpacing=50 --set IterationCount=1 --export xyz --out-dir ";
  ASSERT_EQ(RunBatch(dir, std::string(run) + "plain").status, 0) << ReadAll(dir.File("err.txt"));
  ASSERT_EQ(RunBatch(dir, std::string(run) + "high --elevation ground.csv").status, 0)
      << ReadAll(dir.File("err.txt"));
  EXPECT_EQ(ReadAll(dir.File("high/s_it1.csv")), ReadAll(dir.File("plain/s_it1.csv")));
  EXPECT_EQ(ReadAll(dir.File("high/s_cells.xyz")), ReadAll(dir.File("plain/s_cells.xyz")));
  const auto plain = SplitLines(ReadAll(dir.File("plain/s_nodes.xyz")), ' ');
  const auto high = SplitLines(ReadAll(dir.File("high/s_nodes.xyz")), ' ');
  ASSERT_EQ(high.size(), plain.size());
  const std::vector<std::string> added = {"elevation", "z0", "std_z0"};
  std::vector<std::string> header = plain[0];
  header.insert(header.end(), added.begin(), added.end());
  EXPECT_EQ(high[0], header);
  for (std::size_t row = 1; row < high.size(); ++row) {
    ASSERT_EQ(high[row].size(), header.size());
    EXPECT_TRUE(std::equal(plain[row].begin(), plain[row].end(), high[row].begin()));
    const double x = std::stod(high[row][0]), y = std::stod(high[row][1]);
    const double ground = std::stod(high[row][plain[row].size()]);
    EXPECT_NEAR(ground, 300 + x / 10 - y / 20, 1e-9) << x << ", " << y;
  }

  dir.Write("bad.csv", "0 0 300\n100 0 x\n");
  const Outcome bad = RunBatch(dir, "s.csv --elevation bad.csv");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(
      ReadAll(dir.File("err.txt")).find("\"bad.csv\", line 2, column 7: \"x\" is not a number"),
      std::string::npos)
      << ReadAll(dir.File("err.txt"));
}

// A stand-in solver script whose misfits are 0.3, 0.1, 0.2, 0.2 in
// iterations 1 to 4 and whose thicknesses (every unknown 0.<iteration>) make
// each iteration's table different.
const char* kCyclingScript =
    "#!/bin/sh\n"
    "n=$(cat n.txt 2>/dev/null || echo 0); n=$((n+1)); echo $n > n.txt\n"
    ": > VectX.csv; : > VectX_std.csv\n"
    "for k in 1 2 3 4 5; do echo 0.$n >> VectX.csv; echo $k 0.01 >> VectX_std.csv; done\n"
    "case $n in 1) echo 0.3;; 2) echo 0.1;; *) echo 0.2;; esac > rms.csv\n";

TEST(BatchTool, KeepBestWritesTheTableOfTheLowestMisfitBesideTheOthers) {
  TempDir dir;
  dir.Write("s.csv", "0 0 0 0\n0 0 1.0 2\n1 0 2.0 2\n");
  dir.Write("ComputeSVD.m", kCyclingScript);
  fs::permissions(dir.File("ComputeSVD.m"), fs::perms::owner_all);
  fs::create_directory(dir.File("out"));
  const Outcome outcome =
      RunBatch(dir,
               "s.csv --solver octave --set IterationCount=4 --set BestIterationBy=printed "
               "--keep best --out-dir out");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  EXPECT_NE(outcome.out.find("Iteration 2, RMS: 0.1\n"), std::string::npos) << outcome.out;
  const std::string best = ReadAll(dir.File("out/s_best.csv"));
  EXPECT_EQ(best, ReadAll(dir.File("out/s_it2.csv")));
  EXPECT_NE(best, ReadAll(dir.File("out/s_it4.csv")));
  EXPECT_NE(ReadAll(dir.File("err.txt")).find("Kept iteration 2 (RMS: 0.1)"), std::string::npos);

  // Without the option no such table is written.
  fs::remove_all(dir.File("out"));
  fs::create_directory(dir.File("out"));
  fs::remove(dir.File("n.txt"));
  ASSERT_EQ(RunBatch(dir, "s.csv --solver octave --set IterationCount=4 --out-dir out").status, 0);
  EXPECT_TRUE(fs::exists(dir.File("out/s_it4.csv")));
  EXPECT_FALSE(fs::exists(dir.File("out/s_best.csv")));
}

// The counts of the flags on standard error after each iteration are those
// of the flag columns that TableFlagColumns adds to that iteration's table
// (and to the best one's); without the option the table has none.
TEST(BatchTool, FlagColumnsMatchTheCountsOfTheCoverageLine) {
  TempDir dir;
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 4;
  testing::WriteSyntheticSurvey(spec, dir.File("s.csv"));
  fs::create_directory(dir.File("out"));
  const Outcome outcome = RunBatch(dir,
                                   "s.csv --set GridSpacing=25 --set IterationCount=2 --set "
                                   "TableFlagColumns=true --keep best --out-dir out");
  ASSERT_EQ(outcome.status, 0) << ReadAll(dir.File("err.txt"));
  const auto table = SplitLines(ReadAll(dir.File("out/s_it2.csv")), '\t');
  ASSERT_GE(table.size(), 2u);
  const std::vector<std::string>& header = table[0];
  ASSERT_GE(header.size(), 2u);
  EXPECT_EQ(header[header.size() - 2], "flag_v1");
  EXPECT_EQ(header.back(), "flag_d0");
  EXPECT_EQ(SplitLines(ReadAll(dir.File("out/s_best.csv")), '\t')[0], header);

  const std::string err = ReadAll(dir.File("err.txt"));
  const std::size_t line = err.find("Iteration 2: ");
  ASSERT_NE(line, std::string::npos) << err;
  const std::string coverage = err.substr(line, err.find('\n', line) - line);
  const struct {
    std::string column, counts;
  } quantities[] = {
      {"flag_v1",
       "v1 flags: {0} data, {1} prior only, {2} outside the velocity bounds, {3} not "
       "faster than the layer above, {4} no coverage"},
      {"flag_d0",
       "d0 flags: {0} data, {1} prior only, {3} not faster than the layer above, {4} "
       "no coverage"},
  };
  for (const auto& q : quantities) {
    const auto column = static_cast<std::size_t>(std::find(header.begin(), header.end(), q.column) -
                                                 header.begin());
    int count[5] = {0, 0, 0, 0, 0};
    for (std::size_t row = 1; row < table.size(); ++row) {
      const int code = std::stoi(table[row][column]);
      ASSERT_GE(code, -1) << q.column;
      ASSERT_LE(code, 4) << q.column;
      if (code >= 0) ++count[code];
    }
    std::string expected = q.counts;
    for (int code = 0; code < 5; ++code) {
      std::string slot = "{";
      slot += std::to_string(code);
      slot += '}';
      const std::size_t at = expected.find(slot);
      if (at != std::string::npos) expected.replace(at, slot.size(), std::to_string(count[code]));
    }
    EXPECT_NE(coverage.find(expected), std::string::npos) << expected << "\n" << coverage;
  }

  fs::remove_all(dir.File("out"));
  fs::create_directory(dir.File("out"));
  ASSERT_EQ(RunBatch(dir, "s.csv --set GridSpacing=25 --set IterationCount=1 --out-dir out").status,
            0);
  EXPECT_EQ(SplitLines(ReadAll(dir.File("out/s_it1.csv")), '\t')[0].back(), "std_d0");
}

TEST(BatchTool, HelpExplainsTheOptions) {
  TempDir dir;
  const Outcome outcome = RunBatch(dir, "--help");
  EXPECT_EQ(outcome.status, 0);
  for (const char* word : {"--known", "--set", "--solver", "--out-dir", "GridSpacing", "--export",
                           "asc", "tif", "xyz", "vtk", "--keep best"})
    EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace stratovel
