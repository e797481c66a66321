#pragma once
// A file of known velocities (the batch tool's --known), read into the rows
// of the known-velocity table, which the run checks against its grid
// (run_checks.h).
//
// Example (x y velocity layer; blanks or tabs between the fields):
//   250 400 2.8 2
//   300 400 3.1 2

#include <string>
#include <vector>

#include "survey/known_velocity_row.h"

namespace stratovel {

// The known-velocity table: one row per non-blank line, four
// whitespace-separated texts (x, y, velocity, layer), at most 999 rows.
// Lines end at LF, CR or CR LF; a leading UTF-8 byte-order mark is skipped.
// Throws InputOutputError for an unreadable file or a malformed line: not
// four fields, a field that is not a number, a velocity not above 0 or a
// layer below 2 (naming line and column).
std::vector<KnownVelocityRow> ReadKnownVelocityFile(const std::string& path);

// The same for the file's text; path names it in messages.
std::vector<KnownVelocityRow> ParseKnownVelocityText(const std::string& text,
                                                     const std::string& path);

}  // namespace stratovel
