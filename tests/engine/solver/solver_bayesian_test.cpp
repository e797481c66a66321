/*
 * Checks single steps of the Bayesian solver for their numbers, the route they take and the errors
 * they raise. Seeded generators build sparse systems, DenseOracle recomputes a step from its
 * formulas with dense matrices, and ExpectNormwiseClose compares the two. Parameterised suites
 * cover the routes, the reuse of earlier slownesses and the record of routes considered; single
 * tests use hand-computed values or extreme inputs. The solution and deviation vectors are input
 * as well as output: from the second iteration on they must hold the previous values. A workspace
 * carries the memory limit and the sparse analysis between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "engine/run/run_checks.h"
#include "engine/solver/bayesian_solver.h"
#include "engine/solver/solver_workspace.h"
#include "engine/solver/sparse_cholesky.h"
#include "support/fake_host.h"

namespace stratovel {
namespace {

using Dense = std::vector<double>;  // row-major

// A small random system shaped like a real one: every equation has a delay
// entry under one source and one receiver plus a few path entries in cells.
struct SystemShape {
  // The shape constants further down initialise these fields by position, so their order must stay
  // sources, receivers, cells, equations, rankDeficient.
  int sources = 2;
  int receivers = 4;
  int cells = 12;
  int equations = 30;
  // Rank deficiency: thickness unknown 0 appears in no equation and unknown 2
  // always carries the same coefficient as unknown 1 (identical columns).
  bool rankDeficient = false;
};

// The seed fixes the system within one standard library, but the standard leaves the algorithms of
// the distributions open, so the numbers may differ between libraries. Tests should therefore
// compare with the oracle or with properties of the system, not with literal values drawn here.
SparseSystem RandomSystem(const SystemShape& shape, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> coefficient(0.2, 1.5);
  std::uniform_int_distribution<int> source(0, shape.sources - 1);
  std::uniform_int_distribution<int> receiver(0, shape.receivers - 1);
  std::uniform_int_distribution<int> cell(0, shape.cells - 1);
  std::normal_distribution<double> noise(0.0, 0.05);

  // Only row ends are appended below, so the leading 0 of RowStart has to come from the default
  // state of SparseSystem; row i is read as the entries RowStart[i] to RowStart[i + 1] − 1.
  SparseSystem system;
  system.SourceCount = shape.sources;
  system.ReceiverCount = shape.receivers;
  system.LayerCount = 2;
  system.ThicknessCount = shape.sources + shape.receivers;
  system.UnknownCount = system.ThicknessCount + shape.cells;
  system.EquationCount = shape.equations;
  system.ArrivalCount = shape.equations;
  for (int i = 0; i < shape.equations; ++i) {
    // The map sorts a row's columns and keeps one entry per column. Two of the three cell draws
    // may hit the same cell, in which case the later coefficient replaces the earlier one, so a
    // row has 3 to 5 entries before the rank-deficiency step.
    std::map<int, double> row;
    // Since C++17 the right side of an assignment is evaluated first, so the coefficient is drawn
    // before the column index. Swapping or splitting these draws changes every system built from a
    // given seed.
    row[source(generator)] = coefficient(generator);
    row[shape.sources + receiver(generator)] = coefficient(generator);
    for (int k = 0; k < 3; ++k)
      row[system.ThicknessCount + cell(generator)] = coefficient(generator);
    if (shape.rankDeficient) {
      // Both columns are erased before the copy, so that a row without unknown 1 has no entry for
      // unknown 2 either. Otherwise a row drawing column 2 by itself would make the columns differ
      // and restore the lost rank. With 3 sources unknown 2 is a source; with 2 sources it is the
      // first receiver.
      row.erase(0);
      row.erase(2);
      // The count comes first because row[1] on a missing key would insert an explicit zero and
      // change the sparsity pattern.
      if (row.count(1)) row[2] = row[1];
    }
    // Iterating the map emits the entries in ascending column order.
    for (const auto& [column, value] : row) {
      system.Column.push_back(column);
      system.Value.push_back(value);
    }
    system.RowStart.push_back(static_cast<std::int64_t>(system.Column.size()));
  }
  // Data from a plausible model (thickness 3, slowness 0.4) plus noise.
  std::vector<double> truth(system.UnknownCount, 3.0);
  std::fill(truth.begin() + system.ThicknessCount, truth.end(), 0.4);
  // Data must be computed after the last row is in place, since the product yields one value per
  // equation.
  system.Data = system.Multiply(truth);
  for (double& d : system.Data) d += noise(generator);
  return system;
}

// Expands the compressed rows into an N × P matrix. Entries are assigned, not added, so this
// equals the sparse matrix only if no column occurs twice in a row, which the map in RandomSystem
// ensures.
Dense ToDenseG(const SparseSystem& s) {
  Dense g(static_cast<std::size_t>(s.EquationCount) * s.UnknownCount, 0.0);
  for (int i = 0; i < s.EquationCount; ++i)
    for (std::int64_t e = s.RowStart[i]; e < s.RowStart[i + 1]; ++e)
      g[static_cast<std::size_t>(i) * s.UnknownCount + s.Column[e]] = s.Value[e];
  return g;
}

// Multiplies a rows × inner matrix by an inner × cols one, accumulating into zeros. The k loop
// lies outside the j loop so that the innermost loop walks along rows of b and c, which matters
// for the shapes with several hundred unknowns. A vector is passed as a matrix with inner or cols
// equal to 1.
Dense Product(const Dense& a, const Dense& b, int rows, int inner, int cols) {
  Dense c(static_cast<std::size_t>(rows) * cols, 0.0);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < inner; ++k)
      for (int j = 0; j < cols; ++j) c[i * cols + j] += a[i * inner + k] * b[k * cols + j];
  return c;
}

// Takes the dimensions of the input, so the result is a cols × rows matrix.
Dense Transposed(const Dense& a, int rows, int cols) {
  Dense t(a.size());
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) t[j * rows + i] = a[i * cols + j];
  return t;
}

// The oracle's counterpart of what a step delivers: the model, the standard deviation per unknown
// and the root mean square misfit of the new model.
struct StepOutcome {
  std::vector<double> solution;
  std::vector<double> deviation;
  double rms = 0.0;
};

// The step written out literally with dense matrices and SVD pseudoinverses,
// the products in the documented order.
StepOutcome DenseOracle(const SparseSystem& s, const Settings& settings, int iterationNo,
                        const std::vector<double>& previous,
                        const std::vector<double>& previousStd) {
  // P unknowns, N equations and H thicknesses. Unknowns 0 to H − 1 are thicknesses and H to P − 1
  // slownesses, a split that both the a-priori values and the variances below depend on.
  const int p = s.UnknownCount, n = s.EquationCount, h = s.ThicknessCount;
  // The three pseudoinverses share this host, so the check at the end covers errors from each of
  // them.
  testing::FakeHost host;
  const Dense g = ToDenseG(s);
  const Dense gt = Transposed(g, n, p);

  // The a-priori model: DepthPrior for thicknesses and the reciprocal of VelocityPrior for
  // slownesses, for example 2 and 0.5 with the default settings.
  std::vector<double> w(p);
  for (int k = 0; k < p; ++k) w[k] = k < h ? settings.DepthPrior : 1.0 / settings.VelocityPrior;
  // A later iteration starts from the previous slowness if it is positive and its relative
  // deviation lies strictly below the limit. In iteration 0 the previous vectors are not touched
  // and may be empty. ReusePreviousSlowness is not consulted here, so the oracle stands only for
  // settings with reuse on. It also passes over a previous slowness of 0, for which the solver
  // step raises an error instead.
  if (iterationNo > 0)
    for (int k = h; k < p; ++k)
      if (previous[k] > 0 && previousStd[k] / previous[k] < Settings::MaxRelativeStd)
        w[k] = previous[k];

  // Both covariances are diagonal but stored in full, since the oracle applies the general
  // pseudoinverse to them. Its cost grows with the cubes of P and N, which limits the shapes that
  // are practical here.
  Dense cm(static_cast<std::size_t>(p) * p, 0.0), cd(static_cast<std::size_t>(n) * n, 0.0);
  for (int k = 0; k < p; ++k)
    cm[k * p + k] = k < h ? settings.DepthUncertainty * settings.DepthUncertainty
                          : settings.VelocityUncertainty * settings.VelocityUncertainty;
  for (int i = 0; i < n; ++i) cd[i * n + i] = Settings::TimeUncertainty * Settings::TimeUncertainty;
  // A variance below SvdTolerance is truncated to weight 0 rather than inverted. With a depth
  // uncertainty of 0.03 the variance is 0.0009, so a tolerance of 0.001 leaves thicknesses without
  // a-priori weight; with an uncertainty of 1 their weight is 1.
  const Dense cmPinv = Pseudoinverse(cm, p, p, settings.SvdTolerance, settings.NumericZero, host);
  const Dense cdPinv = Pseudoinverse(cd, n, n, settings.SvdTolerance, settings.NumericZero, host);

  // Q = Gᵀ·Cd⁺·G + Cm⁺, the P × P matrix whose pseudoinverse is the a-posteriori covariance. With
  // truncated a-priori weights Q can be singular, and the pseudoinverse then gives the directions
  // it drops no update and no variance.
  Dense q = Product(Product(gt, cdPinv, p, n, n), g, p, n, p);
  for (std::size_t k = 0; k < q.size(); ++k) q[k] += cmPinv[k];
  const Dense c = Pseudoinverse(q, p, p, settings.SvdTolerance, settings.NumericZero, host);

  // The residual is taken against the a-priori model w, so the solution computed from it is an
  // update to add to w, not the model itself.
  const Dense gw = Product(g, w, n, p, 1);
  Dense r(n);
  for (int i = 0; i < n; ++i) r[i] = s.Data[i] - gw[i];
  // Evaluated from left to right, which forms whole P × N matrices before the residual is applied.
  // Starting from the vector would be cheaper but would round differently from the order the
  // oracle is meant to follow.
  const Dense update = Product(Product(Product(c, gt, p, p, n), cdPinv, p, n, n), r, p, n, 1);

  StepOutcome out;
  out.solution.resize(p);
  out.deviation.resize(p);
  for (int k = 0; k < p; ++k) {
    out.solution[k] = w[k] + update[k];
    // Rounding can leave a diagonal entry that should be 0 slightly negative; the clamp turns it
    // into deviation 0 instead of NaN.
    out.deviation[k] = std::sqrt(std::max(0.0, c[k * p + k]));
  }
  // The misfit belongs to the new model, so the product is formed again with the solution rather
  // than reusing the residual of w. Without equations the RMS is defined as 0, which avoids 0/0.
  const Dense gm = Product(g, out.solution, n, p, 1);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (gm[i] - s.Data[i]) * (gm[i] - s.Data[i]);
  out.rms = n > 0 ? std::sqrt(sum / n) : 0.0;
  EXPECT_TRUE(host.errors.empty());
  return out;
}

// |actual − expected| ≤ 1e-9 · max |expected| over the vector.
void ExpectNormwiseClose(const std::vector<double>& actual, const std::vector<double>& expected,
                         const char* what) {
  // A failed ASSERT returns from this helper only, not from the calling test. It has to come
  // first, because the loop below indexes both vectors up to the expected size.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  // One scale serves the whole vector: with a largest expected value of 2.5 each entry may be off
  // by 2.5e-9, also those near 0. If the expected values are all 0, the tolerance is 0 and only
  // exact zeros pass.
  double scale = 0.0;
  for (double v : expected) scale = std::max(scale, std::abs(v));
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(actual[k], expected[k], 1e-9 * scale) << what << " " << k;
}

// One system shape with the settings that steer the choice of route. The cases list their values
// by position, so new fields belong at the end with a default.
struct OracleCase {
  std::string name;
  SystemShape shape;
  double svdTolerance = 0.001;
  double depthUncertainty = 1.0;
  double numericZero = 1e-9;
  int iterationNo = 0;
  // The expected route text, compared with both the Route string of the result and the name of the
  // route in its outcome.
  std::string route;
  SolverRouteChoice forced = SolverRouteChoice::Auto;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const OracleCase& c, std::ostream* os) {
  *os << c.name;
}

class SolverAgainstDenseOracle : public ::testing::TestWithParam<OracleCase> {};

// Runs the oracle and the solver on the same system, settings and previous values. The route is
// checked along with the numbers, since matching numbers from another route would leave the
// intended one untested.
TEST_P(SolverAgainstDenseOracle, MatchesLiteralFormulas) {
  const OracleCase& c = GetParam();
  Settings settings;
  settings.SvdTolerance = c.svdTolerance;
  settings.DepthUncertainty = c.depthUncertainty;
  settings.NumericZero = c.numericZero;
  settings.SolverRoute = c.forced;
  const SparseSystem system = RandomSystem(c.shape, 11);

  // Previous values for later iterations: slownesses around 0.4 with relative
  // deviations spread over both sides of the reuse limit 0.3.
  std::mt19937 generator(5);
  // The deviation is the drawn ratio times the slowness, so the ratio is the uniform draw from 0
  // to 0.6 itself and about half of the unknowns fall on each side of 0.3.
  std::uniform_real_distribution<double> slowness(0.3, 0.5), relative(0.0, 0.6);
  std::vector<double> previous(system.UnknownCount), previousStd(system.UnknownCount);
  for (int k = 0; k < system.UnknownCount; ++k) {
    previous[k] = slowness(generator);
    previousStd[k] = relative(generator) * previous[k];
  }

  const StepOutcome expected = DenseOracle(system, settings, c.iterationNo, previous, previousStd);
  // The step overwrites these vectors, so it gets copies holding the same previous values that the
  // oracle has read.
  std::vector<double> solution = previous, deviation = previousStd;
  const SolverStepResult result =
      SolveBayesianStep(system, settings, c.iterationNo, solution, deviation);

  EXPECT_EQ(result.Route, c.route);
  EXPECT_EQ(RouteName(result.Outcome.Route), c.route);
  ExpectNormwiseClose(solution, expected.solution, "solution");
  ExpectNormwiseClose(deviation, expected.deviation, "deviation");
  EXPECT_NEAR(result.Rms, expected.rms, 1e-9 * expected.rms);
  if (c.shape.rankDeficient && c.route == "eigen") {
    // Unknown 0 is in no equation and has no a-priori weight: its direction is
    // truncated, so it keeps its a-priori value with deviation 0.
    EXPECT_EQ(deviation[0], 0.0);
    // Exact equality holds in the second iteration too: thicknesses start from DepthPrior in every
    // iteration, whatever the previous vector contains.
    EXPECT_EQ(solution[0], settings.DepthPrior);
  }
}

// Shapes: unknowns P = sources + receivers + cells, equations N.
const SystemShape kWide{3, 5, 30, 15, false};  // P = 38 > N = 15
const SystemShape kTall{2, 4, 12, 50, false};  // P = 18 < N = 50
const SystemShape kWideDeficient{3, 5, 30, 15, true};
const SystemShape kTallDeficient{2, 4, 12, 50, true};
// Larger than one row tile (256) and several vector blocks (32) of the
// data-space variances, and odd orders for the packed triangle.
const SystemShape kLargeWide{5, 20, 400, 301, false};     // P = 425 > N = 301
const SystemShape kLargeTall{4, 16, 281, 400, false};     // P = 301 < N = 400
// N is just below P, so the data-space route costs less arithmetic, yet its 64·N extra doubles
// make it need more memory: 84,255 + 26,240 = 110,495 doubles against 90,525 for the triangle of
// order P.
const SystemShape kNearlySquare{5, 20, 400, 410, false};  // P = 425 > N = 410

// Each case lists name, shape, SVD tolerance, depth uncertainty, numeric zero, iteration number,
// expected route and, optionally, the forced route. The names become parts of test names, so they
// must be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Routes, SolverAgainstDenseOracle,
    ::testing::Values(
        OracleCase{"WideWoodbury", kWide, 0.001, 1.0, 1e-9, 0, "woodbury-N"},
        OracleCase{"TallCholesky", kTall, 0.001, 1.0, 1e-9, 0, "cholesky-P"},
        OracleCase{"WideDeficientWoodbury", kWideDeficient, 0.001, 1.0, 1e-9, 0, "woodbury-N"},
        OracleCase{"TallDeficientCholesky", kTallDeficient, 0.001, 1.0, 1e-9, 0, "cholesky-P"},
        // Depth variance 0.0009 < tolerance: thicknesses get no a-priori weight,
        // and the untouched or duplicated thickness directions are truncated.
        OracleCase{"WideNoDepthPriorEigen", kWideDeficient, 0.001, 0.03, 1e-9, 0, "eigen"},
        OracleCase{"TallNoDepthPriorEigen", kTallDeficient, 0.001, 0.03, 1e-9, 0, "eigen"},
        // Zeroing eigenvector entries could matter: applied literally.
        OracleCase{"CoarseNumericZeroEigen", kTall, 0.001, 1.0, 1e-5, 0, "eigen"},
        // Data variance 0.01 < 0.02: no data weight at all.
        OracleCase{"TruncatedDataPriorOnly", kWide, 0.02, 1.0, 1e-9, 0, "prior-only"},
        OracleCase{"SecondIterationWoodbury", kWide, 0.001, 1.0, 1e-9, 1, "woodbury-N"},
        OracleCase{"SecondIterationCholesky", kTall, 0.001, 1.0, 1e-9, 1, "cholesky-P"},
        OracleCase{"SecondIterationEigen", kTallDeficient, 0.001, 0.03, 1e-9, 1, "eigen"},
        OracleCase{"LargeWideWoodbury", kLargeWide, 0.001, 1.0, 1e-9, 0, "woodbury-N"},
        OracleCase{"LargeTallCholesky", kLargeTall, 0.001, 1.0, 1e-9, 0, "cholesky-P"},
        // Every exact route forced where the other would be chosen.
        OracleCase{"ForcedWoodburyOnTall", kLargeTall, 0.001, 1.0, 1e-9, 0, "woodbury-N",
                   SolverRouteChoice::WoodburyN},
        OracleCase{"ForcedCholeskyOnWide", kLargeWide, 0.001, 1.0, 1e-9, 1, "cholesky-P",
                   SolverRouteChoice::CholeskyP},
        OracleCase{"ForcedEigenOnTall", kTall, 0.001, 1.0, 1e-9, 0, "eigen",
                   SolverRouteChoice::Eigen},
        OracleCase{"ForcedSparseOnTall", kLargeTall, 0.001, 1.0, 1e-9, 0, "sparse-P",
                   SolverRouteChoice::SparseP},
        OracleCase{"ForcedSparseOnWide", kLargeWide, 0.001, 1.0, 1e-9, 1, "sparse-P",
                   SolverRouteChoice::SparseP},
        OracleCase{"ForcedSparseOnDeficient", kTallDeficient, 0.001, 1.0, 1e-9, 0, "sparse-P",
                   SolverRouteChoice::SparseP},
        // A forced exact route that cannot be exact leaves the step to eigen.
        OracleCase{"ForcedCholeskyWithoutDepthPrior", kWideDeficient, 0.001, 0.03, 1e-9, 0, "eigen",
                   SolverRouteChoice::CholeskyP}),
    [](const auto& info) { return info.param.name; });

// A run keeps one workspace: the sparse route's analysis of the first step
// serves the next step on the same pattern with other values (the factor is
// refilled), and a system with another pattern is analysed anew. Every step
// against the dense oracle.
TEST(SolveBayesianStep, SparseAnalysisServesTheStepsOfARun) {
  Settings settings;
  settings.SolverRoute = SolverRouteChoice::SparseP;
  const SparseSystem first = RandomSystem(kLargeWide, 11);
  SparseSystem samePattern = first;
  // Scaling the coefficients leaves RowStart and Column alone, so only the numeric values of the
  // factor change and the analysis can be kept.
  for (double& value : samePattern.Value) value *= 1.25;
  for (double& datum : samePattern.Data) datum += 0.01;
  // Another seed with the same shape gives equal dimensions but other columns, so a workspace that
  // compared sizes only would wrongly keep its analysis and fail here.
  const SparseSystem otherPattern = RandomSystem(kLargeWide, 12);

  SolverWorkspace workspace;
  // A weak pointer does not keep the earlier factor alive. If the workspace drops it, the pointer
  // expires, so a new factor placed at the same address is not mistaken for the old one.
  std::weak_ptr<SparseCholesky> earlier;
  const std::tuple<const char*, const SparseSystem*, bool> steps[] = {
      {"first", &first, false},
      {"same pattern", &samePattern, true},
      {"other pattern", &otherPattern, false}};
  // The order of the steps matters: each expectation about the analysis refers to what the
  // previous step left in the shared workspace.
  for (const auto& [name, system, keepsAnalysis] : steps) {
    SCOPED_TRACE(name);
    const StepOutcome expected = DenseOracle(*system, settings, 0, {}, {});
    // Fresh empty vectors are enough because iteration 0 uses no previous values; the step sizes
    // them itself.
    std::vector<double> solution, deviation;
    const SolverStepResult result =
        SolveBayesianStep(*system, settings, 0, solution, deviation, {}, &workspace);
    EXPECT_EQ(result.Route, "sparse-P");
    ExpectNormwiseClose(solution, expected.solution, "solution");
    ExpectNormwiseClose(deviation, expected.deviation, "deviation");
    ASSERT_NE(workspace.SparseFactor(), nullptr);
    // In the first step the weak pointer is still empty and counts as expired, so the left side is
    // false, as the first entry of the table expects.
    EXPECT_EQ(!earlier.expired() && earlier.lock() == workspace.SparseFactor(), keepsAnalysis);
    // Updated only after the comparison, otherwise each factor would be compared with itself.
    earlier = workspace.SparseFactor();
    // Every phase timed and measured, the factor's with a prediction.
    const std::vector<std::string> names = {"assembly", keepsAnalysis ? "refill" : "analysis",
                                            "factorisation", "solve", "selected inversion"};
    // Stops the test on a wrong count, since the loop below indexes the phases by position.
    ASSERT_EQ(result.Outcome.Phases.size(), names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
      const SolverPhase& phase = result.Outcome.Phases[k];
      EXPECT_EQ(phase.Name, names[k]);
      EXPECT_GT(phase.PeakBytes, 0.0) << phase.Name;
      // Assembly and analysis or refill, at indices 0 and 1, must report no prediction;
      // factorisation, solve and selected inversion, at 2 to 4, must report one.
      EXPECT_EQ(phase.PredictedBytes > 0.0, k >= 2) << phase.Name;
    }
  }
}

// One thickness (unknown 0) and one slowness (unknown 1), one equation
// m0 + m1 = 3 with the default settings: w = (2, 0.5), Cd⁺ = 100,
// Cm⁺ = diag(1, 100). Q = [[101, 100], [100, 200]], det 10200,
// C = [[200, −100], [−100, 101]] / 10200, Gᵀ·Cd⁺·r = 100·0.5·(1, 1) = (50, 50),
// so m = w + (5000, 50) / 10200 and G·m − d = −50 / 10200.
TEST(SolveBayesianStep, DefaultWeightsHandSolved) {
  SparseSystem system;
  system.UnknownCount = 2;
  system.EquationCount = 1;
  system.ThicknessCount = 1;
  system.RowStart = {0, 2};
  system.Column = {0, 1};
  system.Value = {1.0, 1.0};
  system.Data = {3.0};
  std::vector<double> solution, deviation;
  const SolverStepResult result = SolveBayesianStep(system, Settings{}, 0, solution, deviation);
  ASSERT_EQ(solution.size(), 2u);
  EXPECT_NEAR(solution[0], 2.0 + 5000.0 / 10200.0, 1e-13);
  EXPECT_NEAR(solution[1], 0.5 + 50.0 / 10200.0, 1e-13);
  // The deviations are the square roots of the diagonal of C, here about 0.140 and 0.0995.
  EXPECT_NEAR(deviation[0], std::sqrt(200.0 / 10200.0), 1e-13);
  EXPECT_NEAR(deviation[1], std::sqrt(101.0 / 10200.0), 1e-13);
  // With a single equation the RMS is the absolute misfit: the new model sums to 2.5 + 5050/10200
  // ≈ 2.9951, which misses 3 by 50/10200 ≈ 0.0049.
  EXPECT_NEAR(result.Rms, 50.0 / 10200.0, 1e-13);
}

// Tolerance 0.02 drops the data weights (variance 0.01): m = w exactly, the
// deviation is the a-priori one where the variance passes the tolerance (1 for
// thicknesses) and 0 where it does not (0.01 for slownesses).
TEST(SolveBayesianStep, TruncatedDataWeightsKeepPriorModel) {
  Settings settings;
  settings.SvdTolerance = 0.02;
  const SparseSystem system = RandomSystem(kWide, 3);
  std::vector<double> solution, deviation;
  const SolverStepResult result = SolveBayesianStep(system, settings, 0, solution, deviation);
  EXPECT_EQ(result.Route, "prior-only");
  for (int p = 0; p < system.UnknownCount; ++p) {
    const bool thickness = p < system.ThicknessCount;
    // Compared exactly, because without data weights no update is added that could round the
    // a-priori values.
    EXPECT_EQ(solution[p], thickness ? 2.0 : 0.5) << p;
    EXPECT_EQ(deviation[p], thickness ? 1.0 : 0.0) << p;
  }
}

// A previous slowness with its deviation and the a-priori slowness the next step should use. Cases
// are initialised by position, and only the switched-off one gives the last field.
struct ReuseCase {
  std::string name;
  int iterationNo;
  double previous;
  double previousStd;
  double expectedPrior;
  bool reuse = true;  // Settings::ReusePreviousSlowness
};

class PriorReuse : public ::testing::TestWithParam<ReuseCase> {};

// With no data weight the new model is the a-priori model itself, which
// exposes the reuse rule directly.
TEST_P(PriorReuse, SlownessPriorFromPreviousIteration) {
  const ReuseCase& c = GetParam();
  Settings settings;
  settings.SvdTolerance = 0.02;
  settings.ReusePreviousSlowness = c.reuse;
  const SparseSystem system = RandomSystem(kTall, 4);
  // The previous values fill the thickness entries as well, so the first check below also shows
  // that thicknesses return to 2.0 and are not reused.
  std::vector<double> solution(system.UnknownCount, c.previous);
  std::vector<double> deviation(system.UnknownCount, c.previousStd);
  SolveBayesianStep(system, settings, c.iterationNo, solution, deviation);
  for (int p = 0; p < system.ThicknessCount; ++p) EXPECT_EQ(solution[p], 2.0) << p;
  for (int p = system.ThicknessCount; p < system.UnknownCount; ++p)
    EXPECT_EQ(solution[p], c.expectedPrior) << p;
}

void PrintTo(const ReuseCase& c, std::ostream* os) {
  *os << c.name;
}

// At the limit, a previous value of 1.0 makes the ratio exactly 0.3 without rounding, which tests
// that the comparison is strict. In the negative case the ratio is 0.1 / −0.5 = −0.2, below the
// limit, so only the test of the sign rejects the value.
INSTANTIATE_TEST_SUITE_P(
    Rule, PriorReuse,
    ::testing::Values(ReuseCase{"BelowLimitReused", 1, 0.4, 0.1, 0.4},     // 0.25
                      ReuseCase{"AtLimitFallsBack", 1, 1.0, 0.3, 0.5},     // exactly 0.3
                      ReuseCase{"AboveLimitFallsBack", 1, 0.4, 0.2, 0.5},  // 0.5
                      // A negative slowness is no velocity: back to 1/VelocityPrior,
                      // however small its deviation.
                      ReuseCase{"NegativePreviousFallsBack", 2, -0.5, 0.1, 0.5},
                      ReuseCase{"FirstIterationIgnoresPrevious", 0, 0.4, 0.1, 0.5},
                      ReuseCase{"SwitchedOffFallsBack", 1, 0.4, 0.1, 0.5, false}),
    [](const auto& info) { return info.param.name; });

// d = G·w: the a-priori model fits every equation, including two equations
// with no entries (d = 0) that still count in N.
TEST(SolveBayesianStep, ExactlyFittingModelHasZeroRms) {
  SparseSystem system = RandomSystem(kTall, 8);
  for (int k = 0; k < 2; ++k) {
    // Repeating the last offset appends a row without entries.
    system.RowStart.push_back(system.RowStart.back());
    ++system.EquationCount;
  }
  // The default a-priori model: 2.0 for thicknesses and 0.5 for slownesses. Changing those
  // defaults requires changing these numbers, or the model no longer fits.
  std::vector<double> w(system.UnknownCount, 2.0);
  std::fill(w.begin() + system.ThicknessCount, w.end(), 0.5);
  // Replaces the random data, and has to follow the appended rows so that they receive their zero
  // data values as well.
  system.Data = system.Multiply(w);
  std::vector<double> solution, deviation;
  const SolverStepResult result = SolveBayesianStep(system, Settings{}, 0, solution, deviation);
  EXPECT_EQ(result.Rms, 0.0);
  ExpectNormwiseClose(solution, w, "solution");
}

TEST(SolveBayesianStep, NoUnknownsGivesRmsOfData) {
  SparseSystem system;
  system.EquationCount = 2;
  // N + 1 offsets are needed even when no row has an entry; here both rows are empty.
  system.RowStart = {0, 0, 0};
  system.Data = {3.0, 4.0};
  std::vector<double> solution, deviation;
  EXPECT_NEAR(SolveBayesianStep(system, Settings{}, 0, solution, deviation).Rms,
              std::sqrt(25.0 / 2.0), 1e-14);
  EXPECT_TRUE(solution.empty());
  // With no equations left the mean would be 0/0; the step must report 0 instead.
  system.EquationCount = 0;
  system.RowStart = {0};
  system.Data.clear();
  EXPECT_EQ(SolveBayesianStep(system, Settings{}, 0, solution, deviation).Rms, 0.0);
}

TEST(SolveBayesianStep, NoEquationsKeepsPriorModel) {
  SparseSystem system;
  system.UnknownCount = 3;
  system.ThicknessCount = 1;
  std::vector<double> solution, deviation;
  const SolverStepResult result = SolveBayesianStep(system, Settings{}, 0, solution, deviation);
  EXPECT_EQ(result.Rms, 0.0);
  EXPECT_EQ(solution, (std::vector<double>{2.0, 0.5, 0.5}));
  // Without data the covariance is the a-priori one, so the deviations are the default
  // uncertainties: 1 for the thickness and 0.1 for the slownesses.
  EXPECT_NEAR(deviation[0], 1.0, 1e-15);
  EXPECT_NEAR(deviation[1], 0.1, 1e-15);
}

// One system with its settings and the full record expected of the choice. The attempts are
// compared as an ordered list, so a change in the order in which routes are considered fails these
// cases too.
struct RouteChoiceCase {
  std::string name;
  SparseSystem system;
  Settings settings;
  SolverRouteKind route;
  RouteReason reason;
  // Every route considered, in order, with its verdict and reason.
  std::vector<std::tuple<SolverRouteKind, RouteVerdict, RouteReason>> attempts;
  std::uint64_t memoryLimit = 0;  // bytes for the step's work arrays; 0: this machine's
};

void PrintTo(const RouteChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

// Sets just the values that decide which routes are admissible; the other settings keep their
// defaults.
Settings WithSettings(double svdTolerance, double depthUncertainty, double numericZero,
                      SolverRouteChoice forced = SolverRouteChoice::Auto) {
  Settings settings;
  settings.SolverRoute = forced;
  settings.SvdTolerance = svdTolerance;
  settings.DepthUncertainty = depthUncertainty;
  settings.NumericZero = numericZero;
  return settings;
}

// Two equations with the same row (1e12, 1e12): Q = 2e26·[[1, 1], [1, 1]] +
// diag(1, 100), whose second pivot 2e26 + 100 − 2e26 rounds to 0, so the
// Cholesky factorisation breaks down although Q is positive definite.
SparseSystem RoundingBreaksCholesky() {
  // Neighbouring doubles near 2e26 lie 2^35 ≈ 3.4e10 apart, so adding 100 to the second diagonal
  // entry changes nothing and the pivot cancels to exactly 0.
  SparseSystem system;
  system.UnknownCount = 2;
  system.EquationCount = 2;
  system.ThicknessCount = 1;
  system.RowStart = {0, 2, 4};
  system.Column = {0, 1, 0, 1};
  system.Value = {1e12, 1e12, 1e12, 1e12};
  system.Data = {1.0, 1.0};
  return system;
}

// Keeps one equation, so the step has data but nothing to solve for.
SparseSystem NoUnknowns() {
  SparseSystem system;
  system.EquationCount = 1;
  system.RowStart = {0, 0};
  system.Data = {1.0};
  return system;
}

// RowStart stays at its default because there are no rows to delimit.
SparseSystem NoEquations() {
  SparseSystem system;
  system.UnknownCount = 3;
  system.ThicknessCount = 1;
  return system;
}

// Slowness unknowns only, each equation over three neighbouring unknowns: Q
// is banded (5 diagonals), so the sparse factorisation is far cheaper than
// either dense one.
SparseSystem BandedSystem(int unknowns) {
  SparseSystem system;
  system.UnknownCount = unknowns;
  // Equation i covers unknowns i to i + 2, so the last one, i = unknowns − 3, ends at the last
  // unknown. At least 3 unknowns are needed for one equation. N = P − 2 also makes the data-space
  // route slightly cheaper than the dense one of order P.
  system.EquationCount = unknowns - 2;
  std::mt19937 generator(2);
  std::uniform_real_distribution<double> coefficient(0.2, 1.5);
  for (int i = 0; i < system.EquationCount; ++i) {
    for (int k = 0; k < 3; ++k) {
      system.Column.push_back(i + k);
      system.Value.push_back(coefficient(generator));
    }
    system.RowStart.push_back(static_cast<std::int64_t>(system.Column.size()));
  }
  system.Data = system.Multiply(std::vector<double>(unknowns, 0.4));
  return system;
}

class RouteChoice : public ::testing::TestWithParam<RouteChoiceCase> {};

// Checks the final route, its reason and the verdict on each route considered, for a first
// iteration without previous values.
TEST_P(RouteChoice, RecordsRouteAndReasons) {
  const RouteChoiceCase& c = GetParam();
  std::vector<double> solution, deviation;
  SolverWorkspace workspace;
  // A limit of 0 is not passed on, so the workspace then works with its own limit. It has to be
  // set before the step, which weighs the routes against it.
  if (c.memoryLimit > 0) workspace.LimitMemory(c.memoryLimit);
  const SolverStepResult result =
      SolveBayesianStep(c.system, c.settings, 0, solution, deviation, {}, &workspace);
  EXPECT_EQ(result.Outcome.Route, c.route);
  EXPECT_EQ(result.Outcome.Reason, c.reason);
  EXPECT_EQ(result.Route, RouteName(c.route));
  std::vector<std::tuple<SolverRouteKind, RouteVerdict, RouteReason>> attempts;
  // Flattens the attempts into tuples so that one comparison covers their number, order, verdicts
  // and reasons.
  for (const RouteAttempt& attempt : result.Outcome.Attempts)
    attempts.emplace_back(attempt.Route, attempt.Verdict, attempt.Reason);
  EXPECT_EQ(attempts, c.attempts);
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // message begins with the route name.
  EXPECT_EQ(result.Outcome.Message.rfind(RouteName(c.route), 0), 0u) << result.Outcome.Message;
}

using K = SolverRouteKind;
using V = RouteVerdict;
using R = RouteReason;

// The attempts run sparse-P, woodbury-N, cholesky-P, and eigen is listed only when none of these
// is used. Prior-only and none stand alone, since they are settled before any factorisation is
// weighed. A forced route that cannot be used leads to eigen, not to another exact route. In the
// rounding case P = N = 2, and the tie goes to cholesky-P, which makes the breakdown happen there.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RouteChoice,
    ::testing::Values(RouteChoiceCase{"TallTakesCholesky",
                                      RandomSystem(kTall, 1),
                                      Settings{},
                                      K::CholeskyP,
                                      R::Cheapest,
                                      {{K::SparseP, V::Skipped, R::NotSparse},
                                       {K::WoodburyN, V::Skipped, R::MoreExpensive},
                                       {K::CholeskyP, V::Used, R::Cheapest}}},
                      RouteChoiceCase{"WideTakesWoodbury",
                                      RandomSystem(kWide, 1),
                                      Settings{},
                                      K::WoodburyN,
                                      R::Cheapest,
                                      {{K::SparseP, V::Skipped, R::NotSparse},
                                       {K::WoodburyN, V::Used, R::Cheapest},
                                       {K::CholeskyP, V::Skipped, R::MoreExpensive}}},
                      RouteChoiceCase{"WeakDepthPriorNeedsEigen",
                                      RandomSystem(kWide, 1),
                                      WithSettings(0.001, 0.03, 1e-9),
                                      K::Eigen,
                                      R::OnlyRouteLeft,
                                      {{K::SparseP, V::Skipped, R::PriorBelowTolerance},
                                       {K::WoodburyN, V::Skipped, R::PriorBelowTolerance},
                                       {K::CholeskyP, V::Skipped, R::PriorBelowTolerance},
                                       {K::Eigen, V::Used, R::OnlyRouteLeft}}},
                      RouteChoiceCase{"CoarseNumericZeroNeedsEigen",
                                      RandomSystem(kTall, 1),
                                      WithSettings(0.001, 1.0, 1e-5),
                                      K::Eigen,
                                      R::OnlyRouteLeft,
                                      {{K::SparseP, V::Skipped, R::CoarseNumericZero},
                                       {K::WoodburyN, V::Skipped, R::CoarseNumericZero},
                                       {K::CholeskyP, V::Skipped, R::CoarseNumericZero},
                                       {K::Eigen, V::Used, R::OnlyRouteLeft}}},
                      RouteChoiceCase{"RoundingFallsBackToEigen",
                                      RoundingBreaksCholesky(),
                                      Settings{},
                                      K::Eigen,
                                      R::OnlyRouteLeft,
                                      {{K::SparseP, V::Skipped, R::NotSparse},
                                       {K::WoodburyN, V::Skipped, R::MoreExpensive},
                                       {K::CholeskyP, V::Failed, R::NotPositiveDefinite},
                                       {K::Eigen, V::Used, R::OnlyRouteLeft}}},
                      RouteChoiceCase{"NoDataWeightIsPriorOnly",
                                      RandomSystem(kTall, 1),
                                      WithSettings(0.02, 1.0, 1e-9),
                                      K::PriorOnly,
                                      R::NoDataWeight,
                                      {{K::PriorOnly, V::Used, R::NoDataWeight}}},
                      RouteChoiceCase{"NoEquationsSkipsWoodbury",
                                      NoEquations(),
                                      Settings{},
                                      K::CholeskyP,
                                      R::Cheapest,
                                      {{K::SparseP, V::Skipped, R::NotSparse},
                                       {K::WoodburyN, V::Skipped, R::NoEquations},
                                       {K::CholeskyP, V::Used, R::Cheapest}}},
                      RouteChoiceCase{"ForcedEigen",
                                      RandomSystem(kTall, 1),
                                      WithSettings(0.001, 1.0, 1e-9, SolverRouteChoice::Eigen),
                                      K::Eigen,
                                      R::Forced,
                                      {{K::SparseP, V::Skipped, R::ForcedOther},
                                       {K::WoodburyN, V::Skipped, R::ForcedOther},
                                       {K::CholeskyP, V::Skipped, R::ForcedOther},
                                       {K::Eigen, V::Used, R::Forced}}},
                      RouteChoiceCase{"ForcedWoodbury",
                                      RandomSystem(kTall, 1),
                                      WithSettings(0.001, 1.0, 1e-9, SolverRouteChoice::WoodburyN),
                                      K::WoodburyN,
                                      R::Forced,
                                      {{K::SparseP, V::Skipped, R::ForcedOther},
                                       {K::WoodburyN, V::Used, R::Forced},
                                       {K::CholeskyP, V::Skipped, R::ForcedOther}}},
                      RouteChoiceCase{"ForcedCholeskyWithWeakPriorFallsBack",
                                      RandomSystem(kWide, 1),
                                      WithSettings(0.001, 0.03, 1e-9, SolverRouteChoice::CholeskyP),
                                      K::Eigen,
                                      R::OnlyRouteLeft,
                                      {{K::SparseP, V::Skipped, R::ForcedOther},
                                       {K::WoodburyN, V::Skipped, R::ForcedOther},
                                       {K::CholeskyP, V::Skipped, R::PriorBelowTolerance},
                                       {K::Eigen, V::Used, R::OnlyRouteLeft}}},
                      RouteChoiceCase{"ForcedWoodburyWithoutEquationsFallsBack",
                                      NoEquations(),
                                      WithSettings(0.001, 1.0, 1e-9, SolverRouteChoice::WoodburyN),
                                      K::Eigen,
                                      R::OnlyRouteLeft,
                                      {{K::SparseP, V::Skipped, R::ForcedOther},
                                       {K::WoodburyN, V::Skipped, R::NoEquations},
                                       {K::CholeskyP, V::Skipped, R::ForcedOther},
                                       {K::Eigen, V::Used, R::OnlyRouteLeft}}},
                      RouteChoiceCase{"ForcedSparse",
                                      RandomSystem(kTall, 1),
                                      WithSettings(0.001, 1.0, 1e-9, SolverRouteChoice::SparseP),
                                      K::SparseP,
                                      R::Forced,
                                      {{K::SparseP, V::Used, R::Forced},
                                       {K::WoodburyN, V::Skipped, R::ForcedOther},
                                       {K::CholeskyP, V::Skipped, R::ForcedOther}}},
                      // Dense routes of 1.15e12 flops: the analysis predicts far fewer.
                      RouteChoiceCase{"LargeBandedTakesSparse",
                                      BandedSystem(12000),
                                      Settings{},
                                      K::SparseP,
                                      R::Cheapest,
                                      {{K::SparseP, V::Used, R::Cheapest},
                                       {K::WoodburyN, V::Skipped, R::MoreExpensive},
                                       {K::CholeskyP, V::Skipped, R::MoreExpensive}}},
                      // Dense routes of 1.4e8 flops: not worth a sparse analysis.
                      RouteChoiceCase{"SmallBandedStaysDense",
                                      BandedSystem(600),
                                      Settings{},
                                      K::WoodburyN,
                                      R::Cheapest,
                                      {{K::SparseP, V::Skipped, R::DenseCheap},
                                       {K::WoodburyN, V::Used, R::Cheapest},
                                       {K::CholeskyP, V::Skipped, R::MoreExpensive}}},
                      // P = 425, N = 301 in 600,000 bytes: woodbury-N's arrays take
                      // (301·302/2 + 64·301)·8 = 517,720, cholesky-P's 425·426/2·8 =
                      // 724,200.
                      RouteChoiceCase{"CholeskyTooLargeForTheMemory",
                                      RandomSystem(kLargeWide, 1),
                                      Settings{},
                                      K::WoodburyN,
                                      R::Cheapest,
                                      {{K::SparseP, V::Skipped, R::NotSparse},
                                       {K::WoodburyN, V::Used, R::Cheapest},
                                       {K::CholeskyP, V::Skipped, R::TooLarge}},
                                      600000},
                      // P = 425, N = 410 in 800,000 bytes: woodbury-N is cheaper but its
                      // (410·411/2 + 64·410)·8 = 883,960 bytes do not fit.
                      RouteChoiceCase{"CheaperWoodburyTooLarge",
                                      RandomSystem(kNearlySquare, 1),
                                      Settings{},
                                      K::CholeskyP,
                                      R::CheapestFitting,
                                      {{K::SparseP, V::Skipped, R::NotSparse},
                                       {K::WoodburyN, V::Skipped, R::TooLarge},
                                       {K::CholeskyP, V::Used, R::CheapestFitting}},
                                      800000},
                      RouteChoiceCase{"NoUnknownsIsNone",
                                      NoUnknowns(),
                                      Settings{},
                                      K::None,
                                      R::NoUnknowns,
                                      {{K::None, V::Used, R::NoUnknowns}}}),
    [](const auto& info) { return info.param.name; });

// No route fits: the step refuses with the figures before it factorises.
TEST(SolveBayesianStep, RefusesWhenNoRouteFits) {
  struct Case {
    const char* name;
    SparseSystem system;
    std::uint64_t limit;
    std::vector<std::string> figures;
  };
  // Figures are matched as parts of the message, with 1 KB = 1024 bytes: 517,720 / 1024 = 505.6.
  // In the first case the need quoted is that of the smallest route; in the second it is eigen's,
  // because the smaller cholesky-P has already broken down.
  const Case cases[] = {
      // P = 425, N = 301: woodbury-N needs 517,720 bytes (505.6 KB), cholesky-P
      // 724,200 (707.2 KB), eigen (3·425² + 425·426/2)·8 = 5,059,200 (4.8 MB).
      {"NothingFits",
       RandomSystem(kLargeWide, 1),
       400000,
       {"The solver step needs about 505.6 KB of memory, 390.6 KB are available",
        "425 unknowns, 301 equations", "woodbury-N 505.6 KB", "cholesky-P 707.2 KB", "eigen 4.8 MB",
        "Set a larger GridSpacing"}},
      // P = 2: cholesky-P's 3 doubles fit and break down by rounding; eigen's
      // (3·4 + 3)·8 = 120 bytes do not.
      {"FallbackTooLarge",
       RoundingBreaksCholesky(),
       100,
       {"needs about 120 bytes of memory, 100 bytes are available",
        "cholesky-P 24 bytes (broke down by rounding)", "eigen 120 bytes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolverWorkspace workspace;
    workspace.LimitMemory(c.limit);
    std::vector<double> solution, deviation;
    try {
      SolveBayesianStep(c.system, Settings{}, 0, solution, deviation, {}, &workspace);
      // Reached only if the step did not throw. ADD_FAILURE records the failure without leaving
      // the test, so the remaining case still runs; an exception of another type is not caught
      // here and fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const RunSizeError& error) {
      for (const std::string& figure : c.figures)
        EXPECT_NE(std::string(error.what()).find(figure), std::string::npos)
            << figure << " in " << error.what();
    }
  }
}

// The sparse route against the dense one on a banded system (the dense route
// being checked against the literal formulas above).
TEST(SolveBayesianStep, SparseRouteEqualsDenseCholesky) {
  // Left to itself the solver takes woodbury-N for this system, so both routes have to be forced.
  // Checking the returned names makes sure that neither comparison partner silently became eigen.
  const SparseSystem system = BandedSystem(600);
  std::vector<double> sparse, sparseStd, dense, denseStd;
  Settings forced;
  forced.SolverRoute = SolverRouteChoice::SparseP;
  EXPECT_EQ(SolveBayesianStep(system, forced, 0, sparse, sparseStd).Route, "sparse-P");
  forced.SolverRoute = SolverRouteChoice::CholeskyP;
  EXPECT_EQ(SolveBayesianStep(system, forced, 0, dense, denseStd).Route, "cholesky-P");
  ExpectNormwiseClose(sparse, dense, "solution");
  ExpectNormwiseClose(sparseStd, denseStd, "deviation");
}

TEST(SolveBayesianStep, DivisionsByZeroAreArithmeticErrors) {
  const SparseSystem system = RandomSystem(kTall, 9);
  Settings zeroPrior;
  // The a-priori slowness is 1 / VelocityPrior, so 0 has to be reported as an error instead of
  // spreading infinity through the model.
  zeroPrior.VelocityPrior = 0.0;
  std::vector<double> solution, deviation;
  try {
    SolveBayesianStep(system, zeroPrior, 0, solution, deviation);
    FAIL() << "no error for VelocityPrior 0";
  } catch (const ArithmeticError& error) {
    EXPECT_NE(std::string(error.what()).find("Division by zero"), std::string::npos);
  }

  // A zero a-priori variance that a tolerance of 0 does not exclude.
  Settings zeroVariance;
  zeroVariance.VelocityUncertainty = 0.0;
  // With a positive tolerance the zero variance would be truncated to weight 0; a tolerance of 0
  // lets it reach the reciprocal.
  zeroVariance.SvdTolerance = 0.0;
  EXPECT_THROW(SolveBayesianStep(system, zeroVariance, 0, solution, deviation), ArithmeticError);

  // A previous slowness of 0 (with deviation 0 or not) makes the ratio fail.
  for (double previousStd : {0.0, 0.1}) {
    std::vector<double> previous(system.UnknownCount, 0.4), std(system.UnknownCount, previousStd);
    // The entry must be a slowness and the iteration number above 0, since the ratio of deviation
    // to value is formed only then. Both 0/0 and 0.1/0 have to raise the error.
    previous[system.ThicknessCount + 1] = 0.0;
    EXPECT_THROW(SolveBayesianStep(system, Settings{}, 1, previous, std), ArithmeticError);
  }
}

TEST(SolveBayesianStep, OverflowingResultIsAnArithmeticError) {
  SparseSystem system = RandomSystem(kTall, 10);
  // Both values are finite, but the data weight of 100 takes 1e308 beyond the largest double,
  // about 1.8e308, so the overflow arises within the step and not in its input.
  system.Data[0] = 1e308;
  system.Data[1] = -1e308;
  std::vector<double> solution, deviation;
  EXPECT_THROW(SolveBayesianStep(system, Settings{}, 0, solution, deviation), ArithmeticError);
}

}  // namespace
}  // namespace stratovel
