/*
 * Solves the normal equations over all MPI ranks, densely through ScaLAPACK or sparsely through
 * the member sparse_. Rank 0 calls the public methods, each of which broadcasts a command and then
 * enters a routine that the other ranks enter from Serve, so both sides make the same collective
 * calls in the same order. The dense matrix is never assembled in one place: rank 0 streams the
 * equations in chunks and each rank adds what falls in its block-cyclic part. That part is kept
 * between solves and reused. Errors inside a collective routine abort the whole job, while a lack
 * of memory is agreed on by all ranks first and then thrown on rank 0 alone.
 */
#include "batch_mpi/cluster_solver.h"

#include <mpi.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "batch/batch_run.h"
#include "batch_mpi/scalapack.h"
#include "common/machine_resources.h"
#include "common/user_message.h"
#include "engine/run/run_checks.h"
#include "engine/solver/route_choice.h"
#include "engine/solver/solver_route.h"

namespace stratovel {

namespace {

// The values travel as plain ints and Serve maps each to its routine, so a new command needs a
// branch there too; a value without one aborts the job.
enum Command : int {
  kStop = 0,
  kSolve = 1,
  kProbe = 2,
  kSparseAnalyse = 3,
  kSparseSolve = 4,
  kSparseRelease = 5
};

// Rank 0 only. It pairs with the broadcast in Serve, so the caller must go straight on to the
// matching routine: any other collective call in between would be paired with the wrong one.
void SendCommand(Command command) {
  int value = command;
  MPI_Bcast(&value, 1, MPI_INT, 0, MPI_COMM_WORLD);
}

// Resizes on every rank to the root's size, then broadcasts the root's contents.
template <typename T>
void Broadcast(std::vector<T>& values, MPI_Datatype type, std::int64_t size) {
  // Every rank must pass the same size, which is why a header or chunk count is broadcast before
  // the vectors it describes.
  values.resize(static_cast<std::size_t>(size));
  if (size > 0) MPI_Bcast(values.data(), static_cast<int>(size), type, 0, MPI_COMM_WORLD);
}

std::string Order(std::int64_t unknowns) {
  return std::to_string(unknowns) + " x " + std::to_string(unknowns);
}

// Only negative values are faults in the call; positive ones are numerical results and are left to
// the caller. For a bad array entry ScaLAPACK packs two numbers: -606 from pdpotrf reads as
// argument 606, meaning entry 6 of argument 6, the descriptor.
void CheckInfo(int info, const char* routine) {
  if (info < 0)
    throw std::logic_error(std::string(routine) + ": argument " + std::to_string(-info) +
                           " has an illegal value");
}

// True on every rank when `failed` is true on any.
bool AnyRank(bool failed) {
  // Collective, so every rank must reach it whether or not it failed. With local values 0, 1, 0
  // the maximum is 1 and all three ranks get true.
  int local = failed ? 1 : 0, any = 0;
  MPI_Allreduce(&local, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  return any != 0;
}

// What rank 0 holds for the run besides the dense matrix, which the estimate
// counts for a run in one process.
double RunBytesBesidesDense(const RunSize& size) {
  // The dense matrix is taken out because the probe counts each rank's part of it separately;
  // leaving it in would charge rank 0's host twice.
  return size.MemoryBytes - size.SolverBytes;
}

// Bytes a rank holds besides its part during a solve: one chunk of G, the
// prior, the right-hand side, the owners of every index and the two
// vectors that are summed on rank 0.
double ExtraBytes(int unknowns) {
  // An entry of G costs 12 bytes, a 4-byte column and an 8-byte value. Each unknown costs 40:
  // prior, right-hand side, the two 4-byte index maps and two vectors of doubles. For 100000
  // unknowns that second term is 4 MB.
  return 12.0 * static_cast<double>(ClusterSolver::kChunkEntries) + 5.0 * 8.0 * unknowns;
}

}  // namespace

// Points at the arguments of the caller's Solve, which stay alive because the call returns only
// after the solve. It exists on rank 0 only; the other ranks pass null and get everything by
// broadcast.
struct ClusterSolver::Input {
  const SparseSystem* System = nullptr;
  double DataWeight = 0.0;
  const std::vector<double>* PriorWeight = nullptr;
  const std::vector<double>* Rhs = nullptr;
};

ClusterSolver::ClusterSolver(const char* programName)
    : programName_(programName), sparse_(programName) {
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks_);
  // The grid uses exactly all ranks, so none is left outside it and gridinfo gives each a valid
  // row and column. The "Row" order puts rank 4 of a 2 x 3 grid at row 1, column 1, which
  // CheckDenseFits relies on when it derives positions from rank numbers.
  shape_ = NearSquareGrid(ranks_);
  Cblacs_get(-1, 0, &context_);
  Cblacs_gridinit(&context_, "Row", shape_.Rows, shape_.Columns);
  int rows = 0, columns = 0;
  Cblacs_gridinfo(context_, &rows, &columns, &gridRow_, &gridColumn_);
}

ClusterSolver::~ClusterSolver() {
  // Has to happen before MPI_Finalize, since releasing the grid still uses MPI.
  Cblacs_gridexit(context_);
}

// Takes the grid position as arguments, so that rank 0 can work out any rank's share without
// asking it.
double ClusterSolver::PartBytes(int unknowns, int row, int column) const {
  const BlockCyclicAxis rows{unknowns, kBlock, shape_.Rows, row};
  const BlockCyclicAxis columns{unknowns, kBlock, shape_.Columns, column};
  return 8.0 * rows.Count() * static_cast<double>(columns.Count());
}

// Ends all ranks, not just this one: the others may be waiting in a collective call that this rank
// will no longer join, and an exception here would leave them there.
void ClusterSolver::Abort(const char* what) const {
  std::cerr << programName_ << ": rank " << rank_ << ": " << what << std::endl;
  MPI_Abort(MPI_COMM_WORLD, 1);
  std::terminate();  // MPI_Abort does not return
}

bool ClusterSolver::Solve(const SparseSystem& system, double dataWeight,
                          const std::vector<double>& priorWeight, const std::vector<double>& rhs,
                          std::vector<double>& update, std::vector<double>& variance) {
  // Checked before the command goes out. Thrown here, the error leaves the workers waiting for
  // their next command and the caller can handle it normally.
  if (priorWeight.size() != static_cast<std::size_t>(system.UnknownCount) ||
      rhs.size() != priorWeight.size())
    throw std::logic_error("ClusterSolver: prior weights or right-hand side of the wrong size");
  const Input input{&system, dataWeight, &priorWeight, &rhs};
  SendCommand(kSolve);
  return SolveTogether(&input, &update, &variance);
}

// After the command the workers are inside the same routine, so an exception ends the job through
// Abort and never reaches the caller.
SparseAnalysis ClusterSolver::Analyse(int n, const SparseTriangle& q) {
  SendCommand(kSparseAnalyse);
  try {
    return sparse_.AnalyseTogether(n, &q);
  } catch (...) {
    Abort(UserMessage(std::current_exception()).c_str());
  }
}

bool ClusterSolver::Solve(const std::vector<double>& rhs, std::vector<double>& update,
                          std::vector<double>& variance) {
  SendCommand(kSparseSolve);
  try {
    return sparse_.SolveTogether(&rhs, &update, &variance);
  } catch (...) {
    Abort(UserMessage(std::current_exception()).c_str());
  }
}

void ClusterSolver::Release() {
  SendCommand(kSparseRelease);
  sparse_.ReleaseTogether();
}

// The last command to send: the workers leave Serve on it, and a later command would find nobody
// listening.
void ClusterSolver::StopWorkers() {
  SendCommand(kStop);
}

// The loop of every rank but 0. It blocks until a command arrives and joins the routine with null
// arguments, as inputs and results exist on rank 0 only. Return values are ignored, because rank 0
// acts on them.
void ClusterSolver::Serve() {
  try {
    for (;;) {
      int command = kStop;
      MPI_Bcast(&command, 1, MPI_INT, 0, MPI_COMM_WORLD);
      if (command == kStop) return;
      if (command == kSolve)
        SolveTogether(nullptr, nullptr, nullptr);
      else if (command == kProbe)
        ProbeTogether(0, nullptr);
      else if (command == kSparseAnalyse)
        sparse_.AnalyseTogether(0, nullptr);
      else if (command == kSparseSolve)
        sparse_.SolveTogether(nullptr, nullptr, nullptr);
      else if (command == kSparseRelease)
        sparse_.ReleaseTogether();
      else
        throw std::logic_error("ClusterSolver: unknown command " + std::to_string(command));
    }
  } catch (...) {
    Abort(UserMessage(std::current_exception()).c_str());
  }
}

// Allocates this rank's part; false on every rank when any rank cannot,
// each such rank having said why.
bool ClusterSolver::HoldPart(int unknowns) {
  const BlockCyclicAxis rows{unknowns, kBlock, shape_.Rows, gridRow_};
  const BlockCyclicAxis columns{unknowns, kBlock, shape_.Columns, gridColumn_};
  const std::int64_t entries = std::int64_t{rows.Count()} * columns.Count();
  // Failures are collected as text instead of returning at once, since every rank has to reach
  // AnyRank at the end; an early return would leave the others waiting there.
  std::string problem;
  if (entries > std::numeric_limits<int>::max()) {
    problem = "its part of the " + Order(unknowns) +
              " normal matrix has more than 2^31 - 1 entries, more than ScaLAPACK can index; "
              "run with more ranks";
  } else if (static_cast<std::size_t>(std::max<std::int64_t>(entries, 1)) > part_.size()) {
    const double need = 8.0 * static_cast<double>(entries);
    // The part held now counts as available because it is freed before the new one is allocated. A
    // part that is already large enough skips this branch and is reused.
    const double available =
        static_cast<double>(AvailableMemoryBytes()) + 8.0 * static_cast<double>(part_.size());
    if (need > available) {
      problem = "its part of the " + Order(unknowns) + " normal matrix needs " + FormatBytes(need) +
                ", " + FormatBytes(available) + " are available; run with more ranks";
    } else {
      try {
        // Frees the old part first, so that old and new never take memory together; resize alone
        // would hold both while copying values nobody needs.
        std::vector<double>().swap(part_);
        // At least one entry, so that ScaLAPACK gets an address even for
        // an empty part.
        part_.resize(static_cast<std::size_t>(std::max<std::int64_t>(entries, 1)));
      } catch (const std::bad_alloc&) {
        problem = "out of memory for its part of the " + Order(unknowns) + " normal matrix (" +
                  FormatBytes(need) + ")";
      }
    }
  }
  if (!problem.empty()) std::cerr << programName_ << ": rank " << rank_ << ": " << problem << '\n';
  return !AnyRank(!problem.empty());
}

// Runs on all ranks at once. False means the factorisation or the inversion failed numerically, on
// all ranks alike, or, on a worker, that some part could not be held; rank 0 throws for that last
// case.
bool ClusterSolver::SolveTogether(const Input* input, std::vector<double>* update,
                                  std::vector<double>* variance) {
  const bool root = rank_ == 0;
  std::int64_t unknowns = 0;
  try {
    std::int64_t header[2] = {0, 0};
    double dataWeight = 0.0;
    if (root) {
      header[0] = input->System->UnknownCount;
      header[1] = input->System->EquationCount;
      dataWeight = input->DataWeight;
    }
    // The sizes go first, as the workers need them to size the vectors that follow.
    MPI_Bcast(header, 2, MPI_INT64_T, 0, MPI_COMM_WORLD);
    MPI_Bcast(&dataWeight, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    unknowns = header[0];
    const int n = static_cast<int>(unknowns);
    std::vector<double> prior, rhs;
    if (root) prior = *input->PriorWeight, rhs = *input->Rhs;
    Broadcast(prior, MPI_DOUBLE, unknowns);
    Broadcast(rhs, MPI_DOUBLE, unknowns);

    if (HoldPart(n)) {
      const BlockCyclicAxis rows{n, kBlock, shape_.Rows, gridRow_};
      const BlockCyclicAxis columns{n, kBlock, shape_.Columns, gridColumn_};
      const int localRows = rows.Count(), localColumns = columns.Count();
      const std::size_t ld = static_cast<std::size_t>(std::max(localRows, 1));
      double* part = part_.data();
      // A rank without rows or columns holds no entries (ld is still 1).
      std::fill_n(part_.begin(), std::int64_t{localRows} * localColumns, 0.0);

      // Where each global index lies here: its local row and column, −1
      // where another rank holds it.
      std::vector<int> rowAt(n, -1), columnAt(n, -1);
      // With blocks of 2 on two process rows, coordinate 1 has local rows 0, 1, 2 at global 2, 3,
      // 6, so rowAt[6] becomes 2 and rowAt[4] stays -1.
      for (int local = 0; local < localRows; ++local) rowAt[rows.Global(local)] = local;
      for (int local = 0; local < localColumns; ++local) columnAt[columns.Global(local)] = local;
      // A diagonal entry lies on the one rank that holds both its row and its column, so each
      // prior weight is added exactly once. The part is stored by columns, ld entries apart.
      for (int g = 0; g < n; ++g)
        if (rowAt[g] >= 0 && columnAt[g] >= 0)
          part[static_cast<std::size_t>(columnAt[g]) * ld + rowAt[g]] += prior[g];

      // The equations in chunks: each adds weight·g_j·g_m to every entry
      // (j, m), j ≥ m, of its pairs that lies here.
      struct Entry {
        int Global;
        int Local;
        double Value;
      };
      // The current equation's entries that have a local row (here) and those that have a local
      // column (there). Only the second list carries the data weight, so each product contains it
      // once.
      std::vector<Entry> here, there;
      std::vector<std::int64_t> start;
      std::vector<std::int32_t> column;
      std::vector<double> value;
      for (std::int64_t next = 0;;) {
        std::int64_t chunk[2] = {0, 0};  // equations, entries
        if (root) {
          const SparseSystem& s = *input->System;
          std::int64_t last = next;
          // Takes whole equations up to the limit, but at least one, so that an equation longer
          // than a chunk still moves the loop on. With a limit of 100 and rows of 40, 50 and 30
          // entries, the first chunk takes two, as the third would make 120.
          while (last < s.EquationCount &&
                 (last == next || s.RowStart[last + 1] - s.RowStart[next] <= kChunkEntries))
            ++last;
          chunk[0] = last - next;
          chunk[1] = s.RowStart[last] - s.RowStart[next];
          start.assign(s.RowStart.begin() + next, s.RowStart.begin() + last + 1);
          // Makes the offsets relative to the chunk: row starts 90 and 120 become 0 and 30,
          // matching the copied columns and values.
          for (std::int64_t& offset : start) offset -= s.RowStart[next];
          column.assign(s.Column.begin() + s.RowStart[next], s.Column.begin() + s.RowStart[last]);
          value.assign(s.Value.begin() + s.RowStart[next], s.Value.begin() + s.RowStart[last]);
          next = last;
        }
        MPI_Bcast(chunk, 2, MPI_INT64_T, 0, MPI_COMM_WORLD);
        // An empty chunk is the end mark. Rank 0 sends it once next has reached the equation
        // count, and all ranks leave the loop on the same broadcast.
        if (chunk[0] == 0) break;
        Broadcast(start, MPI_INT64_T, chunk[0] + 1);
        Broadcast(column, MPI_INT32_T, chunk[1]);
        Broadcast(value, MPI_DOUBLE, chunk[1]);
        for (std::int64_t i = 0; i < chunk[0]; ++i) {
          here.clear();
          there.clear();
          for (std::int64_t e = start[i]; e < start[i + 1]; ++e) {
            const int g = column[e];
            if (g < 0 || g >= n) throw std::logic_error("ClusterSolver: unknown out of range");
            if (rowAt[g] >= 0) here.push_back({g, rowAt[g], value[e]});
            if (columnAt[g] >= 0) there.push_back({g, columnAt[g], dataWeight * value[e]});
          }
          // Entries ascend by unknown, so the rows j ≥ m form a tail of `here`.
          std::size_t first = 0;
          // The columns m ascend as well, so first only ever moves forward. With rows 2, 3, 6 here
          // and columns 3, 6 there, m = 3 updates rows 3 and 6, and m = 6 updates row 6 alone.
          for (const Entry& m : there) {
            while (first < here.size() && here[first].Global < m.Global) ++first;
            double* target = part + static_cast<std::size_t>(m.Local) * ld;
            for (std::size_t r = first; r < here.size(); ++r)
              target[here[r].Local] += here[r].Value * m.Value;
          }
        }
      }

      int descriptor[9], rhsDescriptor[9], info = 0;
      const int one = 1, zero = 0, block = kBlock, lda = static_cast<int>(ld);
      descinit_(descriptor, &n, &n, &block, &block, &zero, &zero, &context_, &lda, &info);
      CheckInfo(info, "descinit");
      // Overwrites the lower triangle with the Cholesky factor L; the upper one is neither filled
      // nor read. The trailing 1 is the length of the string argument that Fortran expects.
      pdpotrf_("L", &n, part, &one, &one, descriptor, &info, 1);
      CheckInfo(info, "pdpotrf");
      // A positive info means the matrix is not positive definite. The ranks agree on it before
      // leaving, so that none goes on into the solve alone.
      if (AnyRank(info != 0)) return false;

      // The right-hand side as an n × 1 matrix in the first grid column.
      std::vector<double> b(ld, 0.0);
      if (gridColumn_ == 0)
        for (int local = 0; local < localRows; ++local) b[local] = rhs[rows.Global(local)];
      descinit_(rhsDescriptor, &n, &one, &block, &one, &zero, &zero, &context_, &lda, &info);
      CheckInfo(info, "descinit");
      // Needs L, so it must come before pdtrtri, which replaces L by its inverse in the same
      // storage. The solution overwrites b.
      pdpotrs_("L", &n, &one, part, &one, &one, descriptor, b.data(), &one, &one, rhsDescriptor,
               &info, 1);
      CheckInfo(info, "pdpotrs");
      // Each rank fills in only the entries it holds and leaves zeros elsewhere, so the sum over
      // the ranks puts the complete vector together on rank 0.
      std::vector<double> sum(n, 0.0);
      if (gridColumn_ == 0)
        for (int local = 0; local < localRows; ++local) sum[rows.Global(local)] = b[local];
      if (root) update->assign(n, 0.0);
      MPI_Reduce(sum.data(), root ? update->data() : nullptr, n, MPI_DOUBLE, MPI_SUM, 0,
                 MPI_COMM_WORLD);

      // diag(Q⁻¹)_m = Σ_j (L⁻¹)_jm², j ≥ m.
      pdtrtri_("L", "N", &n, part, &one, &one, descriptor, &info, 1, 1);
      CheckInfo(info, "pdtrtri");
      if (AnyRank(info != 0)) return false;
      std::fill(sum.begin(), sum.end(), 0.0);
      // Local rows keep the global order, so this list ascends and the binary search below can
      // find the first row at or below the diagonal. With rows 2, 3, 6 and m = 3 it starts at
      // local row 1.
      std::vector<int> globalRow(localRows);
      for (int local = 0; local < localRows; ++local) globalRow[local] = rows.Global(local);
      for (int localColumn = 0; localColumn < localColumns; ++localColumn) {
        const int m = columns.Global(localColumn);
        const double* entries = part + static_cast<std::size_t>(localColumn) * ld;
        double squares = 0.0;
        for (auto r = std::lower_bound(globalRow.begin(), globalRow.end(), m) - globalRow.begin();
             r < localRows; ++r)
          squares += entries[r] * entries[r];
        // Only this rank's share of the column: the other ranks of the same grid column hold its
        // remaining rows, and the reduction adds their squares.
        sum[m] = squares;
      }
      if (root) variance->assign(n, 0.0);
      MPI_Reduce(sum.data(), root ? variance->data() : nullptr, n, MPI_DOUBLE, MPI_SUM, 0,
                 MPI_COMM_WORLD);
      return true;
    }
  } catch (...) {
    Abort(UserMessage(std::current_exception()).c_str());
  }
  // A rank could not hold its part (each such rank said why).
  if (!root) return false;
  // Thrown outside the try block, so it does not abort the job. All ranks have left the routine by
  // now and the workers are back in Serve, ready for another command.
  throw RunSizeError("The " + Order(unknowns) + " normal matrix does not fit into the memory of " +
                     std::to_string(ranks_) + " ranks");
}

// What the ranks of each host need for their parts of a P × P matrix,
// gathered on rank 0: each its part and the vectors of a solve, less the
// part it holds already (free to reuse).
void ClusterSolver::ProbeTogether(int unknowns, std::vector<HostDemand>* hosts) {
  // Replaces the 0 that the workers pass by rank 0's number of unknowns, so each rank computes its
  // own demand from the same size.
  MPI_Bcast(&unknowns, 1, MPI_INT, 0, MPI_COMM_WORLD);
  std::vector<HostDemand> gathered =
      GatherHostDemands(PartBytes(unknowns, gridRow_, gridColumn_) + ExtraBytes(unknowns),
                        8.0 * static_cast<double>(part_.size()));
  if (rank_ == 0) *hosts = std::move(gathered);
}

// Returns a description of the layout or throws RunSizeError. The index limits are tested first on
// rank 0 alone; only then are the workers asked for their hosts' memory. rootBytes is what rank 0
// needs besides its matrix part and solve vectors.
std::string ClusterSolver::CheckDenseFits(long long unknowns, double rootBytes) {
  const std::string order = Order(unknowns);
  if (unknowns > std::numeric_limits<int>::max())
    throw RunSizeError("The " + order + " normal matrix has more rows than ScaLAPACK can index");
  const int n = static_cast<int>(unknowns);
  double largest = 0.0;
  for (int r = 0; r < ranks_; ++r) {
    const double bytes = PartBytes(n, r / shape_.Columns, r % shape_.Columns);
    // The same limit that HoldPart applies, found here for all ranks before anything is allocated.
    if (bytes / 8.0 > std::numeric_limits<int>::max())
      throw RunSizeError("The part of the " + order + " normal matrix on rank " +
                         std::to_string(r) + " of " + std::to_string(ranks_) +
                         " has more than 2^31 - 1 entries, more than ScaLAPACK can index: run "
                         "with more ranks");
    largest = std::max(largest, bytes);
  }
  std::vector<HostDemand> hosts;
  SendCommand(kProbe);
  ProbeTogether(n, &hosts);
  hosts.front().NeedBytes += rootBytes;  // rank 0 is the first host's first rank
  // Tested only after the probe has finished on all ranks, so throwing here leaves no worker
  // inside a collective call.
  if (const HostDemand* h = FirstShortHost(hosts))
    throw RunSizeError("The run needs about " + FormatBytes(h->NeedBytes) +
                       " of memory on the host of rank " + std::to_string(h->FirstRank) + " (" +
                       std::to_string(h->Ranks) + " of " + std::to_string(ranks_) + " ranks), " +
                       FormatBytes(h->AvailableBytes) + " are available (the " + order +
                       " normal matrix spread over the ranks): run with more hosts or a "
                       "larger GridSpacing");
  return "the " + order + " normal matrix is spread over " + std::to_string(ranks_) + " ranks (" +
         std::to_string(shape_.Rows) + " x " + std::to_string(shape_.Columns) +
         " grid, blocks of " + std::to_string(kBlock) + "), at most " + FormatBytes(largest) +
         " on one rank";
}

// The same check as a yes or no answer, with no further bytes counted for rank 0. It sends a probe
// to the workers, so they must be in Serve.
bool ClusterSolver::Holds(int unknowns) {
  try {
    CheckDenseFits(unknowns, 0.0);
    return true;
  } catch (const RunSizeError& error) {
    // Remembers the last size refused, so that repeated questions about the same matrix print the
    // reason once.
    if (unknowns != unheldReported_)
      std::cerr << programName_ << ": cholesky-P cannot run: " << error.what() << '\n';
    unheldReported_ = unknowns;
    return false;
  }
}

// Chooses the check by the estimated route. A route that runs in one process is checked against
// this process, cholesky-P against the hosts of all ranks, and a matrix that may be sparse gets a
// provisional check and a message.
void ClusterSolver::CheckFits(const Survey& survey, const Settings& settings, int knownRowCount) {
  const RunSize size = EstimateRunSize(survey, settings, knownRowCount);
  const bool sparse = size.AwaitingAnalysis == SolverRouteKind::SparseP;
  const std::string ranks = std::to_string(ranks_) + " ranks";
  if (!sparse) {
    if (size.SolverRoute != SolverRouteKind::CholeskyP) {
      CheckFitsInThisProcess(survey, settings, knownRowCount);
      return;
    }
    const bool forced = ForcedRoute(settings.SolverRoute) == SolverRouteKind::CholeskyP;
    std::cerr << programName_ << ": cholesky-P (" << (forced ? "forced" : "fewest predicted flops")
              << "): " << CheckDenseFits(size.Unknowns, RunBytesBesidesDense(size)) << '\n';
    return;
  }
  // The sparse route's share per rank is known only from MUMPS's analysis of
  // the assembled matrix, which refuses the route where a host cannot hold
  // it. Until then the run is checked as the route it would try first.
  std::string dense;
  if (size.SolverRoute == SolverRouteKind::CholeskyP) {
    try {
      // A dense matrix that does not fit is only noted in the message here, not thrown, because
      // the sparse route may still carry the run.
      dense = "cholesky-P: " + CheckDenseFits(size.Unknowns, RunBytesBesidesDense(size));
    } catch (const RunSizeError& error) {
      dense = std::string("cholesky-P cannot run: ") + error.what();
    }
  } else {
    CheckFitsInThisProcess(survey, settings, knownRowCount);
  }
  std::cerr << programName_ << ": the " << Order(size.Unknowns) << " normal matrix may be sparse: ";
  if (size.SolverRoute == SolverRouteKind::SparseP)
    std::cerr << "sparse-P (forced) over " << ranks
              << " through MUMPS, each rank's share known after the analysis of the first "
                 "iteration's matrix\n";
  else
    std::cerr << "sparse-P over " << ranks
              << " through MUMPS is analysed in the first iteration and runs where it predicts "
                 "less time than "
              << RouteName(size.SolverRoute) << (dense.empty() ? "" : " (" + dense + ")") << '\n';
}

}  // namespace stratovel
