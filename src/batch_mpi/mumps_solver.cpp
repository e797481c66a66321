#include "batch_mpi/mumps_solver.h"

#include <dmumps_c.h>
#include <mpi.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

#include "batch_mpi/host_memory.h"
#include "common/machine_resources.h"

namespace stratovel {

namespace {

constexpr int kInitialise = -1;
constexpr int kEnd = -2;
constexpr int kAnalyse = 1;
constexpr int kFactorise = 2;
constexpr int kSolve = 3;

// The fill-reducing ordering (ICNTL(7)): PORD's nested dissection. Debian's
// MUMPS is built without SCOTCH and METIS; of the orderings it has, PORD's
// factor of the limited-offset 200 m survey needs 1.4·10¹¹ flops, AMF's
// 1.9·10¹¹ and AMD's 2.1·10¹¹.
constexpr int kOrderingPord = 4;
// Columns of the inverse's diagonal per block of sparse right-hand sides
// (ICNTL(27)): at 200 m 256 took 14 s where MUMPS's own choice took 24 s
// and 8 took 54 s; 1,024 was no faster and held 100 MB more.
constexpr int kInverseBlock = 256;

// The inverse diagonal from sparse right-hand sides took 3.9 to 6.8 times
// the factorisation's time on the limited-offset 300 m survey (1 to 4
// ranks), so the analysis predicts it as 5 factorisations.
constexpr double kInverseDiagonalPerFactorisation = 5.0;

// MUMPS's ordering codes as INFOG(7) reports them.
const char* OrderingName(int code) {
  switch (code) {
    case 0:
      return "AMD";
    case 2:
      return "AMF";
    case 3:
      return "SCOTCH";
    case 4:
      return "PORD";
    case 5:
      return "METIS";
    case 6:
      return "QAMD";
    default:
      return "another ordering";
  }
}

// Slices of at most this many entries per message (MPI counts are int).
constexpr std::int64_t kMessageEntries = std::int64_t{1} << 26;

// MUMPS's 1-based control and information arrays.
int& Control(DMUMPS_STRUC_C& id, int k) {
  return id.icntl[k - 1];
}
int GlobalInfo(const DMUMPS_STRUC_C& id, int k) {
  return id.infog[k - 1];
}
int LocalInfo(const DMUMPS_STRUC_C& id, int k) {
  return id.info[k - 1];
}
double GlobalRealInfo(const DMUMPS_STRUC_C& id, int k) {
  return id.rinfog[k - 1];
}
// A count MUMPS reports as a positive number or as minus millions.
double Count(int reported) {
  return reported >= 0 ? reported : -1e6 * reported;
}

// Every entry of values to rank `to`, in messages of at most kMessageEntries.
template <typename T>
void SendAll(const std::vector<T>& values, MPI_Datatype type, int to) {
  const auto size = static_cast<std::int64_t>(values.size());
  for (std::int64_t at = 0; at < size; at += kMessageEntries) {
    const auto count = static_cast<int>(std::min(kMessageEntries, size - at));
    MPI_Send(values.data() + at, count, type, to, 0, MPI_COMM_WORLD);
  }
}
template <typename T>
void ReceiveAll(std::vector<T>& values, std::int64_t size, MPI_Datatype type) {
  values.resize(static_cast<std::size_t>(size));
  for (std::int64_t at = 0; at < size; at += kMessageEntries) {
    const auto count = static_cast<int>(std::min(kMessageEntries, size - at));
    MPI_Recv(values.data() + at, count, type, 0, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  }
}

}  // namespace

struct MumpsSolver::State {
  DMUMPS_STRUC_C id{};
};

MumpsSolver::MumpsSolver(const char* programName) : programName_(programName) {
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks_);
}

MumpsSolver::~MumpsSolver() {
  if (state_ == nullptr) return;
  state_->id.job = kEnd;
  dmumps_c(&state_->id);
  delete state_;
}

void MumpsSolver::ReleaseTogether() {
  if (state_ != nullptr) {
    state_->id.job = kEnd;
    dmumps_c(&state_->id);
    delete state_;
    state_ = nullptr;
  }
  std::vector<int>().swap(rows_);
  std::vector<int>().swap(columns_);
  std::vector<double>().swap(values_);
  std::vector<int>().swap(patternRows_);
  std::vector<int>().swap(patternColumns_);
}

void MumpsSolver::Start() {
  state_ = new State;
  DMUMPS_STRUC_C& id = state_->id;
  id.comm_fortran = static_cast<MUMPS_INT>(MPI_Comm_c2f(MPI_COMM_WORLD));
  id.par = 1;  // rank 0 takes part in the factorisation
  id.sym = 1;  // symmetric positive definite: L·Lᵀ without pivoting
  id.job = kInitialise;
  dmumps_c(&id);
  if (GlobalInfo(id, 1) < 0) {
    const int status = GlobalInfo(id, 1);
    delete state_;
    state_ = nullptr;
    throw std::logic_error("MUMPS could not start: INFOG(1) = " + std::to_string(status));
  }
  // No output from the library.
  Control(id, 1) = -1;
  Control(id, 2) = -1;
  Control(id, 3) = -1;
  Control(id, 4) = 0;
  Control(id, 5) = 0;  // assembled matrix
  // Distributed input: the analysis orders the pattern as rank 0 gives it
  // (one fixed order, so the same factor in every run), then each rank gives
  // the entries MUMPS's mapping assigns to it.
  Control(id, 18) = 1;
  Control(id, 28) = 1;  // sequential analysis on rank 0
  Control(id, 7) = kOrderingPord;
  Control(id, 27) = kInverseBlock;
}

bool MumpsSolver::Run(int job) {
  DMUMPS_STRUC_C& id = state_->id;
  // INFOG is the same on every rank, so every rank retries or throws alike.
  for (int attempt = 0;; ++attempt) {
    id.job = job;
    dmumps_c(&id);
    const int status = GlobalInfo(id, 1);
    if (status >= 0) return true;
    // A pivot that is not positive: Q is numerically not positive definite.
    if (status == -10 && job == kFactorise) return false;
    // Work space too small for what the factorisation met: more room.
    const bool workspace = status == -8 || status == -9 || status == -14 || status == -15 ||
                           status == -17 || status == -20;
    if (workspace && attempt < 3) {
      Control(id, 14) += 100;  // percent of extra working space
      continue;
    }
    if (status == -13) throw std::bad_alloc();
    throw std::logic_error("MUMPS job " + std::to_string(job) +
                           " failed: INFOG(1) = " + std::to_string(status) +
                           ", INFOG(2) = " + std::to_string(GlobalInfo(id, 2)));
  }
}

void MumpsSolver::DealOut(const SparseTriangle* q) {
  if (rank_ == 0) {
    // The entries by owner (a counting sort of MUMPS's mapping), then each
    // rank's run of them sent to it; rank 0 keeps its own.
    const MUMPS_INT* owner = state_->id.mapping;
    const std::size_t entries = q->Value.size();
    std::vector<std::size_t> start(static_cast<std::size_t>(ranks_) + 1, 0);
    for (std::size_t e = 0; e < entries; ++e) {
      if (owner[e] < 0 || owner[e] >= ranks_)
        throw std::logic_error("MumpsSolver: an entry mapped to no rank");
      ++start[static_cast<std::size_t>(owner[e]) + 1];
    }
    for (int r = 0; r < ranks_; ++r) start[r + 1] += start[r];
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    std::vector<std::uint32_t> order(entries);
    for (std::size_t e = 0; e < entries; ++e)
      order[next[static_cast<std::size_t>(owner[e])]++] = static_cast<std::uint32_t>(e);
    for (int r = ranks_ - 1; r >= 0; --r) {
      std::vector<int> rows, columns;
      std::vector<double> values;
      for (std::size_t k = start[r]; k < start[r + 1]; ++k) {
        rows.push_back(q->Row[order[k]]);
        columns.push_back(q->Column[order[k]]);
        values.push_back(q->Value[order[k]]);
      }
      if (r == 0) {
        rows_.swap(rows);
        columns_.swap(columns);
        values_.swap(values);
        break;
      }
      const auto size = static_cast<std::int64_t>(values.size());
      MPI_Send(&size, 1, MPI_INT64_T, r, 0, MPI_COMM_WORLD);
      SendAll(rows, MPI_INT, r);
      SendAll(columns, MPI_INT, r);
      SendAll(values, MPI_DOUBLE, r);
    }
  } else {
    std::int64_t size = 0;
    MPI_Recv(&size, 1, MPI_INT64_T, 0, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    ReceiveAll(rows_, size, MPI_INT);
    ReceiveAll(columns_, size, MPI_INT);
    ReceiveAll(values_, size, MPI_DOUBLE);
  }
  DMUMPS_STRUC_C& id = state_->id;
  id.nnz_loc = static_cast<MUMPS_INT8>(values_.size());
  id.irn_loc = rows_.data();
  id.jcn_loc = columns_.data();
  id.a_loc = values_.data();
}

SparseAnalysis MumpsSolver::AnalyseTogether(int n, const SparseTriangle* q) {
  const bool root = rank_ == 0;
  const double started = MPI_Wtime();
  if (root && (q->Row.size() != q->Value.size() || q->Column.size() != q->Value.size() ||
               q->Value.size() > UINT32_MAX))
    throw std::logic_error(
        "MumpsSolver: rows, columns and values of different lengths, or more than 2^32 entries");

  // An earlier step's analysis serves while the pattern holds: the entries
  // go out by its mapping.
  int same = root && state_ != nullptr && n == state_->id.n && q->Row == patternRows_ &&
             q->Column == patternColumns_;
  MPI_Bcast(&same, 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (same != 0) {
    DealOut(q);
    return analysis_;
  }

  ReleaseTogether();
  Start();
  DMUMPS_STRUC_C& id = state_->id;
  if (root) {
    patternRows_ = q->Row;
    patternColumns_ = q->Column;
    id.n = static_cast<MUMPS_INT>(n);
    id.nnz = static_cast<MUMPS_INT8>(patternRows_.size());
    id.irn = patternRows_.data();
    id.jcn = patternColumns_.data();
  }
  Run(kAnalyse);
  DealOut(q);

  // INFO(15): megabytes this rank needs for the factorisation and solves.
  const double need = 1e6 * LocalInfo(id, 15);
  const std::vector<HostDemand> hosts = GatherHostDemands(need, 0.0);
  analysis_ = SparseAnalysis{};
  // RINFOG(1): the factorisation's flops.
  analysis_.Predicted.Flops = (1.0 + kInverseDiagonalPerFactorisation) * GlobalRealInfo(id, 1);
  analysis_.Predicted.Bytes = 1e6 * GlobalInfo(id, 16);  // the largest rank's
  analysisSeconds_ = MPI_Wtime() - started;
  if (root) {
    const HostDemand* shortHost = FirstShortHost(hosts);
    analysis_.Fits = shortHost == nullptr;
    if (shortHost != nullptr)
      std::cerr << programName_ << ": the sparse factor of the " << n << " x " << n
                << " normal matrix needs about " << FormatBytes(shortHost->NeedBytes)
                << " on the host of rank " << shortHost->FirstRank << " (" << shortHost->Ranks
                << " of " << ranks_ << " ranks), " << FormatBytes(shortHost->AvailableBytes)
                << " are available: run with more hosts or a larger GridSpacing\n";
  }
  return analysis_;
}

bool MumpsSolver::SolveTogether(const std::vector<double>* rhs, std::vector<double>* update,
                                std::vector<double>* variance) {
  if (state_ == nullptr) throw std::logic_error("MumpsSolver: solve before the analysis");
  const bool root = rank_ == 0;
  DMUMPS_STRUC_C& id = state_->id;
  const double started = MPI_Wtime();
  Control(id, 30) = 0;
  if (!Run(kFactorise)) return false;
  const double factorised = MPI_Wtime();

  const int n = id.n;
  if (root) *update = *rhs;
  Control(id, 20) = 0;  // dense right-hand side on rank 0
  Control(id, 21) = 0;  // solution on rank 0
  id.rhs = root ? update->data() : nullptr;
  id.nrhs = 1;
  id.lrhs = n;
  Run(kSolve);
  const double solved = MPI_Wtime();

  // The diagonal entries of Q⁻¹ as a sparse pattern of n columns, (j, j) in
  // column j, 1-based.
  std::vector<int> start, row;
  if (root) {
    start.resize(static_cast<std::size_t>(n) + 1);
    row.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) start[j] = row[j] = j + 1;
    start[n] = n + 1;
    variance->assign(n, 0.0);
  }
  Control(id, 30) = 1;
  id.nz_rhs = n;
  id.nrhs = n;
  id.lrhs = n;
  id.irhs_ptr = root ? start.data() : nullptr;
  id.irhs_sparse = root ? row.data() : nullptr;
  id.rhs_sparse = root ? variance->data() : nullptr;
  Run(kSolve);
  Control(id, 30) = 0;
  const double inverted = MPI_Wtime();

  if (root) {
    std::cerr << programName_ << ": sparse-P over " << ranks_ << " ranks (MUMPS, "
              << OrderingName(GlobalInfo(id, 7)) << " ordering): analysis ";
    if (analysisSeconds_ > 0.0)
      std::cerr << analysisSeconds_ << " s";
    else
      std::cerr << "kept";
    // INFOG(21) and (22) count whole megabytes.
    std::cerr << ", factorisation " << factorised - started << " s, solve " << solved - factorised
              << " s, inverse diagonal " << inverted - solved << " s; factor "
              << Count(GlobalInfo(id, 29)) << " entries, " << GlobalRealInfo(id, 3)
              << " flops; at most " << std::max(1, GlobalInfo(id, 21)) << " MB on one rank, "
              << std::max(1, GlobalInfo(id, 22)) << " MB on all\n";
  }
  analysisSeconds_ = 0.0;
  return true;
}

}  // namespace stratovel
