#pragma once
// The work arrays of the built-in solver, kept by the caller between
// iterations: the dense one, so that the largest allocation of a step (the
// packed normal matrix, 4·P·(P+1) bytes) is made and first touched once per
// run, and the sparse route's analysed factor, whose ordering and analysis
// serve every iteration of a run; where the routes factorise outside this
// process; and the memory a step may use.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/solver/solver_route.h"

namespace stratovel {

class DenseNormalSolver;
class SparseCholesky;
class SparseNormalSolver;

// Where the routes factorise Q outside this process (the cluster program's
// ranks); a null member keeps that route here. Not owned.
struct SolversElsewhere {
  DenseNormalSolver* Dense = nullptr;    // the cholesky-P route (dense_normal_solver.h)
  SparseNormalSolver* Sparse = nullptr;  // the sparse-P route (sparse_normal_solver.h)
};

class SolverWorkspace {
 public:
  // At least `count` doubles with unspecified contents, valid until the next
  // call. Grows, never shrinks; throws std::bad_alloc when memory runs out.
  double* Matrix(std::size_t count) {
    if (count > capacity_) {
      matrix_.reset();
      matrix_.reset(new double[count]);
      capacity_ = count;
    }
    return matrix_.get();
  }
  std::size_t Capacity() const { return capacity_; }

  // The sparse route's factor from an earlier step, or null. A run's normal
  // matrix keeps its pattern between iterations, so the factor is refilled
  // (SparseCholesky::Refill) rather than analysed again.
  std::shared_ptr<SparseCholesky>& SparseFactor() { return sparseFactor_; }
  const SparseCholesky* SparseFactor() const { return sparseFactor_.get(); }

  // Where the cholesky-P and sparse-P routes factorise Q instead of in this
  // process; null, the default, keeps them here.
  DenseNormalSolver* DenseSolver() const { return elsewhere_.Dense; }
  SparseNormalSolver* SparseSolver() const { return elsewhere_.Sparse; }
  void SetSolversElsewhere(const SolversElsewhere& solvers) { elsewhere_ = solvers; }

  // The phases the routes of the present step timed (SolverOutcome::Phases);
  // the step clears them when it starts.
  std::vector<SolverPhase>& Phases() { return phases_; }

  // Bytes a step's routes may hold: by default the memory the system has
  // available plus the work array already held; a limit set replaces both
  // (tests, benchmarks).
  void LimitMemory(std::uint64_t bytes) { limit_ = bytes; }
  std::optional<std::uint64_t> MemoryLimit() const { return limit_; }

 private:
  std::unique_ptr<double[]> matrix_;
  std::size_t capacity_ = 0;
  std::shared_ptr<SparseCholesky> sparseFactor_;
  SolversElsewhere elsewhere_;
  std::optional<std::uint64_t> limit_;
  std::vector<SolverPhase> phases_;
};

}  // namespace stratovel
