/*
 * Works out the grid shape and each coordinate's share of the indices.
 */
#include "batch_mpi/block_cyclic.h"

#include <algorithm>

namespace stratovel {

GridShape NearSquareGrid(int ranks) {
  GridShape shape{1, std::max(ranks, 1)};
  for (int rows = 1; rows * rows <= ranks; ++rows)
    if (ranks % rows == 0) shape = {rows, ranks / rows};
  return shape;
}

// Size 300, Block 128, two processes: coordinate 0 gets 128 + 44 = 172, coordinate 1 gets 128.
int BlockCyclicAxis::Count() const {
  const int blocks = Size / Block;
  int count = (blocks / Processes) * Block;
  const int extraBlocks = blocks % Processes;
  if (Coordinate < extraBlocks)
    count += Block;
  else if (Coordinate == extraBlocks)
    count += Size % Block;
  return count;
}

}  // namespace stratovel
