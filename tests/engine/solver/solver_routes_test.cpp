// Every route the factory lists, driven through the route interface alone:
// assessed for a forced run, analysed where it awaits that, solved, and held
// against the literal normal equations. A route added to the list is checked
// here without a new test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/solver/route.h"
#include "engine/solver/route_choice.h"
#include "engine/solver/route_factory.h"

namespace stratovel {

void PrintTo(const SolverRoute* route, std::ostream* os) {
  *os << RouteName(route->Kind());
}

namespace {

// 60 unknowns, 45 equations of five entries each along a band, so that every
// route applies when forced (woodbury-N needs N < P) and Q is sparse.
SparseSystem BandedSystem() {
  SparseSystem system;
  system.UnknownCount = 60;
  system.EquationCount = 45;
  system.ThicknessCount = 20;
  std::mt19937 generator(5);
  std::uniform_real_distribution<double> coefficient(0.2, 1.5);
  for (int i = 0; i < system.EquationCount; ++i) {
    for (int k = 0; k < 5; ++k) {
      system.Column.push_back(i + k);
      system.Value.push_back(coefficient(generator));
    }
    system.RowStart.push_back(static_cast<std::int64_t>(system.Column.size()));
  }
  system.Data.resize(system.EquationCount);
  for (double& d : system.Data) d = coefficient(generator);
  return system;
}

StepPrior PriorFor(const SparseSystem& system) {
  StepPrior prior;
  prior.Model.assign(system.UnknownCount, 0.5);
  prior.InverseWeight.assign(system.UnknownCount, 4.0);
  std::fill_n(prior.InverseWeight.begin(), system.ThicknessCount, 1.0);
  prior.DataWeight = 100.0;
  return prior;
}

// Q⁻¹ by Gauss–Jordan on the dense Q = Gᵀ·Cd⁺·G + Cm⁺ (symmetric positive
// definite, so no pivoting is needed), then the update Q⁻¹·Gᵀ·Cd⁺·r.
Posterior LiteralPosterior(const SparseSystem& system, const StepPrior& prior,
                           const std::vector<double>& weightedResidual) {
  const auto n = static_cast<std::size_t>(system.UnknownCount);
  std::vector<double> q(n * n, 0.0), inverse(n * n, 0.0), rhs(n, 0.0);
  for (int i = 0; i < system.EquationCount; ++i)
    for (std::int64_t a = system.RowStart[i]; a < system.RowStart[i + 1]; ++a) {
      const auto p = static_cast<std::size_t>(system.Column[a]);
      rhs[p] += system.Value[a] * weightedResidual[i];
      for (std::int64_t b = system.RowStart[i]; b < system.RowStart[i + 1]; ++b)
        q[p * n + static_cast<std::size_t>(system.Column[b])] +=
            prior.DataWeight * system.Value[a] * system.Value[b];
    }
  for (std::size_t p = 0; p < n; ++p) {
    q[p * n + p] += prior.InverseWeight[p];
    inverse[p * n + p] = 1.0;
  }
  for (std::size_t c = 0; c < n; ++c) {
    const double pivot = q[c * n + c];
    for (std::size_t j = 0; j < n; ++j) {
      q[c * n + j] /= pivot;
      inverse[c * n + j] /= pivot;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double factor = q[r * n + c];
      for (std::size_t j = 0; j < n; ++j) {
        q[r * n + j] -= factor * q[c * n + j];
        inverse[r * n + j] -= factor * inverse[c * n + j];
      }
    }
  }
  Posterior posterior;
  posterior.Update.assign(n, 0.0);
  posterior.Variance.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t j = 0; j < n; ++j) posterior.Update[p] += inverse[p * n + j] * rhs[j];
    posterior.Variance[p] = inverse[p * n + p];
  }
  return posterior;
}

void ExpectClose(const std::vector<double>& actual, const std::vector<double>& expected,
                 const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  double difference = 0.0, norm = 0.0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    difference += (actual[k] - expected[k]) * (actual[k] - expected[k]);
    norm += expected[k] * expected[k];
  }
  EXPECT_LE(std::sqrt(difference), 1e-10 * std::sqrt(norm)) << what;
}

class ListedRoute : public ::testing::TestWithParam<const SolverRoute*> {};

TEST_P(ListedRoute, ForcedItSolvesTheNormalEquations) {
  const SolverRoute& route = *GetParam();
  const SparseSystem system = BandedSystem();
  const StepPrior prior = PriorFor(system);
  const std::vector<double> predicted = system.Multiply(prior.Model);
  std::vector<double> residual(system.EquationCount), weighted(system.EquationCount);
  for (int i = 0; i < system.EquationCount; ++i) {
    residual[i] = system.Data[i] - predicted[i];
    weighted[i] = prior.DataWeight * residual[i];
  }
  Settings settings;
  settings.NumericZero = 0.0;  // no eigenvector entry zeroed: the general route is exact too
  const RouteStep step{system, settings, prior, residual, weighted};

  RouteOptions options;
  options.Shape = ShapeOf(system);
  options.Forced = route.Kind();
  RouteAssessment assessment = route.Assess(options);
  ASSERT_EQ(assessment.Route, route.Kind());
  ASSERT_TRUE(assessment.Applies) << static_cast<int>(assessment.NotApplying);
  SolverWorkspace workspace;
  if (assessment.AwaitsAnalysis) {
    route.Analyse(step, options, HUGE_VAL, workspace, assessment);
    EXPECT_FALSE(assessment.AwaitsAnalysis);
    ASSERT_TRUE(assessment.Applies);
  }
  // A cost to plan with and to name in a refusal.
  EXPECT_GT(assessment.Predicted.Flops, 0.0);
  EXPECT_GT(assessment.Predicted.Bytes, 0.0);

  Posterior posterior;
  ASSERT_EQ(route.Solve(step, workspace, posterior), RouteTermination::Solved);
  const Posterior literal = LiteralPosterior(system, prior, weighted);
  ExpectClose(posterior.Update, literal.Update, "update");
  ExpectClose(posterior.Variance, literal.Variance, "variance");
}

// Weights below the tolerance: only the general route still applies.
TEST_P(ListedRoute, OnlyTheGeneralRouteAppliesWhenTruncationMay) {
  const SolverRoute& route = *GetParam();
  RouteOptions options;
  options.Shape = ShapeOf(BandedSystem());
  options.Forced = route.Kind();
  options.Exactness = RouteReason::PriorBelowTolerance;
  const RouteAssessment assessment = route.Assess(options);
  EXPECT_EQ(assessment.Applies, !assessment.Exact);
  if (assessment.Exact) {
    EXPECT_EQ(assessment.NotApplying, RouteReason::PriorBelowTolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Factory, ListedRoute, ::testing::ValuesIn(SolverRoutes()),
                         [](const auto& info) {
                           std::string name = RouteName(info.param->Kind());
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace stratovel
