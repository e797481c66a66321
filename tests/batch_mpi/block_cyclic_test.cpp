// The block-cyclic layout against a brute-force dealing of the blocks and
// against ScaLAPACK's own count.

#include "batch_mpi/block_cyclic.h"

#include <gtest/gtest.h>

#include <vector>

#include "batch_mpi/scalapack.h"

namespace stratovel {
namespace {

TEST(NearSquareGrid, FewestRowsOfTheSquarestFactorisation) {
  struct Case {
    int ranks, rows, columns;
  };
  for (const Case& c :
       {Case{1, 1, 1}, Case{2, 1, 2}, Case{3, 1, 3}, Case{4, 2, 2}, Case{6, 2, 3}, Case{7, 1, 7},
        Case{8, 2, 4}, Case{9, 3, 3}, Case{12, 3, 4}, Case{16, 4, 4}, Case{18, 3, 6}}) {
    const GridShape shape = NearSquareGrid(c.ranks);
    EXPECT_EQ(shape.Rows, c.rows) << c.ranks << " ranks";
    EXPECT_EQ(shape.Columns, c.columns) << c.ranks << " ranks";
  }
}

// Every index of 0 .. size − 1 dealt out block by block: block b goes to
// coordinate b % processes, and each coordinate keeps its indices in order.
TEST(BlockCyclicAxis, MatchesBlocksDealtInTurn) {
  for (int size : {0, 1, 5, 63, 64, 65, 200, 534})
    for (int block : {1, 3, 64})
      for (int processes : {1, 2, 3}) {
        std::vector<std::vector<int>> dealt(processes);
        for (int g = 0; g < size; ++g) dealt[(g / block) % processes].push_back(g);
        for (int coordinate = 0; coordinate < processes; ++coordinate) {
          const BlockCyclicAxis axis{size, block, processes, coordinate};
          const std::vector<int>& mine = dealt[coordinate];
          SCOPED_TRACE(::testing::Message()
                       << "size " << size << ", block " << block << ", " << processes
                       << " processes, coordinate " << coordinate);
          ASSERT_EQ(axis.Count(), static_cast<int>(mine.size()));
          const int source = 0;
          EXPECT_EQ(numroc_(&size, &block, &coordinate, &source, &processes), axis.Count());
          for (int local = 0; local < axis.Count(); ++local) {
            EXPECT_EQ(axis.Global(local), mine[local]);
            EXPECT_EQ(axis.Owner(mine[local]), coordinate);
            EXPECT_EQ(axis.Local(mine[local]), local);
          }
        }
      }
}

}  // namespace
}  // namespace stratovel
