#include "engine/run/inversion_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "output/iteration_tables.h"
#include "support/fake_host.h"
#include "support/param_names.h"
#include "support/scoped_cwd.h"
#include "support/synthetic_survey.h"
#include "support/temp_dir.h"
#include "survey/known_velocity_row.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::ReadAll;
using testing::ScopedCwd;
using testing::TempDir;

// One source at (0, 0) standing on receiver 0, a second receiver at (1, 0)
// in the next cell; both arrivals refracted along layer 2. At spacing 1 the
// grid is 2 x 1 cells, so the unknowns are: thickness under the source (0),
// under receivers 0 and 1 (1, 2), slowness of layer 2 in cells 0 and 1 (3, 4).
const char* kTinySurvey =
    "0 0 0 0\n"
    "0 0 1.0 2\n"
    "1 0 2.0 2\n";

// A stand-in for the solver script: writes the given solution (value and
// deviation per unknown) and misfit, and appends its regularisation argument
// to args.log.
std::string FakeScript(const std::vector<std::pair<double, double>>& unknowns, double rms) {
  std::ostringstream script;
  script.precision(17);
  script << "#!/bin/sh\necho \"$3\" >> args.log\n: > VectX.csv\n: > VectX_std.csv\n";
  int index = 0;
  for (const auto& [value, deviation] : unknowns) {
    script << "echo " << value << " >> VectX.csv\n";
    script << "echo " << index++ << " " << deviation << " >> VectX_std.csv\n";
  }
  script << "echo " << rms << " > rms.csv\n";
  return script.str();
}

class RunWithScript : public ::testing::Test {
 protected:
  RunWithScript() : cwd_(dir_.Path()) {}

  Survey Load(const std::string& name, const std::string& text) {
    return ReadTravelTimeFile(dir_.Write(name, text));
  }
  void InstallScript(const std::string& text) {
    dir_.Write("ComputeSVD.m", text);
    fs::permissions(dir_.File("ComputeSVD.m"), fs::perms::owner_all);
  }

  // Runs as the hosts do: each completed iteration's table is written next
  // to the survey, then its report line goes to out_.
  void Run(const Survey& survey, const Settings& settings) {
    const IterationTables tables(survey);
    RunInversion(survey, settings, knownRows_, host_, model_, [&](const Model& model) {
      tables.Write(model);
      out_ << IterationReport(model) << '\n';
      ++iterationsCompleted_;
      return true;
    });
  }

  TempDir dir_;
  ScopedCwd cwd_;
  FakeHost host_;
  std::vector<KnownVelocityRow> knownRows_;
  Model model_;
  std::ostringstream out_;
  int iterationsCompleted_ = 0;
};

TEST_F(RunWithScript, MisfitIsReportedInFileTimeUnits) {
  // Spacing 2 and a scaled misfit of 0.25 give 0.5. One cell: 1 + 2 + 1 unknowns.
  InstallScript(FakeScript({{1, 0.1}, {1, 0.1}, {1, 0.1}, {0.5, 0.01}}, 0.25));
  Settings settings;
  settings.UseOctaveScript = true;
  settings.GridSpacing = 2;
  settings.IterationCount = 1;
  // At spacing 2 the survey spans one cell column... the two receivers share
  // cell 0 of a 2 x 1 grid (x scaled to 0 and 0.5).
  Run(Load("s.csv", kTinySurvey), settings);
  EXPECT_EQ(out_.str(), "Iteration 1, RMS: 0.5\n");
  EXPECT_EQ(host_.statusTexts.back(), "Iteration 1, RMS: 0.5");
}

TEST_F(RunWithScript, RegularisationIsDividedAfterEveryIteration) {
  // 6, then 6/2, 3/3, 1/4.
  InstallScript(FakeScript({{1, 0.1}, {1, 0.1}, {1, 0.1}, {0.5, 0.01}, {0.5, 0.01}}, 0.1));
  Settings settings;
  settings.UseOctaveScript = true;
  settings.RegularizationTerm = 6;
  settings.IterationCount = 4;
  Run(Load("s.csv", kTinySurvey), settings);
  EXPECT_EQ(ReadAll(dir_.File("args.log")), "6\n3\n1\n0.25\n");
}

struct UpdateCase {
  const char* name;
  std::vector<std::pair<double, double>> solution;  // unknowns 0..4 with deviations
  // Expected model: Depth at cells (0,0) and (1,0), Velocity of layer 2 in
  // both cells with its deviation.
  double depth0, depthStd0, depth1;
  double velocity0, velocityStd0, velocity1, velocityStd1;
};

void PrintTo(const UpdateCase& c, std::ostream* os) {
  *os << c.name;
}

