/*
 * Expands the lower triangle of a symmetric matrix into the two-way adjacency lists METIS reads,
 * and returns METIS's inverse permutation shifted to 1-based pivot positions. An empty result
 * covers a nonpositive n, too many neighbours for idx_t and a METIS failure alike, so its size has
 * to be checked before use.
 */
#include "engine/nested_dissection.h"

#include <metis.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace stratovel {

std::vector<int> NestedDissectionOrder(int n, const std::vector<int>& rows,
                                       const std::vector<int>& columns) {
  if (n <= 0) return {};
  // The graph of the whole symmetric pattern without its diagonal, as METIS
  // reads it: the neighbours of vertex v are adjacency[start[v] .. start[v+1]).
  std::vector<std::int64_t> degree(static_cast<std::size_t>(n) + 1, 0);
  for (std::size_t e = 0; e < rows.size(); ++e)
    if (rows[e] != columns[e]) {
      // The 1-based index is the 0-based vertex plus one, so the running sum turns counts into
      // list starts: entries (2,1) and (3,1) with n = 3 give counts 0, 2, 1, 1 and starts 0, 2, 3,
      // 4.
      ++degree[static_cast<std::size_t>(rows[e])];
      ++degree[static_cast<std::size_t>(columns[e])];
    }
  for (int v = 0; v < n; ++v) degree[v + 1] += degree[v];
  // Tested on the 64-bit sum, before the copy to idx_t could overflow.
  if (degree[n] > std::numeric_limits<idx_t>::max()) return {};
  std::vector<idx_t> start(degree.begin(), degree.end());
  std::vector<idx_t> adjacency(static_cast<std::size_t>(start[n]));
  std::vector<idx_t> next(start.begin(), start.end() - 1);
  for (std::size_t e = 0; e < rows.size(); ++e) {
    const idx_t row = rows[e] - 1, column = columns[e] - 1;
    if (row == column) continue;
    adjacency[static_cast<std::size_t>(next[row]++)] = column;
    adjacency[static_cast<std::size_t>(next[column]++)] = row;
  }

  idx_t options[METIS_NOPTIONS];
  METIS_SetDefaultOptions(options);
  options[METIS_OPTION_NUMBERING] = 0;
  idx_t vertices = n;
  std::vector<idx_t> permutation(static_cast<std::size_t>(n)),
      position(static_cast<std::size_t>(n));
  // permutation[k] is the variable eliminated k-th, position its inverse.
  if (METIS_NodeND(&vertices, start.data(), adjacency.data(), nullptr, options, permutation.data(),
                   position.data()) != METIS_OK)
    return {};
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int v = 0; v < n; ++v) order[v] = static_cast<int>(position[v]) + 1;
  return order;
}

}  // namespace stratovel
