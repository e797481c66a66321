#pragma once
// The two-dimensional block-cyclic layout of ScaLAPACK: a process grid of
// Rows × Columns ranks (rank r at row r / Columns, column r % Columns, as
// BLACS lays a row-major grid), and along each dimension blocks of Block
// consecutive indices dealt out in turn, block b to grid coordinate
// b % processes, the first block to coordinate 0.

namespace stratovel {

struct GridShape {
  int Rows = 1;
  int Columns = 1;
};

// The most nearly square grid of exactly `ranks` processes with no more rows
// than columns (ScaLAPACK's Cholesky runs best so): 1 × 1, 1 × 2, 1 × 3,
// 2 × 2, 2 × 3, 2 × 4, 3 × 3, ..., a prime count p as 1 × p. ranks ≥ 1.
GridShape NearSquareGrid(int ranks);

// One dimension of the layout, seen from grid coordinate Coordinate.
struct BlockCyclicAxis {
  int Size = 0;       // global indices 0 .. Size − 1
  int Block = 128;    // ≥ 1
  int Processes = 1;  // ≥ 1
  int Coordinate = 0;

  int Owner(int global) const { return (global / Block) % Processes; }
  // Position among this coordinate's indices; meaningful where Owner is Coordinate.
  int Local(int global) const { return (global / (Block * Processes)) * Block + global % Block; }
  int Global(int local) const {
    return ((local / Block) * Processes + Coordinate) * Block + local % Block;
  }
  // How many indices this coordinate holds (ScaLAPACK's NUMROC).
  int Count() const;
};

}  // namespace stratovel