class RunModelUpdate : public RunWithScript, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(RunModelUpdate, AppliesTheCorrectionRules) {
  const UpdateCase& c = GetParam();
  InstallScript(FakeScript(c.solution, 0.1));
  Settings settings;
  settings.UseOctaveScript = true;
  settings.IterationCount = 1;
  Run(Load("s.csv", kTinySurvey), settings);
  EXPECT_DOUBLE_EQ(model_.Depth.At(0, 0, 0), c.depth0);
  EXPECT_DOUBLE_EQ(model_.DepthStd.At(0, 0, 0), c.depthStd0);
  EXPECT_DOUBLE_EQ(model_.Depth.At(0, 1, 0), c.depth1);
  EXPECT_DOUBLE_EQ(model_.Velocity.At(1, 0, 0), c.velocity0);
  EXPECT_DOUBLE_EQ(model_.VelocityStd.At(1, 0, 0), c.velocityStd0);
  EXPECT_DOUBLE_EQ(model_.Velocity.At(1, 1, 0), c.velocity1);
  EXPECT_DOUBLE_EQ(model_.VelocityStd.At(1, 1, 0), c.velocityStd1);
}

// Cell (0,0) holds the source (unknown 0) and receiver 0 (unknown 1): the
// receiver's thickness wins. Slownesses 1/6 and 1/0.5 (the bounds) are
// accepted; 0, a negative one or a velocity outside [0.5, 6] gives the prior
// 2 with deviation 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunModelUpdate,
    ::testing::Values(UpdateCase{"ReceiverWinsSharedCell",
                                 {{3, 0.3}, {4, 0.4}, {5, 0.5}, {0.5, 0.01}, {0.25, 0.02}},
                                 4,
                                 0.4,
                                 5,
                                 2,
                                 0.01,
                                 4,
                                 0.02},
                      UpdateCase{"NegativeThicknessIsNone",
                                 {{1, 0.3}, {-0.2, 0.4}, {0, 0.5}, {0.5, 0.01}, {0.5, 0.02}},
                                 -1,
                                 0.4,
                                 0,
                                 2,
                                 0.01,
                                 2,
                                 0.02},
                      UpdateCase{"SlownessAtBoundsAccepted",
                                 {{1, 0.1}, {1, 0.1}, {1, 0.1}, {1.0 / 6, 0.01}, {2, 0.02}},
                                 1,
                                 0.1,
                                 1,
                                 6,
                                 0.01,
                                 0.5,
                                 0.02},
                      UpdateCase{"ZeroAndNegativeSlownessRejected",
                                 {{1, 0.1}, {1, 0.1}, {1, 0.1}, {0, 0.01}, {-0.5, 0.02}},
                                 1,
                                 0.1,
                                 1,
                                 2,
                                 100,
                                 2,
                                 100},
                      UpdateCase{"VelocityOutsideBoundsRejected",
                                 {{1, 0.1}, {1, 0.1}, {1, 0.1}, {0.1, 0.01}, {2.5, 0.02}},
                                 1,
                                 0.1,
                                 1,
                                 2,
                                 100,
                                 2,
                                 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunWithScript, ExchangeFilesCarryThePhysicalCoefficients) {
  // One shot at (0, 0) on a line of geophones over a flat earth: 0.5, 1.5 and
  // 3.5 km/s, layer 1 4 m and layer 2 8 m thick; direct waves at 5 and 10 m,
  // layer 2 at 15..25 m, layer 3 at 30..50 m, times from the head-wave
  // equations. The run starts from v1 = 0.5 (direct waves) and the apparent
  // velocities 1.5 and 3.5, so the first "MatA.csv" must hold, per arrival,
  //   layer 2: sqrt(1/0.5² - 1/1.5²) for layer 1 at the shot and the geophone,
  //            its path (offset / spacing) in the slownesses of layer 2 only;
  //   layer 3: sqrt(1/0.5² - 1/3.5²) for layer 1, sqrt(1/1.5² - 1/3.5²) for
  //            layer 2, its path in the slownesses of layer 3 only.
  const double c12 = std::sqrt(4 - 1 / 2.25), c13 = std::sqrt(4 - 1 / 12.25);
  const double c23 = std::sqrt(1 / 2.25 - 1 / 12.25);
  std::ostringstream survey;
  survey.precision(12);
  survey << "0 0 0 0\n0 0 0 1\n5 0 10 1\n10 0 20 1\n";
  for (double x : {15.0, 20.0, 25.0}) survey << x << " 0 " << x / 1.5 + 8 * c12 << " 2\n";
  for (double x : {30.0, 35.0, 40.0, 45.0, 50.0})
    survey << x << " 0 " << x / 3.5 + 8 * c13 + 16 * c23 << " 3\n";
  // Keeps the first system and answers with slowness and thickness 1.
  InstallScript(
      "#!/bin/sh\n[ -e first.csv ] || cp MatA.csv first.csv\n"
      "u=$(head -n 1 MatA.csv | cut -f 1)\n: > VectX.csv\n: > VectX_std.csv\ni=0\n"
      "while [ $i -lt $u ]; do echo 1 >> VectX.csv; echo \"$i 0.1\" >> VectX_std.csv; "
      "i=$((i+1)); done\necho 0 > rms.csv\n");
  Settings settings;
  settings.GridSpacing = 5;
  settings.UseOctaveScript = true;
  settings.LayerEquations = LayerEquationKind::Physical;
  settings.IterationCount = 1;
  Run(Load("line.csv", survey.str()), settings);
  ASSERT_EQ(iterationsCompleted_, 1);

  std::istringstream text(ReadAll(dir_.File("first.csv")));
  int unknowns = 0, rows = 0, thicknesses = 0, arrivals = 0;
  text >> unknowns >> rows >> thicknesses >> arrivals;
  ASSERT_EQ(arrivals, 11);
  ASSERT_EQ(thicknesses, 2 * (1 + 11));  // two layers over the shot and 11 geophones
  const int cells = (unknowns - thicknesses) / 2;
  for (int i = 0; i < arrivals; ++i) {
    std::vector<double> row(static_cast<std::size_t>(unknowns));
    for (double& value : row) text >> value;
    const int layer = i < 3 ? 1 : i < 6 ? 2 : 3;
    const double offset = 5.0 * i;
    // Shot: unknowns 0 and 1 (layers 1 and 2); geophone i: 2 + i and 13 + i.
    const double delay[2] = {layer == 2 ? c12 : layer == 3 ? c13 : 0, layer == 3 ? c23 : 0};
    double path[2] = {0, 0};
    for (int c = 0; c < cells; ++c)
      for (int j = 0; j < 2; ++j)
        path[j] += row[static_cast<std::size_t>(thicknesses + cells * j + c)];
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(row[static_cast<std::size_t>(j)], delay[j], 1e-6) << "arrival " << i;
      EXPECT_NEAR(row[static_cast<std::size_t>(2 + 11 * j + i)], delay[j], 1e-6) << "arrival " << i;
      EXPECT_NEAR(path[j], layer == j + 2 ? offset / 5 : 0.0, 1e-9) << "arrival " << i;
    }
  }
}

