#pragma once
// A replacement for the in-process sparse Cholesky (sparse_cholesky.h) of
// the normal matrix
//   Q = Gᵀ·Cd⁺·G + Cm⁺   (P × P, lower triangle, assembled by the route)
// that the sparse-P route calls when one is given, for instance one that
// spreads the factor over the processes of a cluster. The route still
// assembles Q and the step still chooses by the analysis' cost; only the
// analysis, factorisation, solve and inverse diagonal move.

#include <vector>

#include "engine/solver/packed_normal_matrix.h"
#include "engine/solver/solver_route.h"

namespace stratovel {

struct SparseAnalysis {
  // Flops of the factorisation plus the inverse diagonal (what they take in
  // time, counted in the factorisation's flops); bytes of the largest share
  // one process holds.
  RouteCost Predicted;
  // False when some machine cannot hold the shares of its processes (the
  // solver has said which and why): the route does not fit.
  bool Fits = true;
};

class SparseNormalSolver {
 public:
  virtual ~SparseNormalSolver() = default;

  // q: the lower triangle of the n × n matrix as 1-based coordinates (row ≥
  // column), each entry once. Takes it for the next Solve, analysing its
  // pattern unless the last call's was the same (a run's normal matrices
  // keep theirs). Throws std::bad_alloc when memory runs out and
  // std::logic_error for a fault of the caller or of this code.
  virtual SparseAnalysis Analyse(int n, const SparseTriangle& q) = 0;

  // After Analyse: update = Q⁻¹·rhs and variance = diag(Q⁻¹), each of size
  // n. Returns false when rounding makes the factorisation of Q fail.
  // Throws as Analyse.
  virtual bool Solve(const std::vector<double>& rhs, std::vector<double>& update,
                     std::vector<double>& variance) = 0;

  // Frees the analysis and the factor (another route is about to solve).
  virtual void Release() = 0;
};

}  // namespace stratovel
