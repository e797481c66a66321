#pragma once
// Sparse Cholesky factorisation of a symmetric positive definite matrix
// through MUMPS (sequential, nested-dissection ordering): the factor's size
// and cost known after the analysis, then the factorisation, solves, and the
// diagonal of the inverse by MUMPS's computation of selected inverse entries.

#include <vector>

#include "engine/solver_route.h"

namespace stratovel {

class SparseCholesky {
 public:
  // The lower triangle of an n × n matrix as 1-based coordinates (row ≥
  // column), each entry once; analyses its pattern. The arrays must outlive
  // the object. Throws std::bad_alloc when MUMPS runs out of memory and
  // std::logic_error when it rejects the input.
  SparseCholesky(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                 const std::vector<double>& values);
  ~SparseCholesky();
  SparseCholesky(const SparseCholesky&) = delete;
  SparseCholesky& operator=(const SparseCholesky&) = delete;

  // Predicted flops of the factorisation plus the selected inversion (about
  // twice the factorisation) and the bytes MUMPS expects to hold.
  RouteCost Predicted() const { return predicted_; }
  // Entries of the factor the analysis predicts.
  double PredictedFactorEntries() const { return factorEntries_; }

  // False when the matrix is not numerically positive definite.
  bool Factorise();
  // Solves in place (after Factorise).
  void Solve(std::vector<double>& rhs);
  // Diagonal of the inverse (after Factorise).
  std::vector<double> InverseDiagonal();

 private:
  struct State;
  void Run(int job);
  State* state_;
  RouteCost predicted_;
  double factorEntries_ = 0.0;
};

}  // namespace stratovel
