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

// Whether the file at path begins with the header line SaveResults writes
// for some number of layers ("x<TAB>y<TAB>v0<TAB>...<LF>"): the test that a
// file is a result table before it is deleted. A symbolic link, a file that
// is not regular or cannot be read gives false.
bool IsResultTableFile(const std::string& path);

}  // namespace stratovel
