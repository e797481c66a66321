#pragma once
// The sparse-P route's factorisation spread over the ranks of
// MPI_COMM_WORLD with MUMPS (the OpenMPI build of Debian's libmumps-dev).
// Every call is collective: rank 0 gives the inputs and receives the
// results, the other ranks pass nothing.
//
// One step: MUMPS analyses the pattern of the lower triangle of Q (as the
// sparse-P route assembles it on rank 0, 1-based coordinates) on rank 0:
// PORD's ordering, the elimination tree mapped onto the ranks (its large
// nodes split among them), and which rank takes each entry. Rank 0 deals
// the entries out so, and each rank hands MUMPS its share of the
// distributed assembled matrix (ICNTL(18) = 1). The ranks factorise
// Q = L·Lᵀ among them (symmetric positive definite, no pivoting), solve for
// the update on rank 0's right-hand side, and compute diag(Q⁻¹) as selected
// entries of the inverse (ICNTL(30)). The analysis is kept while the
// pattern holds, as a run's normal matrices keep theirs.
//
// Memory per rank: its entries of Q (16 bytes each: row, column, value)
// and its part of the factor and of MUMPS's work space, which the analysis
// predicts (INFO(15)); rank 0 also keeps the pattern (8 bytes per entry) to
// tell whether the next step's matrix has the same one, and MUMPS's
// mapping of it (4 bytes per entry). The ranks of one
// host together must fit in its free memory, or the analysis says the route
// does not fit.
//
// Failures: MUMPS's errors other than a breakdown of the factorisation
// throw std::logic_error (std::bad_alloc when it cannot allocate) on every
// rank alike; the caller ends the job.

#include <cstdint>
#include <vector>

#include "engine/solver/sparse_normal_solver.h"

namespace stratovel {

class MumpsSolver {
 public:
  // programName prefixes the report on standard error.
  explicit MumpsSolver(const char* programName);
  ~MumpsSolver();  // collective while an analysis is held
  MumpsSolver(const MumpsSolver&) = delete;
  MumpsSolver& operator=(const MumpsSolver&) = delete;

  // Rank 0: n and q (sparse_normal_solver.h); other ranks: 0 and null. The
  // result is meaningful on rank 0.
  SparseAnalysis AnalyseTogether(int n, const SparseTriangle* q);

  // Rank 0: the right-hand side and the results' vectors; other ranks:
  // nulls. False on every rank when the factorisation breaks down. Rank 0
  // writes one line on standard error: the time of each phase, the factor's
  // size and flops, and the most memory one rank held.
  bool SolveTogether(const std::vector<double>* rhs, std::vector<double>* update,
                     std::vector<double>* variance);

  // Frees the analysis and the factor.
  void ReleaseTogether();

 private:
  struct State;
  // False where the factorisation breaks down; throws for MUMPS's other errors.
  bool Run(int job);
  void Start();
  // Gives every rank the entries of q that the analysis' mapping assigns
  // to it (rank 0: q; the others: null).
  void DealOut(const SparseTriangle* q);

  const char* programName_;
  int rank_ = 0, ranks_ = 1;
  State* state_ = nullptr;  // the MUMPS instance, while one is held
  std::vector<int> rows_, columns_;
  std::vector<double> values_;                     // this rank's entries of Q, read by MUMPS
  std::vector<int> patternRows_, patternColumns_;  // rank 0: the pattern analysed
  SparseAnalysis analysis_;
  double analysisSeconds_ = 0.0;
};

}  // namespace stratovel
