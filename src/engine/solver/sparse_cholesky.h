#pragma once
// Sparse Cholesky factorisation of a symmetric positive definite matrix
// through CHOLMOD's supernodal L·Lᵀ: the factor's size and cost known after
// the analysis, then the factorisation, solves, and the diagonal of the
// inverse by selected inversion of the factor (selected_inversion.h).
//
// Memory: the matrix is held once, with rows and columns already in the
// factor's order, from the constructor (or Refill) until Factorise, which
// frees it and CHOLMOD's work space; between steps only the factor's
// structure stays. The
// selected inversion overwrites the factor, so no second copy of the
// factor's size is ever held.

#include <cstdint>
#include <vector>

#include "engine/solver/solver_route.h"

namespace stratovel {

// Fill-reducing ordering of the analysis: SCOTCH's nested dissection
// (nested_dissection.h), or CHOLMOD's own choice (AMD, and METIS's nested
// dissection when AMD's factor comes out dense; the one with the smaller
// factor). On the surveys' normal matrices SCOTCH's factor needs 13–24 %
// fewer flops than METIS's, for a slower analysis.
enum class SparseOrdering { NestedDissection, Library };

// Bytes the factorisation's steps hold at their peak, from the analysis.
struct SparseStepBytes {
  double Factorisation = 0.0;  // matrix, factor and CHOLMOD's work space
  double Solve = 0.0;          // factor and two vectors
  double Inversion = 0.0;      // factor and the selected inversion's work space
  double Largest() const;
};

class SparseCholesky {
 public:
  // The lower triangle of an n × n matrix as 1-based coordinates (row ≥
  // column), each entry once, in any order; copies it and analyses its
  // pattern. Throws std::bad_alloc when memory runs out and std::logic_error
  // when an entry lies outside the lower triangle or CHOLMOD rejects the
  // input.
  SparseCholesky(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                 const std::vector<double>& values,
                 SparseOrdering ordering = SparseOrdering::NestedDissection);
  ~SparseCholesky();
  SparseCholesky(const SparseCholesky&) = delete;
  SparseCholesky& operator=(const SparseCholesky&) = delete;

  // Takes new values (same n, entries in any order) for the next
  // Factorise, keeping the analysis: those of the analysed pattern, or of
  // any pattern whose entries all lie on the factor's structure (a subset,
  // or entries on the fill), which the factor holds exactly. False, and
  // nothing changed, when n differs or an entry falls off that structure.
  bool Refill(int n, const std::vector<int>& rows, const std::vector<int>& columns,
              const std::vector<double>& values);

  // Predicted flops of the factorisation plus the selected inversion (about
  // twice the factorisation) and the bytes of the largest step.
  RouteCost Predicted() const { return predicted_; }
  SparseStepBytes PredictedSteps() const { return steps_; }
  // Bytes held now: the factor, the pattern and, until Factorise, the matrix.
  double HeldBytes() const;
  // Entries of the factor the analysis predicts (supernodes' blocks
  // included, so a little more than the non-zeros of L).
  double PredictedFactorEntries() const { return factorEntries_; }
  // Flops of the factorisation alone the analysis predicts.
  double PredictedFactorFlops() const { return factorFlops_; }
  // The ordering the analysis used: "SCOTCH", "AMD", "METIS", ...
  const char* OrderingName() const { return orderingName_; }

  // False when the matrix is not numerically positive definite. Frees the
  // matrix either way: a second Factorise needs a Refill before it (throws
  // std::logic_error otherwise).
  bool Factorise();
  // Solves in place (after Factorise, before InverseDiagonal; throws
  // std::logic_error after it).
  void Solve(std::vector<double>& rhs);
  // Diagonal of the inverse (after Factorise). The factor is overwritten by
  // the inverse's entries on its pattern, so it solves no more afterwards.
  std::vector<double> InverseDiagonal();

 private:
  struct State;
  State* state_;
  RouteCost predicted_;
  SparseStepBytes steps_;
  bool inverted_ = false;  // the factor's values are the inverse's
  double factorEntries_ = 0.0;
  double factorFlops_ = 0.0;
  const char* orderingName_ = "";
};

}  // namespace stratovel
