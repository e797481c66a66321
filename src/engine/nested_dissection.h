#pragma once
// Fill-reducing ordering of a sparse symmetric matrix by METIS's nested
// dissection of its graph.

#include <vector>

namespace stratovel {

// The lower triangle of an n × n symmetric matrix as 1-based coordinates
// (row ≥ column, each entry once; the diagonal may be listed). Returns the
// pivot position of every variable, 1-based: position[i − 1] = k when
// variable i is eliminated k-th. Empty when METIS cannot order the graph
// (out of memory, or more edges than its 32-bit indices hold).
std::vector<int> NestedDissectionOrder(int n, const std::vector<int>& rows,
                                       const std::vector<int>& columns);

}  // namespace stratovel
