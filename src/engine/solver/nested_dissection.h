#pragma once
// Fill-reducing ordering of a sparse symmetric matrix by SCOTCH's nested
// dissection of its graph (its default strategy: separators by vertex
// bisection, the small leaves ordered by halo approximate minimum fill).

#include <cstdint>
#include <vector>

namespace stratovel {

// The lower triangle of an n × n symmetric matrix as 1-based coordinates
// (row ≥ column, each entry once; the diagonal may be listed). Returns the
// elimination order, 0-based: order[k] = i when variable i is eliminated
// k-th. Empty when SCOTCH cannot order the graph (out of memory).
std::vector<std::int64_t> NestedDissectionOrder(int n, const std::vector<int>& rows,
                                                const std::vector<int>& columns);

}  // namespace stratovel
