/*
 * Adds up the memory that the ranks of a shared-memory host need and can have, then looks for a
 * host that falls short. Ranks on one host agree on their lowest rank, which becomes the host's
 * key when rank 0 sums the gathered figures. The gathering is collective, so a rank that skips it
 * leaves the others waiting.
 */
#include "batch_mpi/host_memory.h"

#include <mpi.h>

#include <algorithm>
#include <cstddef>

#include "common/machine_resources.h"

namespace stratovel {

namespace {

// Per rank: its need, its host's free memory, what it holds, its host's first rank.
constexpr int kFigures = 4;

}  // namespace

std::vector<HostDemand> GatherHostDemands(double need, double held) {
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  MPI_Comm host = MPI_COMM_NULL;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rank, MPI_INFO_NULL, &host);
  int firstOnHost = rank;
  MPI_Allreduce(&rank, &firstOnHost, 1, MPI_INT, MPI_MIN, host);
  MPI_Comm_free(&host);
  const double mine[kFigures] = {need, static_cast<double>(AvailableMemoryBytes()), held,
                                 static_cast<double>(firstOnHost)};
  std::vector<double> table(rank == 0 ? kFigures * static_cast<std::size_t>(ranks) : 0);
  MPI_Gather(mine, kFigures, MPI_DOUBLE, rank == 0 ? table.data() : nullptr, kFigures, MPI_DOUBLE,
             0, MPI_COMM_WORLD);
  std::vector<HostDemand> hosts;
  if (rank != 0) return hosts;
  std::vector<HostDemand> byFirst(static_cast<std::size_t>(ranks));
  std::vector<double> freeBytes(static_cast<std::size_t>(ranks), 0.0);
  for (int r = 0; r < ranks; ++r) {
    const double* figures = table.data() + kFigures * static_cast<std::size_t>(r);
    // Slots are indexed by first rank: with ranks 0-1 and 2-3 on two hosts, slots 0 and 2 fill,
    // while 1 and 3 keep Ranks at 0 and are skipped below.
    HostDemand& h = byFirst[static_cast<std::size_t>(figures[3])];
    h.FirstRank = static_cast<int>(figures[3]);
    ++h.Ranks;
    h.NeedBytes += figures[0];
    h.AvailableBytes += figures[2];
    // The ranks share this memory, so the largest reading counts once, while held bytes add up:
    // readings of 4 and 5 GB with 1 GB held by each rank give 7 GB.
    freeBytes[static_cast<std::size_t>(figures[3])] =
        std::max(freeBytes[static_cast<std::size_t>(figures[3])], figures[1]);
  }
  for (std::size_t first = 0; first < byFirst.size(); ++first)
    if (byFirst[first].Ranks > 0) {
      byFirst[first].AvailableBytes += freeBytes[first];
      hosts.push_back(byFirst[first]);
    }
  return hosts;
}

// An exact fit passes. The result points into hosts and must not outlive it.
const HostDemand* FirstShortHost(const std::vector<HostDemand>& hosts) {
  for (const HostDemand& h : hosts)
    if (h.NeedBytes > h.AvailableBytes) return &h;
  return nullptr;
}

}  // namespace stratovel
