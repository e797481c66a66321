#pragma once
// A replacement for the in-process Cholesky of the normal matrix
//   Q = Gᵀ·(dataWeight·I)·G + diag(priorWeight)   (P × P)
// that the cholesky-P route of the built-in solver calls when one is given,
// for instance one that spreads Q over the processes of a cluster. Only the
// factorisation moves: route choice, prior, misfit and the result checks stay
// in the solver step.

#include <vector>

#include "engine/solver/sparse_system.h"

namespace stratovel {

class DenseNormalSolver {
 public:
  virtual ~DenseNormalSolver() = default;

  // update = Q⁻¹·rhs and variance = diag(Q⁻¹), each of size P
  // (system.UnknownCount); rhs has size P and priorWeight holds the P
  // diagonal entries of Cm⁺. Returns false when rounding makes the Cholesky
  // factorisation of Q fail (the solver then takes its general route).
  // Throws std::bad_alloc when memory runs out, std::logic_error for a fault
  // of the caller or of this code, and the program's errors (errors.h) for
  // anything else that ends the run.
  virtual bool Solve(const SparseSystem& system, double dataWeight,
                     const std::vector<double>& priorWeight, const std::vector<double>& rhs,
                     std::vector<double>& update, std::vector<double>& variance) = 0;

  // Whether it can hold the normal matrix of that many unknowns now; asked
  // before each step chooses its route, so that a matrix it cannot hold
  // leaves the step to the other routes. By default it can.
  virtual bool Holds(int unknowns) {
    (void)unknowns;
    return true;
  }
};

}  // namespace stratovel
