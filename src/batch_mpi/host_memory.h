#pragma once
// Whether the ranks of an MPI job fit into their hosts' memory: the ranks
// that share a host's memory (MPI_COMM_TYPE_SHARED) are added up and
// compared with what it has free.

#include <vector>

namespace stratovel {

struct HostDemand {
  int FirstRank = 0;            // the lowest rank on the host
  int Ranks = 0;                // how many ranks run there
  double NeedBytes = 0.0;       // what they will hold together
  double AvailableBytes = 0.0;  // free now, plus what they hold now and give up for it
};

// Collective over MPI_COMM_WORLD. need: bytes this rank will hold; held:
// bytes it holds now that the need replaces. On rank 0 one entry per host,
// by first rank ascending; empty on the other ranks.
std::vector<HostDemand> GatherHostDemands(double need, double held);

// The first host that cannot hold its ranks' need; null for none.
const HostDemand* FirstShortHost(const std::vector<HostDemand>& hosts);

}  // namespace stratovel
