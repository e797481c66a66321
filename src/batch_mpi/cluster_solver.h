#pragma once
// The cholesky-P route spread over the ranks of MPI_COMM_WORLD with
// ScaLAPACK, and the sparse-P route with MUMPS (mumps_solver.h). Rank 0 runs
// the program; every other rank serves it: it waits for rank 0's commands
// and takes part in each distributed factorisation until rank 0 stops it.
//
// One solve: rank 0 broadcasts the prior weights, the right-hand side and the
// sparse G in chunks of equations; every rank adds each chunk's products
// into its block-cyclic part of the lower triangle of
//   Q = Gᵀ·(dataWeight·I)·G + diag(priorWeight)
// (process grid NearSquareGrid(ranks), square blocks of kBlock); then
// pdpotrf, pdpotrs for the update and pdtrtri for L⁻¹, whose squared column
// norms are diag(Q⁻¹). Rank 0 receives the update and the diagonal.
//
// Memory per rank: its part of the P × P square (ScaLAPACK stores the
// whole square even though only the lower triangle is used), about
// 8·P²/ranks bytes, kept from one iteration to the next, plus one chunk of
// G (at most kChunkEntries entries, 12 bytes each) and four vectors of P
// doubles. A part may hold at most 2³¹ − 1 entries (ScaLAPACK's 32-bit
// indices).
//
// Failures: a rank that cannot hold its part says so on standard error and
// rank 0's solve throws RunSizeError (the run ends normally, every rank
// still serving); any other error inside a solve is written to standard
// error by the rank that meets it, which then ends every rank with
// MPI_Abort, so that no rank waits for ever.

#include <cstdint>
#include <string>
#include <vector>

#include "batch_mpi/block_cyclic.h"
#include "batch_mpi/host_memory.h"
#include "batch_mpi/mumps_solver.h"
#include "engine/run/run_checks.h"
#include "engine/solver/dense_normal_solver.h"
#include "engine/solver/sparse_normal_solver.h"
#include "survey/settings.h"
#include "survey/survey.h"

namespace stratovel {

class ClusterSolver : public DenseNormalSolver, public SparseNormalSolver {
 public:
  // 128 ran the factorisation and inversion 10 to 15 % faster than 64 with
  // OpenBLAS here.
  static constexpr int kBlock = 128;
  static constexpr std::int64_t kChunkEntries = std::int64_t{1} << 22;

  // Collective: every rank makes one, after MPI_Init. programName prefixes
  // the messages on standard error.
  explicit ClusterSolver(const char* programName);
  ~ClusterSolver() override;
  ClusterSolver(const ClusterSolver&) = delete;
  ClusterSolver& operator=(const ClusterSolver&) = delete;

  int Rank() const { return rank_; }
  int Ranks() const { return ranks_; }
  GridShape Shape() const { return shape_; }

  // Rank 0: the distributed solve (dense_normal_solver.h).
  bool Solve(const SparseSystem& system, double dataWeight, const std::vector<double>& priorWeight,
             const std::vector<double>& rhs, std::vector<double>& update,
             std::vector<double>& variance) override;

  // Rank 0: whether the ranks can hold their parts now; says why not on
  // standard error (once per size).
  bool Holds(int unknowns) override;

  // Rank 0: the sparse route over the ranks (sparse_normal_solver.h).
  SparseAnalysis Analyse(int n, const SparseTriangle& q) override;
  bool Solve(const std::vector<double>& rhs, std::vector<double>& update,
             std::vector<double>& variance) override;
  void Release() override;

  // Rank 0: the batch tool's size check, which says on standard error which
  // route the run takes over the ranks and why. Where it takes the
  // cholesky-P route, every part must be within ScaLAPACK's indices and the
  // ranks of each host together (rank 0 with the run itself, without the
  // dense matrix) within that host's free memory; the largest part is
  // reported. Where the sparse-P route may run (the normal matrix may be
  // sparse), MUMPS's analysis in the first iteration decides against the
  // dense route by the solver's cost model, and refuses the sparse route
  // where a host cannot hold its ranks' shares; a dense route that cannot
  // run is then no refusal. Otherwise the run is checked as in one
  // process. Throws RunSizeError.
  void CheckFits(const Survey& survey, const Settings& settings, int knownRowCount);

  // Rank 0: ends every other rank's Serve.
  void StopWorkers();

  // Ranks other than 0: answers rank 0's commands until StopWorkers.
  void Serve();

  // Bytes of the part of a P × P matrix that the grid coordinates (row,
  // column) hold.
  double PartBytes(int unknowns, int row, int column) const;

 private:
  struct Input;
  bool SolveTogether(const Input* input, std::vector<double>* update,
                     std::vector<double>* variance);
  bool HoldPart(int unknowns);
  void ProbeTogether(int unknowns, std::vector<HostDemand>* hosts);
  // Whether every part of the unknowns × unknowns matrix can be indexed and
  // every host hold its ranks' parts (rank 0's with rootBytes more): the
  // report for the size check, or RunSizeError.
  std::string CheckDenseFits(long long unknowns, double rootBytes);
  [[noreturn]] void Abort(const char* what) const;

  const char* programName_;
  int rank_ = 0, ranks_ = 1;
  GridShape shape_;
  int context_ = -1;
  int gridRow_ = 0, gridColumn_ = 0;
  std::vector<double> part_;  // this rank's part, column-major, kept across solves
  MumpsSolver sparse_;
  long long unheldReported_ = -1;  // the size Holds last said no to
};

}  // namespace stratovel
