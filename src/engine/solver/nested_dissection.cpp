#include "engine/solver/nested_dissection.h"

// scotch.h needs these declared first.
#include <scotch/scotch.h>

#include <cstddef>
#include <cstdio>
#include <limits>

// SCOTCH reports its errors through functions the program provides. Its
// return codes say whether a call failed, and no library text reaches a user.
extern "C" {
void SCOTCH_errorProg(const char*) {}
void SCOTCH_errorPrint(const char*, ...) {}
void SCOTCH_errorPrintW(const char*, ...) {}
}

namespace stratovel {

std::vector<std::int64_t> NestedDissectionOrder(int n, const std::vector<int>& rows,
                                                const std::vector<int>& columns) {
  if (n <= 0) return {};
  // The graph of the whole symmetric pattern without its diagonal: the
  // neighbours of vertex v are adjacency[start[v] .. start[v+1]).
  std::vector<std::int64_t> degree(static_cast<std::size_t>(n) + 1, 0);
  for (std::size_t e = 0; e < rows.size(); ++e)
    if (rows[e] != columns[e]) {
      ++degree[static_cast<std::size_t>(rows[e])];
      ++degree[static_cast<std::size_t>(columns[e])];
    }
  for (int v = 0; v < n; ++v) degree[v + 1] += degree[v];
  if (degree[n] > std::numeric_limits<SCOTCH_Num>::max()) return {};
  std::vector<SCOTCH_Num> start(degree.begin(), degree.end());
  degree = {};
  std::vector<SCOTCH_Num> adjacency(static_cast<std::size_t>(start[static_cast<std::size_t>(n)]));
  std::vector<SCOTCH_Num> next(start.begin(), start.end() - 1);
  for (std::size_t e = 0; e < rows.size(); ++e) {
    const SCOTCH_Num row = rows[e] - 1, column = columns[e] - 1;
    if (row == column) continue;
    adjacency[static_cast<std::size_t>(next[static_cast<std::size_t>(row)]++)] = column;
    adjacency[static_cast<std::size_t>(next[static_cast<std::size_t>(column)]++)] = row;
  }
  next = {};

  // A context of its own with deterministic threads and random numbers, so
  // that the same matrix is always ordered, and so solved, the same way.
  SCOTCH_Context context;
  SCOTCH_Graph graph, bound;
  SCOTCH_Strat strategy;
  if (SCOTCH_contextInit(&context) != 0) return {};
  SCOTCH_graphInit(&graph);
  SCOTCH_graphInit(&bound);
  SCOTCH_stratInit(&strategy);
  std::vector<SCOTCH_Num> position(static_cast<std::size_t>(n)), order(static_cast<std::size_t>(n));
  const bool ordered =
      SCOTCH_contextOptionSetNum(&context, SCOTCH_OPTIONNUMDETERMINISTIC, 1) == 0 &&
      SCOTCH_contextRandomClone(&context) == 0 &&
      SCOTCH_graphBuild(&graph, 0, n, start.data(), nullptr, nullptr, nullptr,
                        start[static_cast<std::size_t>(n)], adjacency.data(), nullptr) == 0 &&
      SCOTCH_contextBindGraph(&context, &graph, &bound) == 0 &&
      SCOTCH_graphOrder(&bound, &strategy, position.data(), order.data(), nullptr, nullptr,
                        nullptr) == 0;
  SCOTCH_stratExit(&strategy);
  SCOTCH_graphExit(&bound);
  SCOTCH_graphExit(&graph);
  SCOTCH_contextExit(&context);
  if (!ordered) return {};
  return std::vector<std::int64_t>(order.begin(), order.end());
}

}  // namespace stratovel
