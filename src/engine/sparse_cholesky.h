#pragma once
// Sparse Cholesky factorisation of a symmetric positive definite matrix
// through MUMPS (sequential): the factor's size and cost known after the
// analysis, then the factorisation, solves, and the diagonal of the inverse by
// MUMPS's computation of selected inverse entries.

#include <vector>

#include "engine/solver_route.h"

namespace stratovel {

// Fill-reducing ordering of the analysis: METIS's nested dissection, or
// MUMPS's own choice among the orderings it was built with (Debian's picks
// SCOTCH's nested dissection for the surveys' normal matrices, whose factors
// come out 5–20 % cheaper than with METIS's).
enum class SparseOrdering { NestedDissection, Library };

class SparseCholesky {
 public:
  // The lower triangle of an n × n matrix as 1-based coordinates (row ≥
  // column), each entry once; analyses its pattern. The arrays must outlive
  // the object. Throws std::bad_alloc when MUMPS runs out of memory and
  // std::logic_error when it rejects the input.
  SparseCholesky(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                 const std::vector<double>& values,
                 SparseOrdering ordering = SparseOrdering::Library);
  ~SparseCholesky();
  SparseCholesky(const SparseCholesky&) = delete;
  SparseCholesky& operator=(const SparseCholesky&) = delete;

  // Predicted flops of the factorisation plus the selected inversion (about
  // twice the factorisation) and the bytes MUMPS expects to hold, its
  // selected inversion's block of requested columns included.
  RouteCost Predicted() const { return predicted_; }
  // Entries of the factor the analysis predicts.
  double PredictedFactorEntries() const { return factorEntries_; }
  // Flops of the factorisation alone the analysis predicts.
  double PredictedFactorFlops() const { return factorFlops_; }
  // MUMPS's number of the ordering it used (INFOG(7)): 0 AMD, 1 the
  // caller's, 2 AMF, 3 SCOTCH, 4 PORD, 5 METIS, 6 QAMD.
  int OrderingUsed() const { return orderingUsed_; }

  // False when the matrix is not numerically positive definite.
  bool Factorise();
  // Entries of the factor as computed (after Factorise).
  double FactorEntries() const;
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
  double factorFlops_ = 0.0;
  int orderingUsed_ = -1;
};

}  // namespace stratovel
