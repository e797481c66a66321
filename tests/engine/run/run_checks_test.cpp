// Size of a run before anything is allocated, and the known-velocity rows
// checked before a run.

#include "engine/run/run_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "common/errors.h"
#include "engine/run/inversion_run.h"
#include "support/fake_host.h"
#include "support/synthetic_survey.h"
#include "survey/known_velocity_row.h"
#include "survey/model.h"
#include "survey/travel_time_reader.h"

namespace stratovel {
namespace {

// One source at the origin; a direct wave at (50, 0) and a refracted arrival
// at (99, 99): extents 0..99 both ways, so spacing 1 gives a 100 x 100 grid.
// L = 2, S = 1, R = 2: P = 1 * (1 + 2 + 10000) = 10003, N = 2 arrivals.
Survey Square() {
  return ParseTravelTimeText("0 0 0 0\n50 0 25 1\n99 99 60 2\n", "/d/square.csv");
}

struct RouteCase {
  const char* name;
  void (*change)(Settings&);
  int knownRows;
  SolverRouteKind route;  // None with the script
  bool script;
};

const RouteCase kRouteCases[] = {
    // Default weights usable, N = 2 < P: the equation-space route.
    {"few_equations", [](Settings&) {}, 0, SolverRouteKind::WoodburyN, false},
    // 20000 known rows make N = 20002 >= P.
    {"many_equations", [](Settings&) {}, 20000, SolverRouteKind::CholeskyP, false},
    // NumericZero above 1e-6 leaves only the general route.
    {"large_numeric_zero", [](Settings& s) { s.NumericZero = 1e-3; }, 0, SolverRouteKind::Eigen,
     false},
    // The data weight 1/0.1^2 = 100 needs 0.01 >= SvdTolerance.
    {"data_weight_truncated", [](Settings& s) { s.SvdTolerance = 0.05; }, 0,
     SolverRouteKind::PriorOnly, false},
    {"script", [](Settings& s) { s.UseOctaveScript = true; }, 0, SolverRouteKind::None, true},
    {"forced_route", [](Settings& s) { s.SolverRoute = SolverRouteChoice::CholeskyP; }, 0,
     SolverRouteKind::CholeskyP, false},
    // Forcing an exact route on weights below the tolerance: the solver takes
    // the general route, and so does the estimate.
    {"forced_route_inexact",
     [](Settings& s) {
       s.SolverRoute = SolverRouteChoice::CholeskyP;
       s.NumericZero = 1e-3;
     },
     0, SolverRouteKind::Eigen, false},
};

void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << c.name;
}

class RouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, CountsAndRouteFollowTheSolver) {
  Settings settings;
  GetParam().change(settings);
  const RunSize size = EstimateRunSize(Square(), settings, GetParam().knownRows);
  EXPECT_EQ(size.GridNX, 100);
  EXPECT_EQ(size.GridNY, 100);
  EXPECT_EQ(size.Unknowns, 10003);
  EXPECT_EQ(size.Equations, 2 + GetParam().knownRows);
  EXPECT_EQ(size.SolverRoute, GetParam().route) << RouteName(size.SolverRoute);
  EXPECT_EQ(size.Script, GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(Table, RouteTest, ::testing::ValuesIn(kRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The estimate and the run's solver step plan with the same routes: for the
// same survey and settings they name the same route. 4 sources, 36
// receivers, 144 arrivals and their pairs: N = 288; spacing 5 gives 441 cells
// (P = 481 > N), spacing 20 gives 36 (P = 76 < N).
struct SameRouteCase {
  const char* name;
  double spacing;
  void (*change)(Settings&);
  const char* route;  // the route both name
};

const SameRouteCase kSameRouteCases[] = {
    {"wide_automatic", 5, [](Settings&) {}, "woodbury-N"},
    {"tall_automatic", 20, [](Settings&) {}, "cholesky-P"},
    {"forced_cholesky", 5, [](Settings& s) { s.SolverRoute = SolverRouteChoice::CholeskyP; },
     "cholesky-P"},
    {"forced_woodbury_tall", 20, [](Settings& s) { s.SolverRoute = SolverRouteChoice::WoodburyN; },
     "woodbury-N"},
    {"forced_sparse", 5, [](Settings& s) { s.SolverRoute = SolverRouteChoice::SparseP; },
     "sparse-P"},
    {"forced_eigen", 20, [](Settings& s) { s.SolverRoute = SolverRouteChoice::Eigen; }, "eigen"},
    {"coarse_numeric_zero", 20, [](Settings& s) { s.NumericZero = 1e-3; }, "eigen"},
    {"forced_exact_route_inexact", 20,
     [](Settings& s) {
       s.SolverRoute = SolverRouteChoice::WoodburyN;
       s.NumericZero = 1e-3;
     },
     "eigen"},
    {"data_weight_truncated", 20, [](Settings& s) { s.SvdTolerance = 0.05; }, "prior-only"},
};

void PrintTo(const SameRouteCase& c, std::ostream* os) {
  *os << c.name;
}

class SameRouteTest : public ::testing::TestWithParam<SameRouteCase> {};

TEST_P(SameRouteTest, EstimateNamesTheRouteTheSolverTakes) {
  testing::SyntheticSurveySpec spec;
  spec.sourcesX = spec.sourcesY = 2;
  spec.receiversX = spec.receiversY = 6;
  const Survey survey = ParseTravelTimeText(testing::SyntheticSurveyText(spec), "/d/syn.csv");
  Settings settings;
  settings.GridSpacing = GetParam().spacing;
  settings.IterationCount = 1;
  GetParam().change(settings);

  const RunSize size = EstimateRunSize(survey, settings, 0);
  testing::FakeHost host;
  Model model;
  RunInversion(survey, settings, {}, host, model, [](const Model&) { return true; });
  EXPECT_EQ(model.SolverRoute, GetParam().route);
  EXPECT_EQ(RouteName(size.SolverRoute), model.SolverRoute)
      << size.Unknowns << " unknowns, " << size.Equations << " equations";
}

INSTANTIATE_TEST_SUITE_P(Table, SameRouteTest, ::testing::ValuesIn(kSameRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EstimateRunSize, DenseMatrixDominatesAndScriptNeedsItsFile) {
  Settings settings;
  settings.NumericZero = 1e-3;  // eigen: 3 P^2 + P (P + 1) / 2 doubles
  const double dense = (3.0 * 10003.0 * 10003.0 + 10003.0 * 10004.0 / 2) * 8.0;
  const RunSize eigen = EstimateRunSize(Square(), settings, 0);
  EXPECT_GE(eigen.MemoryBytes, dense);
  EXPECT_LE(eigen.MemoryBytes, dense * 1.05);
  settings.UseOctaveScript = true;
  const RunSize script = EstimateRunSize(Square(), settings, 0);
  EXPECT_LT(script.MemoryBytes, dense / 100);
  EXPECT_EQ(script.ExchangeFileBytes, 2.0 * 10003 * 2);  // "0<TAB>" per coefficient
}

TEST(EstimateRunSize, TopLayerOnlyHasNothingToSolve) {
  const Survey survey = ParseTravelTimeText("0 0 0 0\n10 0 5 1\n", "/d/top.csv");
  const RunSize size = EstimateRunSize(survey, Settings{}, 0);
  EXPECT_EQ(size.Unknowns, 0);
  EXPECT_EQ(size.SolverRoute, SolverRouteKind::None);
  EXPECT_FALSE(size.Script);
}

TEST(CheckRunFits, RefusesWithFiguresAndASpacingThatFits) {
  Settings settings;
  settings.NumericZero = 1e-3;
  const std::uint64_t available = 100u << 20;  // 100 MB
  try {
    CheckRunFits(Square(), settings, 0, available);
    ADD_FAILURE() << "accepted";
  } catch (const RunSizeError& error) {
    const std::string message = error.what();
    for (const char* figure : {"grid 100 x 100 = 10000 cells", "10003 unknowns", "2 equations",
                               "route eigen", "100.0 MB are available"})
      EXPECT_NE(message.find(figure), std::string::npos) << figure << " in " << message;
    const std::size_t at = message.find("Set GridSpacing to ");
    ASSERT_NE(at, std::string::npos) << message;
    const double spacing = std::stod(message.substr(at + 19));
    // The suggestion fits; a clearly finer grid does not.
    settings.GridSpacing = spacing;
    EXPECT_NO_THROW(CheckRunFits(Square(), settings, 0, available));
    settings.GridSpacing = spacing / 1.2;
    EXPECT_THROW(CheckRunFits(Square(), settings, 0, available), RunSizeError);
  }
}

// 20000 known rows: N = 20002 >= P = 10003, so cholesky-P is the dense route,
// 10003·10004/2·8 = 400 MB. In 300 MB only the sparse route may fit, which the
// solver's analysis decides; forced, the dense route is refused.
TEST(CheckRunFits, LeavesTheSparseRouteToTheSolverWhenNoDenseRouteFits) {
  const std::uint64_t available = 300000000;
  Settings settings;
  EXPECT_NO_THROW(CheckRunFits(Square(), settings, 20000, available));
  settings.SolverRoute = SolverRouteChoice::CholeskyP;
  EXPECT_THROW(CheckRunFits(Square(), settings, 20000, available), RunSizeError);
  settings.SolverRoute = SolverRouteChoice::SparseP;
  EXPECT_NO_THROW(CheckRunFits(Square(), settings, 20000, available));
  settings.SolverRoute = SolverRouteChoice::Auto;
  EXPECT_NO_THROW(CheckRunFits(Square(), settings, 20000, 500000000));
  EXPECT_EQ(EstimateRunSize(Square(), settings, 20000).SolverRoute, SolverRouteKind::CholeskyP);
}

TEST(CheckRunFits, SaysWhenNoSpacingHelps) {
  Settings settings;
  try {
    CheckRunFits(Square(), settings, 0, 1000);
    ADD_FAILURE() << "accepted";
  } catch (const RunSizeError& error) {
    EXPECT_NE(std::string(error.what()).find("No grid spacing up to 10000 makes it fit"),
              std::string::npos)
        << error.what();
  }
}

TEST(CheckRunFits, GridBeyondNumberingNamesItsExtents) {
  // One receiver far out: 100001 x 100001 cells at spacing 1 exceed a 32-bit index.
  const Survey far = ParseTravelTimeText("0 0 0 0\n10 0 5 1\n100000 100000 50 2\n", "/d/far.csv");
  try {
    CheckRunFits(far, Settings{}, 0, std::uint64_t{1} << 40);
    ADD_FAILURE() << "accepted";
  } catch (const RunSizeError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("The grid of GridSpacing 1 would have about 100001 x 100001 cells (x "
                            "0 .. 100000, y 0 .. 100000), more than can be numbered. Set "
                            "GridSpacing to ",
                            0),
              0u)
        << message;
  }
}

TEST(CheckRunFits, ScriptRouteIsLimitedByTheExchangeFile) {
  Settings settings;
  settings.UseOctaveScript = true;
  EXPECT_NO_THROW(CheckRunFits(Square(), settings, 0, 1u << 30, 1u << 20));
  EXPECT_THROW(CheckRunFits(Square(), settings, 0, 1u << 30, 1000), RunSizeError);
}

TEST(AvailableMemoryBytes, IsPlausible) {
  const std::uint64_t bytes = AvailableMemoryBytes();
  EXPECT_GT(bytes, 1u << 20);
}

struct KnownCase {
  const char* name;
  KnownVelocityRow row;
  const char* message;  // nullptr: accepted
};

void PrintTo(const KnownCase& c, std::ostream* os) {
  *os << c.name;
}

const KnownCase kKnownCases[] = {
    {"usable", {"10", "20", "2.5", "2"}, nullptr},
    {"fractional_layer_truncates", {"10", "20", "2.5", "2.9"}, nullptr},
    {"not_a_number",
     {"10", "20", "2,5", "2"},
     "Known velocity row 2, column \"velocity\": \"2,5\" is not a number"},
    {"empty_layer",
     {"10", "20", "2.5", ""},
     "Known velocity row 2, column \"layer\": \"\" is not a number"},
    {"negative_velocity",
     {"10", "20", "-2", "2"},
     "Known velocity row 2, column \"velocity\": \"-2\" is not a velocity above 0"},
    {"zero_velocity",
     {"10", "20", "0", "2"},
     "Known velocity row 2, column \"velocity\": \"0\" is not a velocity above 0"},
    {"direct_wave_layer",
     {"10", "20", "2.5", "1"},
     "Known velocity row 2, column \"layer\": \"1\" is not a layer of 2..2 (layer 1, the direct "
     "wave, has no velocity unknowns)"},
    {"layer_beyond_the_survey",
     {"10", "20", "2.5", "3"},
     "Known velocity row 2, column \"layer\": \"3\" is not a layer of 2..2 (layer 1, the direct "
     "wave, has no velocity unknowns)"},
    // The 100-cell grid of spacing 1 ends before x = 100. A stored file of
    // known velocities may cover a wider area: the run ignores such a row.
    {"outside_the_grid", {"100", "20", "2.5", "2"}, nullptr},
    {"below_the_grid", {"10", "-0.5", "2.5", "2"}, nullptr},
    {"position_not_a_number",
     {"10", "far", "2.5", "2"},
     "Known velocity row 2, column \"y\": \"far\" is not a number"},
};

class KnownRowTest : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownRowTest, IsCheckedNamingRowAndColumn) {
  const std::vector<KnownVelocityRow> rows = {{"1", "1", "3", "2"}, GetParam().row};
  if (!GetParam().message) {
    EXPECT_NO_THROW(CheckKnownVelocityRows(rows, Square(), Settings{}));
    return;
  }
  try {
    CheckKnownVelocityRows(rows, Square(), Settings{});
    ADD_FAILURE() << "accepted";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, KnownRowTest, ::testing::ValuesIn(kKnownCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows beyond the survey's grid pass the check; the run goes on without
// them and names them once. They change neither the model nor the sum of
// squared residuals: only the count of equations (3, then 5) in the misfit.
TEST(KnownRowsOutsideTheGrid, AreIgnoredWithAWarningNamingThem) {
  const KnownVelocityRow inside = {"40", "40", "3", "2"};
  const std::vector<KnownVelocityRow> rows = {
      inside, {"500", "20", "2.5", "2"}, {"10", "-7", "2.5", "2"}};
  Settings settings;
  settings.IterationCount = 1;
  settings.GridSpacing = 10;
  ASSERT_NO_THROW(CheckKnownVelocityRows(rows, Square(), settings));
  testing::FakeHost host, plainHost;
  Model model, plain;
  RunInversion(Square(), settings, rows, host, model, [](const Model&) { return true; });
  RunInversion(Square(), settings, {inside}, plainHost, plain, [](const Model&) { return true; });
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("rows: 2, 3"), std::string::npos) << host.errors[0];
  EXPECT_TRUE(plainHost.errors.empty());
  ASSERT_EQ(model.RmsHistory.size(), 1u);
  ASSERT_EQ(plain.RmsHistory.size(), 1u);
  EXPECT_GT(plain.RmsHistory[0], 0.0);
  EXPECT_NEAR(model.RmsHistory[0], plain.RmsHistory[0] * std::sqrt(3.0 / 5.0),
              1e-9 * plain.RmsHistory[0]);
  EXPECT_EQ(model.Velocity.At(1, 4, 4), plain.Velocity.At(1, 4, 4));
}

}  // namespace
}  // namespace stratovel