TEST_F(RunWithScript, ScriptThatWritesNothingEndsTheRunAndKeepsTheModel) {
  InstallScript("#!/bin/sh\nexit 1\n");
  dir_.Write("VectX.csv", "1\n1\n1\n1\n1\n");  // stale, must not be read
  Settings settings;
  settings.UseOctaveScript = true;
  EXPECT_THROW(Run(Load("s.csv", kTinySurvey), settings), InputOutputError);
  EXPECT_EQ(model_.IterationNo, 0);
  EXPECT_EQ(out_.str(), "");
  EXPECT_FALSE(fs::exists(dir_.File("s_it1.csv")));
}

TEST_F(RunWithScript, VectXXLeftByTheScriptIsDeletedAtTheEnd) {
  InstallScript(FakeScript({{1, 0.1}, {1, 0.1}, {1, 0.1}, {0.5, 0.01}, {0.5, 0.01}}, 0.1) +
                "echo x > VectXX.csv\n");
  Settings settings;
  settings.UseOctaveScript = true;
  settings.IterationCount = 2;
  Run(Load("s.csv", kTinySurvey), settings);
  EXPECT_EQ(model_.IterationNo, 2);
  EXPECT_FALSE(fs::exists(dir_.File("VectXX.csv")));
}

class RunBuiltin : public RunWithScript {};

struct NamingCase {
  const char* input;
  int iterationCount;
  std::vector<const char*> expectedFiles;
};

void PrintTo(const NamingCase& c, std::ostream* os) {
  *os << c.input;
}

