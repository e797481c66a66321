#pragma once
// What the tests of the solvers that factorise Q outside the process share:
// a small system, a second way to its inverse, and one solver step with
// such solvers set on the workspace.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/solver/bayesian_solver.h"
#include "engine/solver/solver_workspace.h"
#include "engine/solver/sparse_system.h"
#include "survey/settings.h"

namespace stratovel::testing {

// 4 unknowns (1 thickness, 3 slownesses), 6 equations, full column rank;
// unknowns 1 and 3 share no equation, so Q has a zero below its diagonal.
inline SparseSystem SmallNormalSystem() {
  SparseSystem s;
  s.UnknownCount = 4;
  s.EquationCount = 6;
  s.ThicknessCount = 1;
  s.ArrivalCount = 6;
  const std::vector<std::vector<std::pair<int, double>>> rows = {
      {{0, 0.8}, {1, 1.2}}, {{0, 0.7}, {2, 1.5}, {3, 0.3}}, {{1, 0.4}, {2, 0.9}},
      {{0, 0.9}, {3, 1.1}}, {{2, 0.6}, {3, 0.8}},           {{0, 0.5}, {1, 0.5}, {2, 0.5}}};
  for (const auto& row : rows) {
    for (const auto& [column, value] : row) {
      s.Column.push_back(column);
      s.Value.push_back(value);
    }
    s.RowStart.push_back(static_cast<std::int64_t>(s.Column.size()));
  }
  s.Data = s.Multiply({2.5, 0.45, 0.5, 0.4});
  s.Data[2] += 0.03;
  return s;
}

// update = Q⁻¹·rhs and variance = diag(Q⁻¹) by Gauss-Jordan elimination of
// the full n × n matrix q (rows): a second way to the numbers of the
// routes' Cholesky factorisations.
inline void GaussJordanSolve(std::vector<std::vector<double>> q, const std::vector<double>& rhs,
                             std::vector<double>& update, std::vector<double>& variance) {
  const int n = static_cast<int>(q.size());
  for (int p = 0; p < n; ++p) {
    q[p].resize(2 * static_cast<std::size_t>(n), 0.0);
    q[p][n + p] = 1.0;
  }
  for (int c = 0; c < n; ++c) {
    const double pivot = q[c][c];
    for (double& v : q[c]) v /= pivot;
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      const double factor = q[r][c];
      for (int k = 0; k < 2 * n; ++k) q[r][k] -= factor * q[c][k];
    }
  }
  update.assign(n, 0.0);
  variance.resize(n);
  for (int p = 0; p < n; ++p) {
    for (int k = 0; k < n; ++k) update[p] += q[p][n + k] * rhs[k];
    variance[p] = q[p][n + p];
  }
}

struct NormalStep {
  std::vector<double> solution, deviation;
  SolverStepResult result;
};

// The first step of SmallNormalSystem by the route asked for.
inline NormalStep SolveSmallSystem(SolverRouteChoice route, const SolversElsewhere& elsewhere) {
  Settings settings;
  settings.SolverRoute = route;
  SolverWorkspace workspace;
  workspace.SetSolversElsewhere(elsewhere);
  NormalStep step;
  step.result = SolveBayesianStep(SmallNormalSystem(), settings, 0, step.solution, step.deviation,
                                  {}, &workspace);
  return step;
}

inline void ExpectClose(const std::vector<double>& actual, const std::vector<double>& expected,
                        const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(actual[k], expected[k], 1e-12 * std::fabs(expected[k])) << what << " " << k;
}

}  // namespace stratovel::testing
