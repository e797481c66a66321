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

// Entries [first, last) of values to rank `to`, in messages of at most
// kMessageEntries.
template <typename T>
void SendSlice(const std::vector<T>& values, std::int64_t first, std::int64_t last,
               MPI_Datatype type, int to) {
  for (std::int64_t at = first; at < last; at += kMessageEntries) {
    const auto count = static_cast<int>(std::min(kMessageEntries, last - at));
    MPI_Send(values.data() + at, count, type, to, 0, MPI_COMM_WORLD);
  }
}
template <typename T>
void ReceiveSlice(std::vector<T>& values, std::int64_t size, MPI_Datatype type) {
  values.resize(static_cast<std::size_t>(size));
  for (std::int64_t at = 0; at < size; at += kMessageEntries) {
    const auto count = static_cast<int>(std::min(kMessageEntries, size - at));
    MPI_Recv(values.data() + at, count, type, 0, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  }
}

bool AnyRank(bool value) {
  int local = value ? 1 : 0, any = 0;
  MPI_Allreduce(&local, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  return any != 0;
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
  Control(id, 5) = 0;   // assembled matrix
  Control(id, 18) = 3;  // distributed: each rank gives its share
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

bool MumpsSolver::SameShare(const std::vector<int>& rows, const std::vector<int>& columns) const {
  return rows == rows_ && columns == columns_;
}

SparseAnalysis MumpsSolver::AnalyseTogether(int n, const SparseTriangle* q) {
  const bool root = rank_ == 0;
  const double started = MPI_Wtime();
  std::int64_t header[2] = {n, root ? static_cast<std::int64_t>(q->Value.size()) : 0};
  MPI_Bcast(header, 2, MPI_INT64_T, 0, MPI_COMM_WORLD);
  const std::int64_t entries = header[1];
  if (root && (q->Row.size() != q->Value.size() || q->Column.size() != q->Value.size()))
    throw std::logic_error("MumpsSolver: rows, columns and values of different lengths");

  // Equal slices of the entries, rank r from r·entries/ranks.
  auto sliceStart = [&](int r) { return entries * r / ranks_; };
  std::vector<int> rows, columns;
  std::vector<double> values;
  if (root) {
    for (int r = 1; r < ranks_; ++r) {
      SendSlice(q->Row, sliceStart(r), sliceStart(r + 1), MPI_INT, r);
      SendSlice(q->Column, sliceStart(r), sliceStart(r + 1), MPI_INT, r);
      SendSlice(q->Value, sliceStart(r), sliceStart(r + 1), MPI_DOUBLE, r);
    }
    rows.assign(q->Row.begin(), q->Row.begin() + sliceStart(1));
    columns.assign(q->Column.begin(), q->Column.begin() + sliceStart(1));
    values.assign(q->Value.begin(), q->Value.begin() + sliceStart(1));
  } else {
    const std::int64_t size = sliceStart(rank_ + 1) - sliceStart(rank_);
    ReceiveSlice(rows, size, MPI_INT);
    ReceiveSlice(columns, size, MPI_INT);
    ReceiveSlice(values, size, MPI_DOUBLE);
  }

  // An earlier step's analysis serves while every rank's share keeps its pattern.
  const bool analysed = state_ != nullptr && header[0] == state_->id.n;
  if (!AnyRank(!(analysed && SameShare(rows, columns)))) {
    values_.swap(values);
    state_->id.a_loc = values_.data();
    return analysis_;
  }

  ReleaseTogether();
  rows_.swap(rows);
  columns_.swap(columns);
  values_.swap(values);
  Start();
  DMUMPS_STRUC_C& id = state_->id;
  id.n = static_cast<MUMPS_INT>(n);
  id.nnz_loc = static_cast<MUMPS_INT8>(values_.size());
  id.irn_loc = rows_.data();
  id.jcn_loc = columns_.data();
  id.a_loc = values_.data();
  Run(kAnalyse);

  // INFO(15): megabytes this rank needs for the factorisation and solves.
  const double need = 1e6 * LocalInfo(id, 15);
  const std::vector<HostDemand> hosts = GatherHostDemands(need, 0.0);
  analysis_ = SparseAnalysis{};
  // RINFOG(1): the factorisation's flops; the inverse diagonal does about
  // twice as many.
  analysis_.Predicted.Flops = 3.0 * GlobalRealInfo(id, 1);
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

  if (root)
    std::cerr << programName_ << ": sparse-P over " << ranks_ << " ranks (MUMPS, "
              << OrderingName(GlobalInfo(id, 7)) << " ordering): analysis " << analysisSeconds_
              << " s, factorisation " << factorised - started << " s, solve " << solved - factorised
              << " s, inverse diagonal " << inverted - solved << " s; factor "
              << Count(GlobalInfo(id, 29)) << " entries, " << GlobalRealInfo(id, 3)
              << " flops; at most " << FormatBytes(1e6 * GlobalInfo(id, 21)) << " on one rank, "
              << FormatBytes(1e6 * GlobalInfo(id, 22)) << " on all\n";
  analysisSeconds_ = 0.0;
  return true;
}

}  // namespace stratovel