class RunFileNaming : public RunBuiltin, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(RunFileNaming, WritesOneTablePerIterationNextToTheInput) {
  const NamingCase& c = GetParam();
  Settings settings;
  settings.IterationCount = c.iterationCount;
  Run(Load(c.input, kTinySurvey), settings);
  for (const char* name : c.expectedFiles) EXPECT_TRUE(fs::exists(dir_.File(name))) << name;
  EXPECT_EQ(iterationsCompleted_, static_cast<int>(c.expectedFiles.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFileNaming,
    ::testing::Values(NamingCase{"line1.csv", 2, {"line1_it1.csv", "line1_it2.csv"}},
                      NamingCase{"a.b.csv", 1, {"a.b_it1.csv"}},
                      NamingCase{"line1", 1, {"line1_it1.csv"}},
                      NamingCase{"zero.csv", 0, {"zero_it1.csv"}},
                      NamingCase{"neg.csv", -3, {"neg_it1.csv"}}),
    [](const auto& info) { return testing::NameFromText(info.param.input); });

TEST_F(RunBuiltin, ReportsProgressAfterTheDirectWavesAndEveryIteration) {
  // Two iterations: three steps, the last reported before its status text.
  Settings settings;
  settings.IterationCount = 2;
  Run(Load("s.csv", kTinySurvey), settings);
  EXPECT_EQ(host_.progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(RunBuiltin, CallbackThatDeclinesEndsTheRunAfterThatIteration) {
  Settings settings;
  settings.IterationCount = 5;
  int calls = 0;
  RunInversion(Load("s.csv", kTinySurvey), settings, {}, host_, model_, [&](const Model& model) {
    ++calls;
    return model.IterationNo < 2;
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(model_.IterationNo, 2);
  EXPECT_EQ(model_.RmsHistory.size(), 2u);
}

TEST_F(RunBuiltin, DeletesLeftoverVectXX) {
  dir_.Write("VectXX.csv", "x");
  Settings settings;
  settings.IterationCount = 1;
  Run(Load("s.csv", kTinySurvey), settings);
  EXPECT_FALSE(fs::exists(dir_.File("VectXX.csv")));
}

TEST_F(RunBuiltin, DirectWavesOnlyWriteTheTopLayerAsIterationOne) {
  // 0 -> 10 m in 5 ms: v0 = 2 everywhere after the fill.
  Settings settings;
  Run(Load("d.csv", "0 0 0 0\n10 0 5 1\n"), settings);
  EXPECT_EQ(out_.str(), "Iteration 1, RMS: 0\n");
  const std::string table = ReadAll(dir_.File("d_it1.csv"));
  EXPECT_EQ(table.substr(0, table.find('\n')), "x\ty\tv0\t");
  EXPECT_NE(table.find("5\t0\t2\t\n"), std::string::npos) << table;
}

TEST_F(RunBuiltin, ErrorInsideARunKeepsThePreviousModel) {
  Settings settings;
  settings.IterationCount = 1;
  const Survey survey = Load("s.csv", kTinySurvey);
  Run(survey, settings);
  const Model before = model_;
  knownRows_ = {{"0", "0", "abc", "2"}};
  EXPECT_THROW(Run(survey, settings), ConversionError);
  knownRows_ = {{"0", "0", "0", "2"}};
  EXPECT_THROW(Run(survey, settings), ArithmeticError);
  EXPECT_EQ(model_.IterationNo, before.IterationNo);
  EXPECT_EQ(model_.Solution, before.Solution);
}

TEST_F(RunBuiltin, SurveyWithoutAnyLayerIsRefused) {
  Settings settings;
  EXPECT_THROW(Run(Load("z.csv", "0 0 0 0\n10 0 5 0.5\n"), settings), InputOutputError);
}

TEST_F(RunBuiltin, FlatRefractorIsRecovered) {
  // The flat example: v1 = 0.8, v2 = 2.5 km/s, refractor at 8 m, sources and
  // receivers every 25 m and 10 m. At the receiver spacing, six iterations
  // bring the refractor velocity within 3 % in every cell that rays cross
  // (the last column and row hold only the receivers on the far edges, which
  // rays reach with zero length, so they keep the prior) and the thickness
  // under every source and receiver within 10 % of the truth.
  testing::SyntheticSurveySpec spec;
  testing::WriteSyntheticSurvey(spec, dir_.File("flat.csv"));
  Settings settings;
  settings.GridSpacing = 10;
  Run(ReadTravelTimeFile(dir_.File("flat.csv")), settings);
  ASSERT_EQ(model_.IterationNo, 6);
  int thicknesses = 0;
  for (int ix = 0; ix < model_.GridNX; ++ix) {
    for (int iy = 0; iy < model_.GridNY; ++iy) {
      EXPECT_NEAR(model_.Velocity.At(0, ix, iy), 0.8, 1e-3);
      const bool crossedByRays = ix < model_.GridNX - 1 && iy < model_.GridNY - 1;
      if (crossedByRays) {
        EXPECT_NEAR(model_.Velocity.At(1, ix, iy), 2.5, 0.075) << ix << "," << iy;
      }
      if (model_.Depth.At(0, ix, iy) != -1.0) {
        ++thicknesses;
        EXPECT_NEAR(model_.Depth.At(0, ix, iy) * settings.GridSpacing, 8.0, 0.8) << ix << "," << iy;
      }
    }
  }
  EXPECT_EQ(thicknesses, 121);  // every receiver node (the sources stand on them)
}

}  // namespace
}  // namespace stratovel
