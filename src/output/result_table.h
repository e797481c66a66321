#pragma once
// The tab-separated result table: one line per grid node (ix outer, iy
// inner), x y v0 v1 std_v1 ... d0 std_d0 ..., every field followed by a TAB,
// every line by LF, numbers by FormatReal. Coordinates, velocities and
// thicknesses in file units. Throws InputOutputError naming the file when it
// cannot be written.

#include <string>

#include "survey/model.h"

namespace stratovel {

void SaveResults(const std::string& path, const Model& model);

// Removes the iteration tables "<baseName>_it<N>.csv" (N written without
// leading zeros) with N >= fromIteration from directory (empty: the working
// directory), so that the tables beside a survey always come from one run.
// A run calls it when it starts, with its iteration count + 1, and when it
// ends early after k complete iterations, with k + 1. Other files, and
// entries that are not regular files or symbolic links, are left alone.
// Returns the number removed; throws InputOutputError naming a table that
// cannot be removed.
int RemoveIterationTables(const std::string& directory, const std::string& baseName,
                          int fromIteration);

}  // namespace stratovel
