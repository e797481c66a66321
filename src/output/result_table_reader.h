#pragma once
// Reading a result table (result_table.h) back into a model: the grid's
// geometry and the Velocity, VelocityStd, Depth and DepthStd grids as the
// run held them (thicknesses back in grid units, -1 kept as -1), so that
// the model can be forward-modelled against a survey
// (engine/physics/forward_model.h).
//
// The header must be the columns of a table of some number of layers, with
// or without the flag columns (which are read past); the
// lines one per node, x outer and y inner, on a regular grid starting at the
// first line's x, y. The grid spacing is the table's node spacing (rounded
// to 12 significant digits, which undoes the 15 digits of the numbers);
// a table of a single node has none, and takes `spacingOfSingleNode`.
// Lines end at LF, CR or CR LF; a field may be followed by a tab, as the
// writer leaves one after every field.
// Throws InputOutputError naming the file, the line, the column and the
// text at fault ("Invalid input in \"t.csv\", line 3, column 4 (v1): \"x\"
// is not a number"), or what is wrong with the header or the grid.

#include <string>

#include "survey/model.h"

namespace stratovel {

Model ReadResultTable(const std::string& path, double spacingOfSingleNode);
// The same for the table's text; path names it in messages.
Model ParseResultTable(const std::string& text, const std::string& path,
                       double spacingOfSingleNode);

}  // namespace stratovel
