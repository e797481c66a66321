#include "engine/sparse_cholesky.h"

#include <dmumps_c.h>

#include <new>
#include <stdexcept>
#include <string>

#include "engine/nested_dissection.h"

namespace stratovel {

namespace {

constexpr int kInitialise = -1;
constexpr int kRelease = -2;
constexpr int kAnalyse = 1;
constexpr int kFactorise = 2;
constexpr int kSolve = 3;
constexpr int kUseCommWorld = -987654;
constexpr int kInverseBlock = 512;

// MUMPS's 1-based control and information arrays.
int& Control(DMUMPS_STRUC_C& id, int k) {
  return id.icntl[k - 1];
}
int Info(const DMUMPS_STRUC_C& id, int k) {
  return id.infog[k - 1];
}
double RealInfo(const DMUMPS_STRUC_C& id, int k) {
  return id.rinfog[k - 1];
}

}  // namespace

struct SparseCholesky::State {
  DMUMPS_STRUC_C id{};
  std::vector<int> order;  // the caller's pivot order, read by the analysis
};

SparseCholesky::SparseCholesky(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                               const std::vector<double>& values, SparseOrdering ordering)
    : state_(new State) {
  DMUMPS_STRUC_C& id = state_->id;
  id.comm_fortran = kUseCommWorld;
  id.par = 1;
  id.sym = 1;  // symmetric positive definite: L·Lᵀ without pivoting
  id.job = kInitialise;
  dmumps_c(&id);
  // No output from the library.
  Control(id, 1) = -1;
  Control(id, 2) = -1;
  Control(id, 3) = -1;
  Control(id, 4) = 0;
  // The library's automatic choice, or METIS's ordering as the caller's
  // (this build of MUMPS has no METIS of its own).
  Control(id, 7) = 7;
  id.n = n;
  id.nnz = static_cast<MUMPS_INT8>(values.size());
  id.irn = const_cast<int*>(rows.data());
  id.jcn = const_cast<int*>(columns.data());
  id.a = const_cast<double*>(values.data());
  try {
    if (ordering == SparseOrdering::NestedDissection) {
      state_->order = NestedDissectionOrder(n, rows, columns);
      if (!state_->order.empty()) {
        Control(id, 7) = 1;
        id.perm_in = state_->order.data();
      }
    }
    Run(kAnalyse);
  } catch (...) {
    id.job = kRelease;
    dmumps_c(&id);
    delete state_;
    throw;
  }
  factorFlops_ = RealInfo(id, 1);
  orderingUsed_ = Info(id, 7);
  predicted_.Flops = 3.0 * factorFlops_;
  // INFOG(17): megabytes for the factorisation and solves, all processes.
  predicted_.Bytes = 1e6 * Info(id, 17) + 8.0 * kInverseBlock * n;
  // INFOG(20): entries of the factors, negative when counted in millions.
  factorEntries_ = Info(id, 20) >= 0 ? Info(id, 20) : -1e6 * Info(id, 20);
}

SparseCholesky::~SparseCholesky() {
  state_->id.job = kRelease;
  dmumps_c(&state_->id);
  delete state_;
}

void SparseCholesky::Run(int job) {
  DMUMPS_STRUC_C& id = state_->id;
  // Work space too small for the actual pivots: retry with more room.
  for (int attempt = 0;; ++attempt) {
    id.job = job;
    dmumps_c(&id);
    const int status = Info(id, 1);
    if (status >= 0) return;
    const bool workspace = status == -8 || status == -9 || status == -14 || status == -15 ||
                           status == -17 || status == -20;
    if (workspace && attempt < 3) {
      Control(id, 14) += 100;  // percent of extra working space
      continue;
    }
    if (status == -10 && job == kFactorise) throw std::domain_error("not positive definite");
    if (status == -13) throw std::bad_alloc();
    throw std::logic_error("MUMPS job " + std::to_string(job) + " failed: INFOG(1) = " +
                           std::to_string(status) + ", INFOG(2) = " + std::to_string(Info(id, 2)));
  }
}

bool SparseCholesky::Factorise() {
  try {
    Run(kFactorise);
  } catch (const std::domain_error&) {
    return false;
  }
  return true;
}

double SparseCholesky::FactorEntries() const {
  // INFOG(29), negative when counted in millions.
  const int entries = Info(state_->id, 29);
  return entries >= 0 ? entries : -1e6 * entries;
}

void SparseCholesky::Solve(std::vector<double>& rhs) {
  DMUMPS_STRUC_C& id = state_->id;
  Control(id, 20) = 0;  // dense right-hand side
  Control(id, 30) = 0;
  id.rhs = rhs.data();
  id.nrhs = 1;
  id.lrhs = id.n;
  Run(kSolve);
}

std::vector<double> SparseCholesky::InverseDiagonal() {
  DMUMPS_STRUC_C& id = state_->id;
  const int n = id.n;
  // Requested entries as a sparse n × n pattern by columns: (j, j) only.
  std::vector<int> start(n + 1), row(n);
  for (int j = 0; j < n; ++j) {
    start[j] = j + 1;
    row[j] = j + 1;
  }
  start[n] = n + 1;
  std::vector<double> diagonal(n, 0.0);
  Control(id, 30) = 1;
  // Requested entries handled 512 columns at a time: 2–3 times faster than
  // the library's default blocking, for 8·512·n bytes of work space.
  Control(id, 27) = kInverseBlock;
  id.nrhs = n;
  id.lrhs = n;
  id.nz_rhs = n;
  id.irhs_ptr = start.data();
  id.irhs_sparse = row.data();
  id.rhs_sparse = diagonal.data();
  Run(kSolve);
  Control(id, 30) = 0;
  return diagonal;
}

}  // namespace stratovel
