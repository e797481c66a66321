#pragma once
// The tab-separated result table: one line per grid node (ix outer, iy
// inner), x y v0 v1 std_v1 ... d0 std_d0 ..., every field followed by a TAB,
// every line by LF, numbers by FormatReal. Coordinates, velocities and
// thicknesses in file units. With flagColumns, flag_v1 ... flag_v<L-1>
// flag_d0 ... flag_d<L-2> follow the usual columns: the code of each value's
// flag (survey/value_flags.h, 0 = data .. 4 = no coverage), -1 where the
// value is missing; without, the table is exactly the usual one. Throws
// InputOutputError naming the file when it cannot be written.

#include <string>
#include <vector>

#include "survey/model.h"

namespace stratovel {

// The header's column names for a model of that many layers (at least 1):
// 3 layers give x y v0 v1 std_v1 v2 std_v2 d0 std_d0 d1 std_d1, then with
// flagColumns flag_v1 flag_v2 flag_d0 flag_d1.
std::vector<std::string> ResultTableColumns(int layers, bool flagColumns = false);

void SaveResults(const std::string& path, const Model& model, bool flagColumns = false);
// The same table as text (the project file holds it).
std::string ResultTableText(const Model& model, bool flagColumns = false);

// Whether the file at path begins with the header line SaveResults writes
// for some number of layers, with or without the flag columns
// ("x<TAB>y<TAB>v0<TAB>...<LF>"): the test that a
// file is a result table before it is deleted. A symbolic link, a file that
// is not regular or cannot be read gives false.
bool IsResultTableFile(const std::string& path);

}  // namespace stratovel
